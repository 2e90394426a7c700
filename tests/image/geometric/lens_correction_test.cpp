// Lens correction: each image's region corrected with the identity camera
// model or a barrel calibration scaled to the image size, bilinear, within
// the rounding tolerance.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/tolerance.hpp"
#include "reference/lens_correction_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

enum class LensKind : int { NoDistortion = 0, Barrel = 1 };

struct LensParams {
    LensKind kind;
    std::string name() const { return kind == LensKind::NoDistortion ? "NoDistortion" : "Barrel"; }
};

// The barrel calibration belongs to a 640x480 image.
constexpr double kRefW = 640.0;
constexpr double kRefH = 480.0;
constexpr double kFx = 534.07088364;
constexpr double kCx = 341.53407554;
constexpr double kFy = 534.11914595;
constexpr double kCy = 232.94565259;

// k1, k2, p1, p2, k3, k4, k5, k6
constexpr Vexo32f kBarrel[8] = {-0.29297164f, 0.10770696f, 0.00131038f, -0.0000311f, 0.0434798f, 0.0f, 0.0f, 0.0f};

// u8, i8, i16, f16, f32
constexpr Tolerance kLensCorrectionTolerance{1, 1, 1, 0.005, 0.002};

// One image's row-major camera matrix, the barrel one scaled to the whole
// image (not the region).
void fill_camera_matrix(Vexo32f* m, Vexo32u w, Vexo32u h, LensKind kind) {
    const bool identity = kind == LensKind::NoDistortion;
    const double sx = static_cast<double>(w) / kRefW;
    const double sy = static_cast<double>(h) / kRefH;
    const double v[9] = {identity ? 1.0 : sx * kFx, 0.0, identity ? 0.0 : sx * kCx,
                         0.0, identity ? 1.0 : sy * kFy, identity ? 0.0 : sy * kCy,
                         0.0, 0.0, 1.0};
    for (int i = 0; i < 9; ++i) m[i] = static_cast<Vexo32f>(v[i]);
}

void fill_distortion(Vexo32f* d, LensKind kind) {
    for (int i = 0; i < 8; ++i) d[i] = kind == LensKind::Barrel ? kBarrel[i] : 0.0f;
}

// Both lens kinds leave k4 to k6 at zero, p2 too small to matter and fx and
// fy alike, and both pull every source point inwards. A second call with
// this rational model (every coefficient distinct and large enough to move
// the source point by much of a pixel, pushing it outwards past the
// right and bottom edges of a whole-image region) and a camera with clearly
// different focal lengths and principal point coordinates tells apart a
// library that drops the denominator, mixes up the tangential terms, swaps
// the axes of the camera or samples past the region's far edges. Numerator
// and denominator stay above 0.9 over the whole image.
constexpr Vexo32f kRational[8] = {0.22f, -0.06f, 0.02f, -0.03f, 0.03f, 0.12f, -0.04f, 0.015f};

void fill_rational_camera(Vexo32f* m, Vexo32u w, Vexo32u h) {
    const double v[9] = {0.7 * w, 0.0, 0.45 * w, 0.0, 1.2 * h, 0.55 * h, 0.0, 0.0, 1.0};
    for (int i = 0; i < 9; ++i) m[i] = static_cast<Vexo32f>(v[i]);
}

template <typename T>
void run_lens_correction(const TestConfig& cfg, const LensParams& op) {
    const Vexo32u c = channels_of(cfg.layoutIn);
    const Vexo32u N = cfg.size.n, imgH = cfg.size.h, imgW = cfg.size.w;
    VexotDesc desc = make_descriptor(TensorShape{N, c, imgH, imgW}, cfg.dtype, cfg.layoutIn, true);
    const std::size_t count = element_count(desc);
    const std::size_t bytes = count * dtype_size(cfg.dtype);

    // The remap tables: one float per pixel of every whole image, dense.
    VexotDesc td{};
    td.numDims = 4;
    td.offsetInBytes = 0;
    td.dataType = VexotDataType::F32;
    td.n = N;
    td.c = 1;
    td.h = imgH;
    td.w = imgW;
    td.strides.nStride = imgH * imgW;
    td.strides.cStride = 1;
    td.strides.hStride = imgW;
    td.strides.wStride = 1;
    td.layout = VexotLayout::NHWC;

    PinnedArray<VexotROI> roi(cfg.backend, N);
    const std::vector<VexotROI> roiVec = make_roi(desc, cfg.roi);
    for (Vexo32u i = 0; i < N; ++i) roi[i] = roiVec[i];
    PinnedArray<float> cameraMatrix(cfg.backend, static_cast<std::size_t>(N) * 9);
    PinnedArray<float> distortion(cfg.backend, static_cast<std::size_t>(N) * 8);
    for (Vexo32u i = 0; i < N; ++i) {
        fill_camera_matrix(cameraMatrix.data() + 9 * i, imgW, imgH, op.kind);
        fill_distortion(distortion.data() + 8 * i, op.kind);
    }
    const std::size_t tblCount = static_cast<std::size_t>(N) * imgH * imgW;
    PinnedArray<float> rowT(cfg.backend, tblCount);
    PinnedArray<float> colT(cfg.backend, tblCount);
    for (std::size_t i = 0; i < tblCount; ++i) {
        rowT[i] = 0.0f;
        colT[i] = 0.0f;
    }

    std::vector<T> input(count), dstInit(count), golden(count), actual(count);
    fill_input<T>(input.data(), count, cfg.dtype, 0);
    fill_input<T>(dstInit.data(), count, cfg.dtype, 1);
    // The comparison reads the case's own descriptor and regions, never what
    // the call was handed.
    const VexotDesc goldenDesc = desc;

    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    VexoHandle handle(cfg.backend, N);
    // One correction with the camera and coefficients now in the arrays,
    // compared with the reference.
    // The reference reads the case's own descriptor and regions; every call
    // gets them afresh.
    auto correct_and_compare = [&]() {
        golden = dstInit;
        lens_correction_reference<T>(input.data(), golden.data(), goldenDesc, cfg.dtype, roiVec.data(), XYWH,
                                     cameraMatrix.data(), distortion.data(), VexotInterpolationType::BILINEAR);
        dst.write(dstInit.data(), bytes);
        desc = goldenDesc;
        for (Vexo32u i = 0; i < N; ++i) roi[i] = roiVec[i];
        ASSERT_EQ(vexot_lens_correction(src.ptr(), &desc, dst.ptr(), &desc, rowT.data(), colT.data(), &td,
                                        cameraMatrix.data(), distortion.data(), roi.data(), XYWH, handle.get(),
                                        cfg.backend),
                  VEXO_SUCCESS);
        handle.sync();
        dst.read(actual.data(), bytes);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), goldenDesc, roiVec.data(), XYWH,
                                   kLensCorrectionTolerance(cfg.dtype)));
    };
    correct_and_compare();
    if (testing::Test::HasFatalFailure()) return;
    for (Vexo32u i = 0; i < N; ++i) {
        fill_rational_camera(cameraMatrix.data() + 9 * i, imgW, imgH);
        for (int k = 0; k < 8; ++k) distortion[8 * i + k] = kRational[k];
    }
    SCOPED_TRACE("rational lens model");
    correct_and_compare();
}

class LensCorrectionTest : public SkipListTest<WithParams<LensParams>> {};

TEST_P(LensCorrectionTest, Correctness) {
    const WithParams<LensParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_lens_correction<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Image_Geometric, LensCorrectionTest,
    testing::ValuesIn(with_params(make_configs({DType::U8, DType::F16, DType::F32, DType::I8}, presets::kLayoutsFull,
                                               {Roi::Full, Roi::Partial},
                                               {presets::kDefaultSize, presets::kTailWidthSize}),
                                  std::vector<LensParams>{{LensKind::NoDistortion}, {LensKind::Barrel}})),
    op_config_name<LensParams>);

}  // namespace
