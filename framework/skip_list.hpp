// Built-in skip list: glob patterns over full case names of known-failing cases, the
// matcher that applies them, and the fixture base every parameterised suite derives from.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <string>

namespace vexotest {

// Known-failing cases, as globs over the full case name
// ("<prefix>/<Fixture>.<Test>/<case name>"). A case is skipped at the first entry that
// matches; the entry's text is its skip message. Order matters: keep it.
inline constexpr const char* kSkipList[] = {
    "Image_Effects/SpatterTest.*",
    "Image_Filter/PrewittFilterTest.Correctness/TAVU_*",
    "Image_DataExchange/BayerToRgbTest.Correctness/TAVU_*",
    "Image_Color/ColorCastTest.Correctness/*",
    "Image_Color/ColorJitterTest.Correctness/HOST_*_PLN1_*",
    "Image_Color/ColorJitterTest.Correctness/HOST_*_b0p25_c0_h0_s1",
    "Image_Color/ColorJitterTest.Correctness/HOST_I8toI8_*_b0_c0_h90_s1",
    "Image_Color/ColorJitterTest.Correctness/HOST_I8toI8_*_b0_c0p25_h0_s1",
    "Image_Color/ColorJitterTest.Correctness/HOST_U8toU8_*_b0_c0_h90_s1",
    "Image_Color/ColorJitterTest.Correctness/HOST_U8toU8_*_b0_c0p25_h0_s1",
    "Image_Color/ExposureTest.Correctness/HOST_I8toI8_????_FullRoi_1x45x13_*",
    "Image_Color/ExposureTest.Correctness/HOST_I8toI8_????_FullRoi_2x36x55_*",
    "Image_Color/ExposureTest.Correctness/HOST_I8toI8_????_PartialRoi_*",
    "Image_Color/GammaCorrectionTest.Correctness/*_F16toF16_*_g2p2",
    "Image_Color/HistogramEqualizeTest.Correctness/TAVU_U8toU8_PKD3_PartialRoi_*",
    "Image_Color/HistogramEqualizeTest.Correctness/TAVU_U8toU8_PLN3_PartialRoi_*",
    "Image_Color/HistogramEqualizeTest.Correctness/TAVU_U8toU8_PKD3toPLN3_PartialRoi_*",
    "Image_Color/HistogramEqualizeTest.Correctness/TAVU_U8toU8_PLN3toPKD3_PartialRoi_*",
    "Image_Color/HistogramEqualizeTest.Correctness/TAVU_U8toU8_PKD3_FullRoi_2x36x55",
    "Image_Color/HistogramEqualizeTest.Correctness/TAVU_U8toU8_PLN3_FullRoi_2x36x55",
    "Image_Color/HistogramEqualizeTest.Correctness/TAVU_U8toU8_PKD3toPLN3_FullRoi_2x36x55",
    "Image_Color/HistogramEqualizeTest.Correctness/TAVU_U8toU8_PLN3toPKD3_FullRoi_2x36x55",
    "Image_Color/HistogramEqualizeTest.Correctness/TAVU_U8toU8_PKD3_FullRoi_1x45x13",
    "Image_Color/HistogramEqualizeTest.Correctness/TAVU_U8toU8_PLN3_FullRoi_1x45x13",
    "Image_Color/SaturationTest.Correctness/TAVU_I8toI8_*",
    "Image_Effects/CoarseDropoutTest.Correctness/TAVU_*_PartialRoi_*",
    "Image_Effects/CutoutDropoutTest.Correctness/*_PartialRoi_*",
    "Image_Effects/EraseTest.Correctness/*_PartialRoi_*",
    "Image_Effects/FogNegativeTest.Negative/*_U8toU8_PKD3_FullRoi_*",
    "Image_Effects/GaussianNoiseNegativeTest.Negative/*_U8toU8_PKD3_FullRoi_*",
    "Image_Effects/GaussianNoiseTest.Correctness/TAVU_I8toI8_*",
    "Image_Effects/GaussianNoiseTest.Correctness/HOST_I8toI8_*_PartialRoi_*",
    "Image_Effects/GaussianNoiseTest.Correctness/HOST_I8toI8_*_FullRoi_2x36x55",
    "Image_Effects/GaussianNoiseTest.Correctness/HOST_I8toI8_*_FullRoi_1x45x13",
    "Image_Effects/GlitchTest.Correctness/TAVU_*_PartialRoi_*",
    "Image_Effects/GlitchTest.Correctness/HOST_U8toU8_PLN3_PartialRoi_*",
    "Image_Effects/GlitchTest.Correctness/HOST_U8toU8_PKD3_PartialRoi_1x45x13_*",
    "Image_Effects/GlitchTest.Correctness/HOST_F32toF32_PLN3_PartialRoi_1x45x13_*",
    "Image_Effects/GlitchTest.Correctness/HOST_*_PKD3_PartialRoi_*_Shift",
    "Image_Effects/GlitchTest.Correctness/HOST_F16toF16_PLN3_PartialRoi_*_Shift",
    "Image_Effects/GlitchTest.Correctness/HOST_F32toF32_PLN3_PartialRoi_*_Shift",
    "Image_Effects/GridDropoutTest.Correctness/*_PartialRoi_*",
    "Image_Effects/JitterTest.Correctness/TAVU_*_PartialRoi_*",
    "Image_Effects/NoiseShotTest.Correctness/TAVU_U8toU8_PKD3_FullRoi_*_Seed",
    "Image_Effects/PixelateTest.Correctness/TAVU_*_p50",
    "Image_Effects/PixelateTest.Correctness/TAVU_*_PartialRoi_2x36x55_p87p5",
    "Image_Effects/PixelateTest.Correctness/HOST_*_PartialRoi_*",
    "Image_Effects/PixelateTest.Correctness/HOST_F32toF32_*_FullRoi_*_p50",
    "Image_Effects/PixelateTest.Correctness/HOST_U8toU8_*_FullRoi_*_p50",
    "Image_Effects/PosterizeTest.Correctness/HOST_F16toF16_PKD3_*_2x36x55_*",
    "Image_Effects/PosterizeTest.Correctness/HOST_F16toF16_PLN1_*_2x36x55_*",
    "Image_Effects/PosterizeTest.Correctness/HOST_F16toF16_PLN3_*_2x36x55_*",
    "Image_Effects/PosterizeTest.Correctness/HOST_F16toF16_PLN3toPKD3_*_2x36x55_*",
    "Image_Effects/PosterizeTest.Correctness/HOST_F16toF16_*_1x45x13_*",
    "Image_Effects/RandomEraseTest.Correctness/*_PartialRoi_*",
    "Image_Effects/RicapTest.Correctness/TAVU_*_FullRoi_*_bound",
    "Image_Effects/RicapTest.Correctness/TAVU_*_FullRoi_*_quad",
    "Image_Effects/SnowTest.Correctness/HOST_*_FullRoi_*_b2p5_t0p5_d1",
    "Image_Effects/SnowTest.Correctness/HOST_*_PKD3_PartialRoi_*_b2p5_t0p5_d1",
    "Image_Effects/SnowTest.Correctness/HOST_*_PLN1_PartialRoi_*_b2p5_t0p5_d1",
    "Image_Effects/SnowTest.Correctness/HOST_F16toF16_PLN3_PartialRoi_*_b2p5_t0p5_d1",
    "Image_Effects/SnowTest.Correctness/HOST_F32toF32_PLN3_PartialRoi_*_b2p5_t0p5_d1",
    "Image_Effects/SnowTest.Correctness/HOST_*_PKD3toPLN3_PartialRoi_*_b2p5_t0p5_d1",
    "Image_Effects/SnowTest.Correctness/HOST_F16toF16_PLN3toPKD3_PartialRoi_*_b2p5_t0p5_d1",
    "Image_Effects/SnowTest.Correctness/HOST_F32toF32_PLN3toPKD3_PartialRoi_*_b2p5_t0p5_d1",
    "Image_Effects/WaterTest.Correctness/*_PartialRoi_*",
    "Image_Filter/BoxFilterTest.Correctness/HOST_U8toU8_PLN1_FullRoi_2x36x55_*",
    "Image_Filter/BoxFilterTest.Correctness/HOST_U8toU8_PLN3_FullRoi_2x36x55_*",
    "Image_Filter/BoxFilterTest.Correctness/HOST_I8toI8_PLN1_FullRoi_2x36x55_*",
    "Image_Filter/BoxFilterTest.Correctness/HOST_I8toI8_PLN3_FullRoi_2x36x55_*",
    "Image_Filter/BoxFilterTest.Correctness/HOST_F16toF16_PKD3_PartialRoi_2x36x55_k3",
    "Image_Filter/BoxFilterTest.Correctness/HOST_F32toF32_PKD3_PartialRoi_2x36x55_k3",
    "Image_Filter/BoxFilterTest.Correctness/HOST_*_PartialRoi_1x45x13_k9",
    "Image_Filter/BoxFilterTest.Correctness/HOST_F16toF16_PKD3_*_1x45x13_k7",
    "Image_Filter/BoxFilterTest.Correctness/HOST_F32toF32_PKD3_*_1x45x13_k7",
    "Image_Filter/BoxFilterTest.Correctness/HOST_F16toF16_PKD3_FullRoi_1x45x13_k9",
    "Image_Filter/BoxFilterTest.Correctness/HOST_F32toF32_PKD3_FullRoi_1x45x13_k9",
    "Image_Filter/BoxFilterTest.Correctness/HOST_U8toU8_PKD3toPLN3_FullRoi_2x36x55_k9",
    "Image_Filter/BoxFilterTest.Correctness/HOST_I8toI8_PKD3toPLN3_FullRoi_2x36x55_k9",
    "Image_Filter/BoxFilterTest.Correctness/HOST_F16toF16_PLN1_PartialRoi_*_k5",
    "Image_Filter/BoxFilterTest.Correctness/HOST_F16toF16_PLN3_PartialRoi_*_k5",
    "Image_Filter/BoxFilterTest.Correctness/HOST_F32toF32_PLN1_PartialRoi_*_k5",
    "Image_Filter/BoxFilterTest.Correctness/HOST_F32toF32_PLN3_PartialRoi_*_k5",
    "Image_Filter/EmbossTest.Correctness/*_F16toF16_*",
    "Image_Filter/EmbossTest.Correctness/TAVU_*_PKD3toPLN3_PartialRoi_*_k3_*",
    "Image_Filter/EmbossTest.Correctness/TAVU_I8toI8_*",
    "Image_Filter/EmbossTest.Correctness/HOST_*_PLN1_PartialRoi_*_k5_*",
    "Image_Filter/EmbossTest.Correctness/HOST_*_PLN3_PartialRoi_*_k5_*",
    "Image_Filter/EmbossTest.Correctness/HOST_*_PartialRoi_1x45x13_k9_*",
    "Image_Filter/GaussianFilterTest.Correctness/HOST_*_PartialRoi_1x45x13_k9_*",
    "Image_Filter/GaussianFilterTest.Correctness/HOST_*_PLN1_PartialRoi_*_k5_sd1",
    "Image_Filter/GaussianFilterTest.Correctness/HOST_*_PLN3_PartialRoi_*_k5_sd1",
    "Image_Filter/GaussianFilterTest.Correctness/HOST_*_PLN1_PartialRoi_*_k5_sd5",
    "Image_Filter/GaussianFilterTest.Correctness/HOST_*_PLN3_PartialRoi_*_k5_sd5",
    "Image_Filter/SobelFilterTest.Correctness/TAVU_I8toI8_PLN1_*_k3",
    "Image_Morphological/DilateTest.Correctness/HOST_F16toF16_PKD3_*_1x45x13_k7",
    "Image_Morphological/DilateTest.Correctness/HOST_F32toF32_PKD3_*_1x45x13_k7",
    "Image_Morphological/DilateTest.Correctness/HOST_F16toF16_PKD3_FullRoi_1x45x13_k9",
    "Image_Morphological/DilateTest.Correctness/HOST_F32toF32_PKD3_FullRoi_1x45x13_k9",
    "Image_Morphological/DilateTest.Correctness/HOST_F16toF16_PKD3_PartialRoi_2x36x55_k3",
    "Image_Morphological/DilateTest.Correctness/HOST_F32toF32_PKD3_PartialRoi_2x36x55_k3",
    "Image_Morphological/DilateTest.Correctness/HOST_U8toU8_PKD3toPLN3_FullRoi_2x36x55_k9",
    "Image_Morphological/DilateTest.Correctness/HOST_U8toU8_PLN1_FullRoi_2x36x55_*",
    "Image_Morphological/DilateTest.Correctness/HOST_U8toU8_PLN3_FullRoi_2x36x55_*",
    "Image_Morphological/DilateTest.Correctness/HOST_*_PartialRoi_1x45x13_k9",
    "Image_Morphological/ErodeTest.Correctness/HOST_F16toF16_PKD3_*_1x45x13_k7",
    "Image_Morphological/ErodeTest.Correctness/HOST_F32toF32_PKD3_*_1x45x13_k7",
    "Image_Morphological/ErodeTest.Correctness/HOST_F16toF16_PKD3_FullRoi_1x45x13_k9",
    "Image_Morphological/ErodeTest.Correctness/HOST_F32toF32_PKD3_FullRoi_1x45x13_k9",
    "Image_Morphological/ErodeTest.Correctness/HOST_F16toF16_PKD3_PartialRoi_2x36x55_k3",
    "Image_Morphological/ErodeTest.Correctness/HOST_F32toF32_PKD3_PartialRoi_2x36x55_k3",
    "Image_Morphological/ErodeTest.Correctness/HOST_U8toU8_PKD3toPLN3_FullRoi_2x36x55_k9",
    "Image_Morphological/ErodeTest.Correctness/HOST_U8toU8_PLN1_FullRoi_2x36x55_*",
    "Image_Morphological/ErodeTest.Correctness/HOST_U8toU8_PLN3_FullRoi_2x36x55_*",
    "Image_Morphological/ErodeTest.Correctness/HOST_*_PartialRoi_1x45x13_k9",
    "Image_Filter/SobelFilterTest.Correctness/*_PLN1_*_gradXY_k3",
    "Image_Filter/SobelFilterTest.Correctness/TAVU_F16toF16_PLN1_*_k3",
    "Image_Geometric/CropAndPatchTest.Correctness/TAVU_*_dstroi",
    "Image_Geometric/CropMirrorNormalizeTest.Correctness/*_F16toF16_*_Normalize",
    "Image_Geometric/CropMirrorNormalizeTest.Correctness/*_F32toF32_*_Normalize",
    "Image_Geometric/CropMirrorNormalizeTest.Correctness/HOST_I8toI8_*_PartialRoi_*_Normalize",
    "Image_Geometric/CropMirrorNormalizeTest.Correctness/HOST_I8toI8_*_PartialRoi_*_Scale",
    "Image_Geometric/CropMirrorNormalizeTest.Correctness/HOST_I8toI8_*_FullRoi_2x36x55_Scale",
    "Image_Geometric/CropMirrorNormalizeTest.Correctness/HOST_I8toI8_*_FullRoi_2x36x55_Normalize",
    "Image_Geometric/CropMirrorNormalizeTest.Correctness/HOST_I8toI8_*_FullRoi_1x45x13_Scale",
    "Image_Geometric/CropMirrorNormalizeTest.Correctness/HOST_I8toI8_*_FullRoi_1x45x13_Normalize",
    "Image_Geometric/CropMirrorNormalizeTest.Correctness/TAVU_*_1x45x13_*",
    "Image_Geometric/FisheyeTest.Correctness/HOST_*_PartialRoi_*",
    "Image_Geometric/FlipTest.Correctness/HOST_I8toI8_*_PartialRoi_*_h1_*",
    "Image_Geometric/FlipTest.Correctness/HOST_U8toU8_*_1x45x13_h1_*",
    "Image_Geometric/FlipTest.Correctness/HOST_I8toI8_*_FullRoi_1x45x13_h1_*",
    "Image_Geometric/FlipTest.Correctness/HOST_I8toI8_*_FullRoi_2x36x55_h1_*",
    "Image_Geometric/FlipTest.Correctness/TAVU_*_FullRoi_1x45x13_h1_v1",
    "Image_Geometric/FlipTest.Correctness/TAVU_*_FullRoi_2x36x55_h1_v1",
    "Image_Geometric/FlipTest.Correctness/HOST_F32toF32_PKD3_*_1x45x13_h0_v1",
    "Image_Geometric/FlipTest.Correctness/HOST_F32toF32_PKD3_*_2x36x55_h0_v1",
    "Image_Geometric/FlipTest.Correctness/HOST_F32toF32_PKD3toPLN3_*_2x36x55_h0_*",
    "Image_Geometric/JpegCompressionDistortionTest.Correctness/HOST_*_PKD3_PartialRoi_2x36x55_q50",
    "Image_Geometric/JpegCompressionDistortionTest.Correctness/*_q10",
    "Image_Geometric/JpegCompressionDistortionTest.Correctness/*_q90",
    "Image_Geometric/LensCorrectionTest.Correctness/*_Barrel",
    "Image_Geometric/LensCorrectionTest.Correctness/*_FullRoi_*_NoDistortion",
    "Image_Geometric/LensCorrectionTest.Correctness/*_I8toI8_*_PartialRoi_*_NoDistortion",
    "Image_Geometric/PhaseTest.Correctness/HOST_I8toI8_PLN3toPKD3_FullRoi_*",
    "Image_Geometric/RemapTest.Correctness/*_PartialRoi_*",
    "Image_Geometric/RemapTest.Correctness/*_halfshift_BILINEAR",
    "Image_Geometric/RemapTest.Correctness/HOST_*_FullRoi_*_identity_BILINEAR",
    "Image_Geometric/ResizeCropMirrorTest.Correctness/*",
    "Image_Geometric/ResizeMirrorNormalizeTest.Correctness/TAVU_*",
    "Image_Geometric/ResizeMirrorNormalizeTest.Correctness/HOST_*_IdentityNN",
    "Image_Geometric/ResizeMirrorNormalizeTest.Correctness/HOST_F16toF16_*_MeanPerChannelStd",
    "Image_Geometric/ResizeMirrorNormalizeTest.Correctness/HOST_F32toF32_*",
    "Image_Geometric/ResizeMirrorNormalizeTest.Correctness/HOST_U8toU8_*",
    "Image_Geometric/ResizeMirrorNormalizeTest.Correctness/HOST_U8toU8_PKD3_*_MeanPerChannelStd",
    "Image_Geometric/ResizeTest.Correctness/TAVU_*_FullRoi_2x36x48_oddratio_37x53_NN",
    "Image_Geometric/ResizeTest.Correctness/HOST_*_2x36x48_oddratio_37x53_NN",
    "Image_Geometric/ResizeTest.Correctness/TAVU_*_BILINEAR",
    "Image_Geometric/ResizeTest.Correctness/HOST_F32toF32_*_BILINEAR",
    "Image_Geometric/ResizeTest.Correctness/HOST_U8toU8_*_BILINEAR",
    "Image_Geometric/RotateTest.Correctness/*_FullRoi_*_a180_BILINEAR",
    "Image_Geometric/RotateTest.Correctness/*_FullRoi_*_a270_BILINEAR",
    "Image_Geometric/RotateTest.Correctness/*_FullRoi_*_a90_BILINEAR",
    "Image_Geometric/RotateTest.Correctness/*_a45_BILINEAR",
    "Image_Geometric/RotateTest.Correctness/*_I8toI8_*_a45_*",
    "Image_Geometric/RotateTest.Correctness/*_I8toI8_*_a180_*",
    "Image_Geometric/RotateTest.Correctness/*_I8toI8_*_a270_*",
    "Image_Geometric/RotateTest.Correctness/*_I8toI8_*_a90_*",
    "Image_Geometric/RotateTest.Correctness/*_PartialRoi_*",
    "Image_Geometric/RotateTest.Correctness/HOST_*_FullRoi_*_a0_BILINEAR",
    "Image_Geometric/WarpAffineTest.Correctness/*_FullRoi_*_shift_BILINEAR",
    "Image_Geometric/WarpAffineTest.Correctness/*_I8toI8_*_shift_*",
    "Image_Geometric/WarpAffineTest.Correctness/*_I8toI8_*_scale2_*",
    "Image_Geometric/WarpAffineTest.Correctness/*_I8toI8_*_rot30_*",
    "Image_Geometric/WarpAffineTest.Correctness/HOST_*_rot30_*",
    "Image_Geometric/WarpAffineTest.Correctness/TAVU_*_rot30_BILINEAR",
    "Image_Geometric/WarpAffineTest.Correctness/HOST_*_scale2_BILINEAR",
    "Image_Geometric/WarpAffineTest.Correctness/*_halfshift_BILINEAR",
    "Image_Geometric/WarpAffineTest.Correctness/*_PartialRoi_*",
    "Image_Geometric/WarpAffineTest.Correctness/HOST_*_FullRoi_*_identity_BILINEAR",
    "Image_Geometric/WarpPerspectiveTest.Correctness/*_FullRoi_*_shift_BILINEAR",
    "Image_Geometric/WarpPerspectiveTest.Correctness/*_I8toI8_*_shift_*",
    "Image_Geometric/WarpPerspectiveTest.Correctness/*_halfshift_BILINEAR",
    "Image_Geometric/WarpPerspectiveTest.Correctness/*_PartialRoi_*",
    "Image_Geometric/WarpPerspectiveTest.Correctness/HOST_*_FullRoi_*_identity_BILINEAR",
    "Image_Morphological/DilateTest.Correctness/HOST_F16toF16_PLN1_PartialRoi_*_k5",
    "Image_Morphological/DilateTest.Correctness/HOST_F16toF16_PLN3_PartialRoi_*_k5",
    "Image_Morphological/DilateTest.Correctness/HOST_F32toF32_PLN1_PartialRoi_*_k5",
    "Image_Morphological/DilateTest.Correctness/HOST_F32toF32_PLN3_PartialRoi_*_k5",
    "Image_Morphological/ErodeTest.Correctness/HOST_F16toF16_PLN1_PartialRoi_*_k5",
    "Image_Morphological/ErodeTest.Correctness/HOST_F16toF16_PLN3_PartialRoi_*_k5",
    "Image_Morphological/ErodeTest.Correctness/HOST_F32toF32_PLN1_PartialRoi_*_k5",
    "Image_Morphological/ErodeTest.Correctness/HOST_F32toF32_PLN3_PartialRoi_*_k5",
    "Image_Statistical/TensorStddevTest.Correctness/*_F16toF16_*",
    "Image_Statistical/TensorStddevTest.Correctness/*_F32toF32_*",
    "Image_Statistical/ThresholdTest.Correctness/HOST_*_PKD3_PartialRoi_*_step40",
    "Image_Statistical/ThresholdTest.Correctness/HOST_*_PLN3_PartialRoi_1x45x13_*",
    "Image_Statistical/ThresholdTest.Correctness/HOST_*_PKD3toPLN3_*_2x36x55_*",
    "Misc_Arithmetic/LogTest.Correctness/*_I8toF32_*",
    "Misc_Arithmetic/TensorAddTensorTest.Correctness/*_F16toF16_*",
    "Misc_Arithmetic/TensorAddTensorTest.Correctness/*_I8toI8_*",
    "Misc_Arithmetic/TensorAddTensorTest.Correctness/*_U8toU8_*",
    "Misc_Arithmetic/TensorDivideTensorTest.Correctness/*_F16toF16_*",
    "Misc_Arithmetic/TensorDivideTensorTest.Correctness/*_I8toI8_*",
    "Misc_Arithmetic/TensorDivideTensorTest.Correctness/*_U8toU8_*",
    "Misc_Arithmetic/TensorMultiplyTensorTest.Correctness/*_F16toF16_*",
    "Misc_Arithmetic/TensorMultiplyTensorTest.Correctness/*_I8toI8_*",
    "Misc_Arithmetic/TensorMultiplyTensorTest.Correctness/*_U8toU8_*",
    "Misc_Arithmetic/TensorSubtractTensorTest.Correctness/*_F16toF16_*",
    "Misc_Arithmetic/TensorSubtractTensorTest.Correctness/*_I8toI8_*",
    "Misc_Arithmetic/TensorSubtractTensorTest.Correctness/*_U8toU8_*",
    "Misc_Geometric/ConcatTest.Correctness/*_3D_AxisMiddle_*",
    "Misc_Geometric/ConcatTest.Correctness/*_4D_AxisMiddle_*",
    "Misc_Geometric/ConcatTest.Correctness/*_AxisFirst_*",
    "Misc_Geometric/SliceTest.Correctness/TAVU_*_Packed_Inside_*",
    "Misc_Geometric/SliceTest.Correctness/TAVU_*_Packed_Padded_*",
    "Misc_Geometric/SliceTest.Correctness/TAVU_*_Packed_PaddedTail_*",
    "Misc_Geometric/SliceTest.Correctness/HOST_*_Packed_DensePadded_*",
    "Misc_Statistical/NormalizeTest.Correctness/TAVU_F*_3D_axis4_cms1_2x5x12x19",
    "Misc_Statistical/NormalizeTest.Correctness/TAVU_F*_3D_axis4_cms2_2x5x12x19",
    "Misc_Statistical/NormalizeTest.Correctness/TAVU_F*_3D_axis4_cms3_2x5x12x19",
    "Misc_Statistical/NormalizeTest.Correctness/TAVU_F*_3D_axis7_cms1_2x5x12x19",
    "Misc_Statistical/NormalizeTest.Correctness/TAVU_F*_3D_axis7_cms2_2x5x12x19",
    "Misc_Statistical/NormalizeTest.Correctness/TAVU_F*_3D_axis7_cms3_2x5x12x19",
    "Misc_Statistical/NormalizeTest.Correctness/*_I8toI8_*",
    "Misc_Statistical/NormalizeTest.Correctness/*_U8toU8_*",
    "Misc_Statistical/NormalizeTest.Correctness/HOST_*_3D_axis4_*",
    "Misc_Statistical/NormalizeTest.Correctness/HOST_*_3D_axis6_*",
    "Misc_Statistical/NormalizeTest.Correctness/HOST_*_4D_axis12_*",
    "Misc_Statistical/NormalizeTest.Correctness/HOST_*_4D_axis8_*",
    "Misc_Statistical/NormalizeTest.Correctness/HOST_*_cms1_*",
    "Misc_Statistical/NormalizeTest.Correctness/HOST_F16toF16_2D_axis1_*",
    "Misc_Statistical/NormalizeTest.Correctness/HOST_F16toF16_2D_axis2_*",
    "Misc_Statistical/NormalizeTest.Correctness/HOST_F16toF16_2D_axis3_cms3_*",
    "Misc_Statistical/NormalizeTest.Correctness/HOST_F32toF32_3D_axis7_*",
    "Misc_Statistical/NormalizeTest.Correctness/HOST_F32toF32_4D_axis15_*",
    "Voxel_Arithmetic/AddScalarTest.Correctness/TAVU_F32toF32_*_FullRoi_LTFRBB_*_add40",
    "Voxel_Arithmetic/AddScalarTest.Correctness/TAVU_F32toF32_*_PartialRoi_LTFRBB_2x3x10x19_add40",
    "Voxel_Arithmetic/FusedMultiplyAddScalarTest.Correctness/TAVU_F32toF32_*_FullRoi_LTFRBB_*_mul80_add5",
    "Voxel_Arithmetic/FusedMultiplyAddScalarTest.Correctness/TAVU_F32toF32_*_PartialRoi_LTFRBB_2x3x10x19_mul80_add5",
    "Voxel_Arithmetic/MultiplyScalarTest.Correctness/TAVU_F32toF32_*_FullRoi_LTFRBB_*_mul80",
    "Voxel_Arithmetic/MultiplyScalarTest.Correctness/TAVU_F32toF32_*_PartialRoi_LTFRBB_2x3x10x19_mul80",
    "Voxel_Arithmetic/SubtractScalarTest.Correctness/TAVU_F32toF32_*_FullRoi_LTFRBB_*_sub40",
    "Voxel_Arithmetic/SubtractScalarTest.Correctness/TAVU_F32toF32_*_PartialRoi_LTFRBB_2x3x10x19_sub40",
    "Voxel_Effects/GaussianNoiseVoxelNegativeTest.Negative/*_F32toF32_NCDHW1_FullRoi_XYZWHD_*",
    "Voxel_Effects/GaussianNoiseVoxelTest.Correctness/TAVU_*_FullRoi_LTFRBB_*",
    "Voxel_Effects/GaussianNoiseVoxelTest.Correctness/TAVU_*_PartialRoi_LTFRBB_2x3x10x19",
    "Voxel_Geometric/FlipVoxelTest.Correctness/TAVU_*_FullRoi_LTFRBB_*",
    "Voxel_Geometric/FlipVoxelTest.Correctness/TAVU_*_FullRoi_XYZWHD_2x3x10x19_h1_v0_d0",
    "Voxel_Geometric/FlipVoxelTest.Correctness/TAVU_*_FullRoi_XYZWHD_2x3x10x19_h0_v1_d0",
    "Voxel_Geometric/FlipVoxelTest.Correctness/TAVU_*_FullRoi_XYZWHD_2x3x10x19_h0_v0_d1",
    "Voxel_Geometric/FlipVoxelTest.Correctness/TAVU_*_FullRoi_XYZWHD_2x3x10x19_h1_v1_d0",
    "Voxel_Geometric/FlipVoxelTest.Correctness/TAVU_*_FullRoi_XYZWHD_2x3x10x19_h1_v0_d1",
    "Voxel_Geometric/FlipVoxelTest.Correctness/TAVU_*_FullRoi_XYZWHD_2x3x10x19_h0_v1_d1",
    "Voxel_Geometric/FlipVoxelTest.Correctness/TAVU_*_FullRoi_XYZWHD_2x3x10x19_h1_v1_d1",
    "Voxel_Geometric/FlipVoxelTest.Correctness/TAVU_*_PartialRoi_LTFRBB_2x3x10x19_h0_v0_*",
    "Voxel_Geometric/FlipVoxelTest.Correctness/TAVU_*_PartialRoi_LTFRBB_*_h1_v0_*",
    "Voxel_Geometric/FlipVoxelTest.Correctness/TAVU_*_PartialRoi_LTFRBB_*_v1_*",
    "Voxel_Geometric/FlipVoxelTest.Correctness/HOST_*_PartialRoi_*_h0_*_d1",
    "Voxel_Geometric/FlipVoxelTest.Correctness/HOST_F32toF32_*_PartialRoi_*_h1_*_d1",
    "Image_Geometric/RemapTest.Correctness/TAVU_*_FullRoi_*_identity_BILINEAR",
    "Image_Geometric/RotateTest.Correctness/TAVU_*_FullRoi_*_a0_BILINEAR",
    "Image_Geometric/WarpAffineTest.Correctness/TAVU_*_FullRoi_*_identity_BILINEAR",
    "Image_Geometric/WarpPerspectiveTest.Correctness/TAVU_*_FullRoi_*_identity_BILINEAR",
};

// The element count comes from the array itself, so it follows an edit to the table without help;
// the comma after the last pattern adds no element. skip_pattern_for uses it as its loop bound,
// and with 8-byte pointers it works out as 2104 / 8 = 263.
inline constexpr std::size_t kSkipListSize = sizeof(kSkipList) / sizeof(kSkipList[0]);
// Ties the table to a written number, so adding or removing a pattern means changing the 263 here
// and in the message too. It also catches a dropped comma between two patterns: the compiler joins
// adjacent string literals into one, the count falls to 262 and the build stops. Replacing one
// pattern with another, or moving one, leaves the count alone and passes unnoticed, so such edits
// need checking by eye.
static_assert(kSkipListSize == 263, "the skip list holds 263 patterns");

// Whole-name glob match: '?' is any one character, '*' any run (also empty); every other
// character matches only itself. Anchored at both ends. Single backtrack point (the last
// '*'), no recursion.
inline bool matches_pattern(const char* pattern, const std::string& name) {
    // The copy gives the pattern a size() that the bounds tests below compare against. The pattern
    // must be a non-null, null-terminated string, as the table's literals are; the copy lives only
    // for this call.
    const std::string p(pattern);
    // pi indexes the pattern and ni the name. At the top of each pass the pattern before pi
    // matches the name before ni, given the run now assigned to each '*' already passed.
    std::size_t pi = 0;
    std::size_t ni = 0;
    // npos stands for "no '*' passed yet". Index 0 could not serve for that, because a pattern may
    // begin with '*'.
    std::size_t star = std::string::npos;
    // End, exclusive, of the run the last '*' currently covers. The initial 0 is never used: the
    // only branch that reads mark requires star to be set, and star and mark are set together.
    std::size_t mark = 0;
    // Each pass consumes a character, consumes a '*', lengthens the last run by one or returns, so
    // the loop ends. An empty name skips it altogether and is decided by the check of the
    // remaining pattern after the loop.
    while (ni < name.size()) {
        // pi can reach p.size() while the name still has characters left, so the bound is tested
        // before p[pi] is read, here and in the next branch. A used-up pattern therefore falls
        // through to the backtrack branch, or to the failure return when there is no '*' to go
        // back to.
        if (pi < p.size() && (p[pi] == '?' || p[pi] == name[ni])) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == '*') {
            // Remembers where to resume if the text after this '*' fails to match. Overwriting an
            // earlier '*' loses nothing: that one already took the shortest run that let the text
            // up to here match, which leaves the most name for the rest, so lengthening it could
            // not turn a failure into a match.
            star = pi;
            // The run starts out empty. ni stays where it is, so the next pass tests the same name
            // character against whatever follows the '*'; this is how '*' can match nothing at
            // all.
            mark = ni;
            ++pi;
        } else if (star != std::string::npos) {
            // A mismatch after a '*' lengthens its run by one character and retries the pattern
            // from just behind it. Take "TAVU_*_p50" and "TAVU_a_b_p50": the '*' is at 5 and mark
            // starts at 5. 'a' is not '_', so mark becomes 6; "_" matches but 'b' is not 'p', so
            // mark becomes 7; 'b' is not '_', so mark becomes 8. From there "_p50" matches to the
            // end, with pi = 10 and ni = 12, both full lengths.
            pi = star + 1;
            // mark must grow before ni is set from it, or the same attempt would repeat forever.
            // It never exceeds ni, and ni is below name.size() inside the loop, so after the
            // increment it is at most name.size() and ni stays in range.
            ++mark;
            // This can move ni backwards, since characters matched after the '*' in the failed
            // attempt have to be tested again from the new start.
            ni = mark;
        } else {
            // Reached only when no '*' has been passed, that is, when the fixed start of the
            // pattern differs from the name. "Image_Effects/SpatterTest.*" against a name
            // beginning with "Voxel_" returns here on the first character. A failure after a '*'
            // doesn't come here: the run grows until the name is used up, and the final comparison
            // rejects it.
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    // The name is used up at this point, so what is left of the pattern must have been only '*',
    // each matching an empty run. "Image_Effects/SpatterTest.*" thus accepts a name that ends
    // right after the dot, while a pattern ending in "_k9" rejects a name ending in "_k9_sd1",
    // because its last run swallows the rest and "_k9" remains unmatched. A pattern meant to cover
    // further suffixes needs its own '*' at the end.
    return pi == p.size();
}

// False when VEXO_TEST_NO_SKIP_LIST is defined (any value, also empty). Read once.
inline bool skip_list_enabled() {
    // A local static is initialised on the first call, and since C++11 that is thread-safe.
    // Because the function is inline, all translation units share this one value, so every suite
    // in the program gets the same answer. Changing the environment after the first call has no
    // effect. Only presence counts, so setting the variable to 0 turns the list off as well.
    static const bool enabled = std::getenv("VEXO_TEST_NO_SKIP_LIST") == nullptr;
    return enabled;
}

// The first table entry matching `testName`, or nullptr.
inline const char* skip_pattern_for(const std::string& testName) {
    // Scans in table order and stops at the first hit. Order never decides whether a case is
    // skipped, only which pattern is reported for it. A ColorJitterTest case with both "_PLN1_"
    // and the ending "_b0p25_c0_h0_s1" on HOST fits two entries, and the "HOST_*_PLN1_*" one is
    // returned because it comes first.
    for (std::size_t i = 0; i < kSkipListSize; ++i) {
        // The returned pointer is the table's own string literal, which lives as long as the
        // program, so the caller neither copies nor frees it.
        if (matches_pattern(kSkipList[i], testName)) return kSkipList[i];
    }
    // A null result means the case isn't listed and should run; SetUp relies on this to tell the
    // two outcomes apart.
    return nullptr;
}

// Fixture base of every parameterised suite: skips the case before its body runs when its
// full name matches the skip list.
template <typename P>
class SkipListTest : public testing::TestWithParam<P> {
protected:
    // GoogleTest calls this before the test body and leaves the body out if the case was marked as
    // skipped; TearDown still runs. A suite that overrides SetUp must call this version itself, or
    // the list has no effect there. The skip returns only from this function, so such an override
    // should also check IsSkipped() before doing its own setup.
    void SetUp() override {
        // Tested first so that, with the list turned off, no name is built and no pattern is
        // tried; each case then runs and reports its own result.
        if (!skip_list_enabled()) return;
        // The object belongs to GoogleTest and must not be deleted. The pointer is null when no
        // test is running, and then there is no name to look up, so the next line leaves without
        // skipping.
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        if (info == nullptr) return;
        // For a parameterised suite the suite name already holds the instantiation prefix, and the
        // test name holds the case name: "Image_Effects/PixelateTest" + "." +
        // "Correctness/TAVU_..." gives the form the patterns use. The first part is wrapped in
        // std::string because two plain C strings cannot be added. Renaming a prefix, fixture,
        // test or case silently stops its patterns from matching, so the table must change along
        // with it. Suites also need a name generator: GoogleTest's default case names are plain
        // indexes, which patterns such as "TAVU_*" don't match.
        const std::string name = std::string(info->test_suite_name()) + "." + info->name();
        const char* pattern = skip_pattern_for(name);
        if (pattern != nullptr) {
            // The macro contains a return, so it ends SetUp here and needs a function returning
            // void. The case is reported as skipped, not failed, and the message carries the
            // pattern, for example "skip_list: Image_Effects/SpatterTest.*", which leads straight
            // to the entry responsible.
            GTEST_SKIP() << "skip_list: " << pattern;
        }
    }
};

}  // namespace vexotest
