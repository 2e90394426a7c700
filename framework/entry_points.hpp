// The library entry point each suite's calls are made through, by the
// suite's fixture: what a further call the library refuses names in its
// failure, and what a crash in the case's own call names. The morphology
// suites call the host backend through an entry point of its own. A
// self-test runs every case against the stand-in library, which names each
// entry point as it is called, and ties each column to the entry point every
// case of its backend calls first, and every fixture whose cases call the
// library to its row.
#pragma once

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace vexotest {

// Maps the running GoogleTest case to the name of a library function, for use in failure texts and
// crash notices. The constant table holds one row per fixture, and running_entry_point() reduces
// the current suite's name to its fixture, finds the row by a linear search and picks the column
// from the case name. Nothing is cached or changed, so each call reflects the case running at that
// moment. Callers get a printable text even when no case runs or no row matches, so they need no
// check before building a message.
struct SuiteEntryPoint {
    // Compared in full and case-sensitively, so a renamed fixture needs its row renamed too;
    // otherwise its messages fall back to the general text. It must not be null, because the
    // lookup compares a std::string with it.
    const char* fixture;  // the suite name without its instantiation prefix
    // Also the column used for a case whose name carries no host mark at all, since the lookup
    // tests for the host alone.
    const char* tavu;     // the entry point of the Tavu backend's cases
    // Filled in even where both backends share one function, because the lookup returns this
    // column as it is and has no fallback to the other one.
    const char* host;     // and of the host backend's
};

// The search stops at the first match, so a second row for the same fixture would never be
// reached. The rows are in alphabetical order, but the lookup does not depend on it. Several
// fixtures may name one function, as the four Fog rows do, and the function cannot be derived from
// the fixture: NoiseShotTest goes with vexot_shot_noise. Only DilateTest and ErodeTest have
// columns that differ.
inline constexpr SuiteEntryPoint kSuiteEntryPoints[] = {
        {"AddScalarTest", "vexot_add_scalar", "vexot_add_scalar"},
        {"BayerToRgbNegativeTest", "vexot_bayer_to_rgb", "vexot_bayer_to_rgb"},
        {"BayerToRgbTest", "vexot_bayer_to_rgb", "vexot_bayer_to_rgb"},
        {"BilateralFilterNegativeTest", "vexot_bilateral_filter", "vexot_bilateral_filter"},
        {"BilateralFilterTest", "vexot_bilateral_filter", "vexot_bilateral_filter"},
        {"BitwiseAndTest", "vexot_bitwise_and", "vexot_bitwise_and"},
        {"BitwiseNotTest", "vexot_bitwise_not", "vexot_bitwise_not"},
        {"BitwiseOrTest", "vexot_bitwise_or", "vexot_bitwise_or"},
        {"BitwiseXorTest", "vexot_bitwise_xor", "vexot_bitwise_xor"},
        {"BlendTest", "vexot_blend", "vexot_blend"},
        {"BoxFilterTest", "vexot_box_filter", "vexot_box_filter"},
        {"BrightnessTest", "vexot_brightness", "vexot_brightness"},
        {"ChannelDropoutTest", "vexot_channel_dropout", "vexot_channel_dropout"},
        {"ChannelPermuteTest", "vexot_channel_permute", "vexot_channel_permute"},
        {"CoarseDropoutTest", "vexot_coarse_dropout", "vexot_coarse_dropout"},
        {"ColorCastTest", "vexot_color_cast", "vexot_color_cast"},
        {"ColorJitterTest", "vexot_color_jitter", "vexot_color_jitter"},
        {"ColorTemperatureTest", "vexot_color_temperature", "vexot_color_temperature"},
        {"ColorToGreyscaleTest", "vexot_color_to_greyscale", "vexot_color_to_greyscale"},
        {"ColorTwistTest", "vexot_color_twist", "vexot_color_twist"},
        {"ConcatTest", "vexot_concat", "vexot_concat"},
        {"ContrastTest", "vexot_contrast", "vexot_contrast"},
        {"CopyTest", "vexot_copy", "vexot_copy"},
        {"CropAndPatchTest", "vexot_crop_and_patch", "vexot_crop_and_patch"},
        {"CropMirrorNormalizeTest", "vexot_crop_mirror_normalize", "vexot_crop_mirror_normalize"},
        {"CropTest", "vexot_crop", "vexot_crop"},
        {"CutoutDropoutTest", "vexot_cutout_dropout", "vexot_cutout_dropout"},
        {"DilateTest", "vexot_dilate", "vexot_dilate_host"},
        {"EmbossTest", "vexot_emboss", "vexot_emboss"},
        {"EraseTest", "vexot_erase", "vexot_erase"},
        {"ErodeTest", "vexot_erode", "vexot_erode_host"},
        {"ExposureTest", "vexot_exposure", "vexot_exposure"},
        {"FisheyeTest", "vexot_fisheye", "vexot_fisheye"},
        {"FlipTest", "vexot_flip", "vexot_flip"},
        {"FlipVoxelTest", "vexot_flip_voxel", "vexot_flip_voxel"},
        {"FogC1LayoutTest", "vexot_fog", "vexot_fog"},
        {"FogGreyTest", "vexot_fog", "vexot_fog"},
        {"FogNegativeTest", "vexot_fog", "vexot_fog"},
        {"FogTest", "vexot_fog", "vexot_fog"},
        {"FusedMultiplyAddScalarTest", "vexot_fused_multiply_add_scalar", "vexot_fused_multiply_add_scalar"},
        {"GammaCorrectionTest", "vexot_gamma_correction", "vexot_gamma_correction"},
        {"GaussianFilterTest", "vexot_gaussian_filter", "vexot_gaussian_filter"},
        {"GaussianNoiseNegativeTest", "vexot_gaussian_noise", "vexot_gaussian_noise"},
        {"GaussianNoiseTest", "vexot_gaussian_noise", "vexot_gaussian_noise"},
        {"GaussianNoiseVoxelNegativeTest", "vexot_gaussian_noise_voxel", "vexot_gaussian_noise_voxel"},
        {"GaussianNoiseVoxelTest", "vexot_gaussian_noise_voxel", "vexot_gaussian_noise_voxel"},
        {"GlitchTest", "vexot_glitch", "vexot_glitch"},
        {"GridDropoutTest", "vexot_grid_dropout", "vexot_grid_dropout"},
        {"GridmaskTest", "vexot_gridmask", "vexot_gridmask"},
        {"HistogramEqualizeTest", "vexot_histogram_equalize", "vexot_histogram_equalize"},
        {"HueTest", "vexot_hue", "vexot_hue"},
        {"JitterTest", "vexot_jitter", "vexot_jitter"},
        {"JpegCompressionDistortionTest", "vexot_jpeg_compression_distortion", "vexot_jpeg_compression_distortion"},
        {"LensCorrectionTest", "vexot_lens_correction", "vexot_lens_correction"},
        {"Log1pTest", "vexot_log1p", "vexot_log1p"},
        {"LogTest", "vexot_log", "vexot_log"},
        {"LutTest", "vexot_lut", "vexot_lut"},
        {"MagnitudeTest", "vexot_magnitude", "vexot_magnitude"},
        {"MedianFilterTest", "vexot_median_filter", "vexot_median_filter"},
        {"MultiplyScalarTest", "vexot_multiply_scalar", "vexot_multiply_scalar"},
        {"NoiseShotTest", "vexot_shot_noise", "vexot_shot_noise"},
        {"NonLinearBlendTest", "vexot_non_linear_blend", "vexot_non_linear_blend"},
        {"NormalizeTest", "vexot_normalize", "vexot_normalize"},
        {"PhaseTest", "vexot_phase", "vexot_phase"},
        {"PixelateTest", "vexot_pixelate", "vexot_pixelate"},
        {"PosterizeTest", "vexot_posterize", "vexot_posterize"},
        {"PrewittFilterNegativeTest", "vexot_prewitt_filter", "vexot_prewitt_filter"},
        {"PrewittFilterTest", "vexot_prewitt_filter", "vexot_prewitt_filter"},
        {"RainTest", "vexot_rain", "vexot_rain"},
        {"RandomEraseTest", "vexot_random_erase", "vexot_random_erase"},
        {"RemapTest", "vexot_remap", "vexot_remap"},
        {"ResizeCropMirrorTest", "vexot_resize_crop_mirror", "vexot_resize_crop_mirror"},
        {"ResizeMirrorNormalizeTest", "vexot_resize_mirror_normalize", "vexot_resize_mirror_normalize"},
        {"ResizeTest", "vexot_resize", "vexot_resize"},
        {"RicapTest", "vexot_ricap", "vexot_ricap"},
        {"RotateTest", "vexot_rotate", "vexot_rotate"},
        {"SaturationTest", "vexot_saturation", "vexot_saturation"},
        {"SliceTest", "vexot_slice", "vexot_slice"},
        {"SnowTest", "vexot_snow", "vexot_snow"},
        {"SobelFilterTest", "vexot_sobel_filter", "vexot_sobel_filter"},
        {"SolarizeTest", "vexot_solarize", "vexot_solarize"},
        {"SpatterTest", "vexot_spatter", "vexot_spatter"},
        {"SubtractScalarTest", "vexot_subtract_scalar", "vexot_subtract_scalar"},
        {"TensorAddTensorTest", "vexot_tensor_add_tensor", "vexot_tensor_add_tensor"},
        {"TensorAndTensorTest", "vexot_tensor_and_tensor", "vexot_tensor_and_tensor"},
        {"TensorDivideTensorTest", "vexot_tensor_divide_tensor", "vexot_tensor_divide_tensor"},
        {"TensorMaxTest", "vexot_tensor_max", "vexot_tensor_max"},
        {"TensorMeanTest", "vexot_tensor_mean", "vexot_tensor_mean"},
        {"TensorMinTest", "vexot_tensor_min", "vexot_tensor_min"},
        {"TensorMultiplyTensorTest", "vexot_tensor_multiply_tensor", "vexot_tensor_multiply_tensor"},
        {"TensorOrTensorTest", "vexot_tensor_or_tensor", "vexot_tensor_or_tensor"},
        {"TensorStddevTest", "vexot_tensor_stddev", "vexot_tensor_stddev"},
        {"TensorSubtractTensorTest", "vexot_tensor_subtract_tensor", "vexot_tensor_subtract_tensor"},
        {"TensorSumTest", "vexot_tensor_sum", "vexot_tensor_sum"},
        {"TensorXorTensorTest", "vexot_tensor_xor_tensor", "vexot_tensor_xor_tensor"},
        {"ThresholdTest", "vexot_threshold", "vexot_threshold"},
        {"TransposeTest", "vexot_transpose", "vexot_transpose"},
        {"VignetteTest", "vexot_vignette", "vexot_vignette"},
        {"WarpAffineTest", "vexot_warp_affine", "vexot_warp_affine"},
        {"WarpPerspectiveTest", "vexot_warp_perspective", "vexot_warp_perspective"},
        {"WaterTest", "vexot_water", "vexot_water"},
        {"YuvToRgbCubicVTest", "vexot_yuv_to_rgb_cubic_v", "vexot_yuv_to_rgb_cubic_v"},
        {"YuvToRgbLinearVTest", "vexot_yuv_to_rgb_linear_v", "vexot_yuv_to_rgb_linear_v"},
        {"YuvToRgbTest", "vexot_yuv_to_rgb", "vexot_yuv_to_rgb"},
};

// The entry point of the running case's further calls, or "the library" for
// a suite the table does not hold.
inline std::string running_entry_point() {
    // GoogleTest gives null here while no test is running, for example during set-up shared by a
    // whole suite.
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    // note_call_through_handle compares the result with this exact text to decide whether to name
    // a function, so the wording must stay the same here, in the last return and there.
    if (info == nullptr) return "the library";
    // For a value-parameterised suite this is "Prefix/Fixture"; for a plain one it is the fixture
    // alone.
    const std::string suite = info->test_suite_name();
    // Without a slash, find gives npos, and npos + 1 wraps to 0, so the whole name is kept:
    // "FogTest" stays "FogTest", and "All/FogTest" becomes "FogTest" too. Only the first slash
    // counts, so a prefix that held a slash itself would leave a remainder that matches no row.
    const std::string fixture = suite.substr(suite.find('/') + 1);
    // For a parameterised case this is the test's name, a slash and the case name, so the backend
    // has to be read from the part behind the slash.
    const std::string test = info->name();
    // The slash ties the mark to the start of the case name, so a test whose own name merely
    // contains HOST_ is not taken for a host case. With DilateTest, a case "Run/HOST_U8" gives
    // vexot_dilate_host, while a name without the mark gives vexot_dilate.
    const bool host = test.find("/HOST_") != std::string::npos;
    // A linear scan is enough for about a hundred rows, as the name is looked up when a message or
    // call text is built. The array's size is deduced, so a new row needs no change here.
    for (const SuiteEntryPoint& e : kSuiteEntryPoints)
        if (fixture == e.fixture) return host ? e.host : e.tavu;
    // Reached by a fixture with no row; the lookup itself records no failure, so a missing row
    // shows only as a less precise message.
    return "the library";
}

}  // namespace vexotest
