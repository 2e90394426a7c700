// Lens correction: each image's region corrected with the identity camera
// model or a barrel calibration scaled to the image size, bilinear, within
// the rounding tolerance; in partial cases again over regions at the left
// edge below the top rows; then with the even images given a rational lens
// model and the odd ones the barrel calibration (in partial cases over
// regions of their own); and with the case's lens model on an image taller
// than wide.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/further_call.hpp"
#include "framework/geometric_driver.hpp"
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
// fy alike, and both pull every source point inwards. A second call giving
// its even images this rational model (every coefficient distinct and large enough to move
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

// What a lens call is handed beside the images of a batch of n images h x w:
// per image a camera matrix and eight coefficients of the lens kind (the
// camera scaled to the image), the two remap tables (one float per pixel of
// every whole image, dense) and their descriptor. hand() hands the case's
// own camera, coefficients, table descriptor and zero tables afresh.
struct LensArrays {
    LensArrays(VexoBackend backend, Vexo32u n, Vexo32u h, Vexo32u w, LensKind kind)
        : tblCount(static_cast<std::size_t>(n) * h * w),
          cameraVec(static_cast<std::size_t>(n) * 9),
          distortionVec(static_cast<std::size_t>(n) * 8),
          cameraMatrix(backend, cameraVec.size()),
          distortion(backend, distortionVec.size()),
          rowT(backend, tblCount),
          colT(backend, tblCount) {
        td.numDims = 4;
        td.offsetInBytes = 0;
        td.dataType = VexotDataType::F32;
        td.n = n;
        td.c = 1;
        td.h = h;
        td.w = w;
        td.strides.nStride = h * w;
        td.strides.cStride = 1;
        td.strides.hStride = w;
        td.strides.wStride = 1;
        td.layout = VexotLayout::NHWC;
        tableDesc = td;
        for (Vexo32u i = 0; i < n; ++i) {
            fill_camera_matrix(cameraVec.data() + 9 * i, w, h, kind);
            fill_distortion(distortionVec.data() + 8 * i, kind);
        }
        hand();
    }

    void hand() {
        for (std::size_t e = 0; e < cameraVec.size(); ++e) cameraMatrix[e] = cameraVec[e];
        for (std::size_t e = 0; e < distortionVec.size(); ++e) distortion[e] = distortionVec[e];
        for (std::size_t e = 0; e < tblCount; ++e) {
            rowT[e] = 0.0f;
            colT[e] = 0.0f;
        }
        td = tableDesc;
    }

    std::size_t tblCount;
    std::vector<float> cameraVec, distortionVec;  // the case's own
    PinnedArray<float> cameraMatrix, distortion;  // handed to the library
    PinnedArray<float> rowT, colT;                // handed to the library
    VexotDesc td{};                               // handed to the library
    VexotDesc tableDesc{};                        // the case's own table descriptor
};

// The reference and the call of a further call on case owner c with the
// camera and coefficients now in a, handed afresh.
template <typename T>
auto lens_reference_on(const TestConfig& cfg, RegionCase<T>& c, const LensArrays& a) {
    return [&cfg, &c, &a](T* out) {
        lens_correction_reference<T>(c.input.data(), out, c.goldenDesc, cfg.dtype, c.roiVec.data(), XYWH,
                                     a.cameraVec.data(), a.distortionVec.data(), VexotInterpolationType::BILINEAR);
    };
}
template <typename T>
auto lens_call_on(const TestConfig& cfg, RegionCase<T>& c, LensArrays& a, VexoHandle& h) {
    return [&cfg, &c, &a, &h] {
        a.hand();
        return vexot_lens_correction(c.src.ptr(), &c.srcDesc, c.dst.ptr(), &c.srcDesc, a.rowT.data(), a.colT.data(),
                                     &a.td, a.cameraMatrix.data(), a.distortion.data(), c.roi.data(), XYWH, h.get(),
                                     cfg.backend);
    };
}

template <typename T>
void run_lens_correction(const TestConfig& cfg, const LensParams& op) {
    const Vexo32u N = cfg.size.n, imgH = cfg.size.h, imgW = cfg.size.w;
    // One padded descriptor of the case's layout serves source and
    // destination; the destination starts from the second fill.
    RegionCase<T> k(cfg, DstStart::Salt1);
    LensArrays a(cfg.backend, N, imgH, imgW, op.kind);
    std::vector<float>& cameraVec = a.cameraVec;
    std::vector<float>& distortionVec = a.distortionVec;
    PinnedArray<float>& cameraMatrix = a.cameraMatrix;
    PinnedArray<float>& distortion = a.distortion;
    PinnedArray<float>& rowT = a.rowT;
    PinnedArray<float>& colT = a.colT;
    VexotDesc& td = a.td;

    // What the library is handed: one descriptor for source and destination.
    VexoHandle handle(cfg.backend, N);
    lens_correction_reference<T>(k.input.data(), k.golden.data(), k.goldenDesc, cfg.dtype, k.roiVec.data(), XYWH,
                                 cameraVec.data(), distortionVec.data(), VexotInterpolationType::BILINEAR);
    k.upload();
    {
        auto [src, desc, dst, dstDesc, roi] = call_operands(k);
        ASSERT_EQ(vexot_lens_correction(src.ptr(), &desc, dst.ptr(), &desc, rowT.data(), colT.data(), &td,
                                        cameraMatrix.data(), distortion.data(), roi.data(), XYWH, handle.get(),
                                        cfg.backend),
                  VEXO_SUCCESS);
    }
    handle.sync();
    k.read_back();
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [actual, golden, desc, roiVec] = own_copies(k);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), desc, roiVec.data(), XYWH,
                                   kLensCorrectionTolerance(cfg.dtype)));
    }

    // A partial case again with the case's lens model and regions farther
    // from the top than from the left edge (left_edge_roi): a library that
    // tests columns against the region's top row takes its first columns for
    // outside.
    const auto reference = lens_reference_on(cfg, k, a);
    const auto call = lens_call_on(cfg, k, a, handle);
    if (cfg.roi == Roi::Partial)
        k.further_call_with_regions(left_edge_roi(k.inputDesc), Resembled::no_case(),
                                    kLensCorrectionTolerance(cfg.dtype), handle, reference, call,
                                    "regions farther from the top than from the left edge");

    // The even images with the rational model, the odd ones with the barrel
    // calibration, in partial cases over regions of their own: each image's
    // camera, coefficients and region decide its block. Both distort, as
    // the Barrel case does.
    for (Vexo32u i = 0; i < N; ++i) {
        if (i % 2 == 0) {
            fill_rational_camera(cameraVec.data() + 9 * i, imgW, imgH);
            for (int e = 0; e < 8; ++e) distortionVec[8 * i + e] = kRational[e];
        } else {
            fill_camera_matrix(cameraVec.data() + 9 * i, imgW, imgH, LensKind::Barrel);
            fill_distortion(distortionVec.data() + 8 * i, LensKind::Barrel);
        }
    }
    k.further_call_odd_regions_moved(resembled_cases(cfg, op, {"Barrel"}), kLensCorrectionTolerance(cfg.dtype), handle,
                                     reference, call, "rational lens model, odd images barrel");

    // The case's lens model once more on an image taller than wide
    // (kTallImageSize, the camera scaled to it), its region of the case's
    // mode: a sampler that tests rows against the region's right edge takes
    // the lower rows for outside. No case has that image, so the call asks
    // the skip list nothing; the cases of one size make it
    // (makes_tall_image_call).
    if (!makes_tall_image_call(cfg)) return;
    RegionCase<T> tall(on_tall_image(cfg), DstStart::Salt1);
    tall.upload();
    LensArrays tallArrays(cfg.backend, kTallImageSize.n, kTallImageSize.h, kTallImageSize.w, op.kind);
    VexoHandle tallHandle(cfg.backend, kTallImageSize.n);
    tall.further_call(Resembled::no_case(), kLensCorrectionTolerance(cfg.dtype), tallHandle,
                      lens_reference_on(cfg, tall, tallArrays), lens_call_on(cfg, tall, tallArrays, tallHandle),
                      "the case's lens model on an image taller than wide");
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
