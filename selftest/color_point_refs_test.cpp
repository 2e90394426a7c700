// Tests of the colour point-operation references (brightness, contrast,
// exposure, gamma correction, blend, colour cast, colour temperature): the
// per-element kernels on hand-worked values, the half-precision store, and
// where each reference reads and writes in a batch.
#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <half.hpp>
#include <vexo.h>

#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/blend_ref.hpp"
#include "reference/brightness_ref.hpp"
#include "reference/color_cast_ref.hpp"
#include "reference/color_temperature_ref.hpp"
#include "reference/contrast_ref.hpp"
#include "reference/exposure_ref.hpp"
#include "reference/gamma_correction_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// The suites' parameter values, as the float records hold them.
constexpr double kGamma = static_cast<double>(2.2f);
constexpr double kCastAlpha = static_cast<double>(0.6f);
const double kCastRgb[3] = {30, 90, 150};

struct KernelCase {
    DType dt;
    double in;
    double expected;
};

// Runs every case through `kernel` and expects the exact result (the integer
// types) or the result within `floatTol` (F16 and F32). The F16 rows pin that
// half-precision cases take the unit-scale arithmetic of F32, not a fallback.
void check_kernel(const char* what, const std::vector<KernelCase>& cases,
                  const std::function<double(double, DType)>& kernel, double floatTol = 0.0) {
    for (const KernelCase& k : cases) {
        const double got = kernel(k.in, k.dt);
        if (k.dt == DType::U8 || k.dt == DType::I8)
            EXPECT_EQ(got, k.expected) << what << " " << dtype_name(k.dt) << " input " << k.in;
        else
            EXPECT_NEAR(got, k.expected, floatTol) << what << " " << dtype_name(k.dt) << " input " << k.in;
    }
}

// The reference run on a one-element image: what it stores for one input.
template <typename T, typename Ref>
T store_one(T v, Ref ref) {
    const VexotDesc d = make_descriptor(TensorShape{1, 1, 1, 1}, DType::U8, Layout::PLN1, false);
    const std::vector<VexotROI> roi = make_roi(d, Roi::Full);
    T out{};
    ref(&v, d, &out, d, roi.data());
    return out;
}

half_float::half half_of_byte(int b) { return from_double<half_float::half>(b / 255.0); }

TEST(ColorPointReferences, BrightnessKernel) {
    check_kernel("brightness",
                 {{DType::U8, 0, 50},     {DType::U8, 2, 54},     {DType::U8, 6, 60},  // 60.5: tie to even
                  {DType::U8, 11, 69},    {DType::U8, 116, 253},  {DType::U8, 117, 255},
                  {DType::U8, 255, 255},  {DType::I8, -128, -78}, {DType::I8, -126, -74},
                  {DType::I8, -117, -59}, {DType::I8, -11, 127},  {DType::I8, -10, 127},
                  {DType::F32, 0, 50 / 255.0}, {DType::F32, 117 / 255.0, 254.75 / 255.0},
                  {DType::F32, 118 / 255.0, 1}, {DType::F32, 1, 1},
                  {DType::F16, 0, 50 / 255.0}, {DType::F16, 118 / 255.0, 1}},
                 [](double v, DType dt) { return brightness_scalar(v, dt, 1.75, 50); }, 1e-12);
}

TEST(ColorPointReferences, ContrastKernel) {
    check_kernel("contrast",
                 {{DType::U8, 0, 0},      {DType::U8, 55, 0},    {DType::U8, 56, 2},
                  {DType::U8, 100, 79},   {DType::U8, 126, 124}, {DType::U8, 128, 128},
                  {DType::U8, 130, 132},  {DType::U8, 134, 138}, {DType::U8, 200, 254},
                  {DType::U8, 201, 255},  {DType::U8, 255, 255}, {DType::I8, -128, -128},
                  {DType::I8, -2, -4},    {DType::I8, 0, 0},     {DType::I8, 2, 4},
                  {DType::I8, 72, 126},   {DType::I8, 73, 127},  {DType::I8, 127, 127},
                  {DType::F32, 0, 0},     {DType::F32, 1, 1},    {DType::F32, 128 / 255.0, 128 / 255.0},
                  {DType::F32, 0.25, 0.0610294}, {DType::F32, 0.6, 0.6735294},
                  {DType::F16, 0.25, 0.0610294}, {DType::F16, 0.2, 0}},
                 [](double v, DType dt) { return contrast_scalar(v, dt, 1.75, 128); }, 1e-7);
}

TEST(ColorPointReferences, ExposureKernel) {
    const double mult = std::exp2(0.5);
    check_kernel("exposure",
                 {{DType::U8, 0, 0},      {DType::U8, 1, 1},      {DType::U8, 11, 16},
                  {DType::U8, 100, 141},  {DType::U8, 179, 253},  {DType::U8, 180, 255},
                  {DType::U8, 181, 255},  {DType::U8, 255, 255},  {DType::I8, -128, -128},
                  {DType::I8, -117, -112}, {DType::I8, 0, 53},    {DType::I8, 52, 127},
                  {DType::I8, 53, 127},   {DType::I8, 127, 127},  {DType::F32, 0.5, 0.7071067811865476},
                  {DType::F32, 0.75, 1},  {DType::F32, 1, 1},     {DType::F32, 0, 0},
                  {DType::F16, 0.5, 0.7071067811865476}, {DType::F16, 0.75, 1}},
                 [mult](double v, DType dt) { return exposure_scalar(v, dt, mult); }, 1e-15);
    // Factor -1 halves: 0.5, 1.5 and 2.5 round to even.
    check_kernel("exposure by -1", {{DType::U8, 1, 0}, {DType::U8, 3, 2}, {DType::U8, 5, 2}},
                 [](double v, DType dt) { return exposure_scalar(v, dt, std::exp2(-1.0)); });
}

TEST(ColorPointReferences, GammaCorrectionKernel) {
    check_kernel("gamma",
                 {{DType::U8, 0, 0},       {DType::U8, 11, 0},   {DType::U8, 48, 6},
                  {DType::U8, 128, 56},    {DType::U8, 254, 253}, {DType::U8, 255, 255},
                  {DType::I8, -128, -128}, {DType::I8, 0, -72},  {DType::I8, 127, 127},
                  {DType::F32, 0.5, 0.21763763}, {DType::F16, 0.5, 0.21763763}},
                 [](double v, DType dt) { return gamma_correction_scalar(v, dt, kGamma); }, 5e-9);
}

TEST(ColorPointReferences, BlendKernel) {
    // First elements of the salt-0 and salt-1 patterns (bytes 11 and 112);
    // I8 blends the stored values, unshifted.
    EXPECT_EQ(blend_scalar(11, 112, DType::U8, 0.75), 36);
    EXPECT_EQ(blend_scalar(-117, -16, DType::I8, 0.75), -92);
    // Exact halves round to even.
    EXPECT_EQ(blend_scalar(1, 0, DType::U8, 0.5), 0);
    EXPECT_EQ(blend_scalar(3, 0, DType::U8, 0.5), 2);
    EXPECT_EQ(blend_scalar(-5, 0, DType::I8, 0.5), -2);
    // Saturation and clamping.
    EXPECT_EQ(blend_scalar(255, 0, DType::U8, 1.5), 255);
    EXPECT_EQ(blend_scalar(-128, 127, DType::I8, 1.5), -128);
    EXPECT_EQ(blend_scalar(1, 0, DType::F32, 1.5), 1);
    const double f1 = static_cast<float>(11 / 255.0), f2 = static_cast<float>(112 / 255.0);
    EXPECT_NEAR(blend_scalar(f1, f2, DType::F32, 0.75), 0.1421568645, 1e-9);
}

TEST(ColorPointReferences, ColorCastKernel) {
    const auto cast = [](double v, DType dt, int c) { return color_cast_scalar(v, dt, kCastAlpha, kCastRgb[c]); };
    // A value equal to its channel's component stays.
    EXPECT_EQ(cast(30, DType::U8, 0), 30);
    EXPECT_EQ(cast(90, DType::U8, 1), 90);
    EXPECT_EQ(cast(150, DType::U8, 2), 150);
    EXPECT_EQ(cast(-98, DType::I8, 0), -98);
    EXPECT_EQ(cast(0, DType::U8, 0), 12);  // fused 11.9999993
    EXPECT_EQ(cast(11, DType::U8, 0), 19);
    EXPECT_EQ(cast(255, DType::U8, 0), 165);
    EXPECT_EQ(cast(0, DType::U8, 2), 60);
    EXPECT_EQ(cast(255, DType::U8, 2), 213);
    // I8 moves the value up by 128, not the colour.
    EXPECT_EQ(cast(-128, DType::I8, 1), -92);
    EXPECT_EQ(cast(127, DType::I8, 2), 85);
    EXPECT_NEAR(cast(1.0, DType::F32, 0), 0.6470588445663452, 1e-15);
    EXPECT_NEAR(cast(0.0, DType::F32, 2), 0.23529410362243652, 1e-15);
    EXPECT_NEAR(cast(1.0, DType::F16, 0), 0.6470588445663452, 1e-15);
    // Factors outside [0, 1] reach the clamps.
    EXPECT_EQ(color_cast_scalar(255, DType::U8, 2.0, 30), 255);
    EXPECT_EQ(color_cast_scalar(-128, DType::I8, 2.0, 150), -128);
    EXPECT_EQ(color_cast_scalar(0, DType::F32, 2.0, 150), 0);
}

TEST(ColorPointReferences, ColorTemperatureKernel) {
    check_kernel("temperature +40",
                 {{DType::U8, 11, 51},   {DType::U8, 230, 255}, {DType::I8, -117, -77}, {DType::I8, 100, 127},
                  {DType::F32, 11 / 255.0, 51 / 255.0}, {DType::F32, 0.9, 1},
                  {DType::F16, 11 / 255.0, 51 / 255.0}, {DType::F16, 0.9, 1}},
                 [](double v, DType dt) { return color_temperature_scalar(v, dt, 40); }, 1e-15);
    check_kernel("temperature -40",
                 {{DType::U8, 85, 45},   {DType::U8, 25, 0},     {DType::I8, -43, -83}, {DType::I8, -100, -128},
                  {DType::F32, 85 / 255.0, 45 / 255.0}, {DType::F32, 0.1, 0},
                  {DType::F16, 85 / 255.0, 45 / 255.0}, {DType::F16, 0.1, 0}},
                 [](double v, DType dt) { return color_temperature_scalar(v, dt, -40); }, 1e-15);
}

// F16 results are narrowed to float and then truncated to half precision, not
// rounded to the nearest half.
TEST(ColorPointReferences, HalfResultsAreTruncated) {
    using H = half_float::half;
    const auto bright = [](H v) {
        return store_one(v, [](const H* s, const VexotDesc& sd, H* d, const VexotDesc& dd, const VexotROI* r) {
            brightness_reference(s, sd, d, dd, DType::F16, r, XYWH, 1.75, 50);
        });
    };
    EXPECT_EQ(static_cast<float>(half_of_byte(100)), 0.39208984375f);
    EXPECT_EQ(static_cast<float>(bright(half_of_byte(100))), 0.8818359375f);  // nearest: 0.88232421875
    EXPECT_EQ(static_cast<float>(bright(half_of_byte(11))), 0.271484375f);

    const H exposed = store_one(H(0.5009765625f), [](const H* s, const VexotDesc& sd, H* d,
                                                     const VexotDesc& dd, const VexotROI* r) {
        exposure_reference(s, sd, d, dd, DType::F16, r, XYWH, 0.5);
    });
    EXPECT_EQ(static_cast<float>(exposed), 0.7080078125f);  // nearest: 0.70849609375

    const H second = half_of_byte(112);
    const H blended = store_one(half_of_byte(11), [&](const H* s, const VexotDesc& sd, H* d,
                                                      const VexotDesc& dd, const VexotROI* r) {
        blend_reference(s, &second, sd, d, dd, DType::F16, r, XYWH, 0.75);
    });
    EXPECT_EQ(static_cast<float>(blended), 0.14208984375f);
}

// The 8-bit gamma reference reads a table of its scalar: every stored U8 and
// I8 value gives the scalar's result, for an exponent above 1 and one below.
TEST(ColorPointReferences, GammaCorrectionEightBitTable) {
    for (const double gamma : {kGamma, static_cast<double>(0.45f)}) {
        for (const DType dt : {DType::U8, DType::I8}) {
            const VexotDesc d = make_descriptor(TensorShape{1, 1, 1, 256}, dt, Layout::PLN1, false);
            const std::vector<VexotROI> roi = make_roi(d, Roi::Full);
            const int lowest = dt == DType::I8 ? -128 : 0;
            if (dt == DType::U8) {
                std::vector<unsigned char> src(256), dst(256);
                for (int k = 0; k < 256; ++k) src[k] = static_cast<unsigned char>(k);
                gamma_correction_reference(src.data(), d, dst.data(), d, dt, roi.data(), XYWH, gamma);
                for (int k = 0; k < 256; ++k)
                    EXPECT_EQ(dst[k], from_double<unsigned char>(gamma_correction_scalar(k, dt, gamma)))
                        << "U8 " << k << " gamma " << gamma;
            } else {
                std::vector<signed char> src(256), dst(256);
                for (int k = 0; k < 256; ++k) src[k] = static_cast<signed char>(lowest + k);
                gamma_correction_reference(src.data(), d, dst.data(), d, dt, roi.data(), XYWH, gamma);
                for (int k = 0; k < 256; ++k)
                    EXPECT_EQ(dst[k], from_double<signed char>(gamma_correction_scalar(lowest + k, dt, gamma)))
                        << "I8 " << lowest + k << " gamma " << gamma;
            }
        }
    }
}

// Where the references read and write: each image's own region at its place
// in the source, the result block at the top-left corner of the destination
// image, source channel c to destination channel c across a layout change, and
// nothing else of the destination touched. Checked for all seven references
// against their kernels, from packed to planar and back.
TEST(ColorPointReferences, RegionPlacementAndLayoutConversion) {
    using T = unsigned char;
    using Ref = std::function<void(const T*, const T*, const VexotDesc&, T*, const VexotDesc&, const VexotROI*)>;
    using Kernel = std::function<double(double, double, Vexo32u)>;
    struct RefCase {
        const char* name;
        Ref ref;
        Kernel kernel;  // (first source, second source, channel) -> stored result
    };
    const DType dt = DType::U8;
    const RefCase refs[] = {
        {"brightness",
         [&](const T* s, const T*, const VexotDesc& sd, T* d, const VexotDesc& dd, const VexotROI* r) {
             brightness_reference(s, sd, d, dd, dt, r, XYWH, 1.75, 50);
         },
         [&](double v, double, Vexo32u) { return brightness_scalar(v, dt, 1.75, 50); }},
        {"contrast",
         [&](const T* s, const T*, const VexotDesc& sd, T* d, const VexotDesc& dd, const VexotROI* r) {
             contrast_reference(s, sd, d, dd, dt, r, XYWH, 1.75, 128);
         },
         [&](double v, double, Vexo32u) { return contrast_scalar(v, dt, 1.75, 128); }},
        {"exposure",
         [&](const T* s, const T*, const VexotDesc& sd, T* d, const VexotDesc& dd, const VexotROI* r) {
             exposure_reference(s, sd, d, dd, dt, r, XYWH, 0.5);
         },
         [&](double v, double, Vexo32u) { return exposure_scalar(v, dt, std::exp2(0.5)); }},
        {"gamma correction",
         [&](const T* s, const T*, const VexotDesc& sd, T* d, const VexotDesc& dd, const VexotROI* r) {
             gamma_correction_reference(s, sd, d, dd, dt, r, XYWH, kGamma);
         },
         [&](double v, double, Vexo32u) { return gamma_correction_scalar(v, dt, kGamma); }},
        {"blend",
         [&](const T* s, const T* s2, const VexotDesc& sd, T* d, const VexotDesc& dd, const VexotROI* r) {
             blend_reference(s, s2, sd, d, dd, dt, r, XYWH, 0.75);
         },
         [&](double v, double v2, Vexo32u) { return blend_scalar(v, v2, dt, 0.75); }},
        {"colour cast",
         [&](const T* s, const T*, const VexotDesc& sd, T* d, const VexotDesc& dd, const VexotROI* r) {
             color_cast_reference(s, sd, d, dd, dt, r, XYWH, kCastAlpha, kCastRgb);
         },
         [&](double v, double, Vexo32u c) { return color_cast_scalar(v, dt, kCastAlpha, kCastRgb[c]); }},
        {"colour temperature",
         [&](const T* s, const T*, const VexotDesc& sd, T* d, const VexotDesc& dd, const VexotROI* r) {
             color_temperature_reference(s, sd, d, dd, dt, r, XYWH, 40);
         },
         [&](double v, double, Vexo32u c) { return color_temperature_scalar(v, dt, c == 0 ? 40 : c == 2 ? -40 : 0); }},
    };
    const Layout pairs[][2] = {{Layout::PKD3, Layout::PLN3}, {Layout::PLN3, Layout::PKD3}};
    constexpr T kUntouched = 7;

    for (const RefCase& rc : refs) {
        for (const auto& pair : pairs) {
            SCOPED_TRACE(std::string(rc.name) + " " + layout_name(pair[0]) + " to " + layout_name(pair[1]));
            const TensorShape shape{2, 3, 7, 11};
            const VexotDesc sd = make_descriptor(shape, dt, pair[0], true);
            const VexotDesc dd = make_descriptor(shape, dt, pair[1], true);
            std::vector<T> src1(element_count(sd)), src2(element_count(sd));
            fill_input<T>(src1.data(), src1.size(), dt, 0);
            fill_input<T>(src2.data(), src2.size(), dt, 1);
            // A different region per image, away from the origin.
            std::vector<VexotROI> roi(2);
            roi[0].xywhROI = {{3, 1}, 5, 4};
            roi[1].xywhROI = {{6, 2}, 4, 5};
            std::vector<T> dst(element_count(dd), kUntouched);
            rc.ref(src1.data(), src2.data(), sd, dst.data(), dd, roi.data());

            std::vector<bool> inBlock(dst.size(), false);
            for (Vexo32u n = 0; n < 2; ++n) {
                const VexotRoiXywh& r = roi[n].xywhROI;
                for (Vexo32u c = 0; c < 3; ++c)
                    for (int y = 0; y < r.roiHeight; ++y)
                        for (int x = 0; x < r.roiWidth; ++x) {
                            const std::size_t d = plane_index(dd, plane_base(dd, n, c), y, x);
                            const std::size_t s = plane_index(sd, plane_base(sd, n, c), r.xy.y + y, r.xy.x + x);
                            inBlock[d] = true;
                            ASSERT_EQ(static_cast<double>(dst[d]), rc.kernel(src1[s], src2[s], c))
                                << "n=" << n << " c=" << c << " row=" << y << " col=" << x;
                        }
            }
            // Everything else, the rest of each image and the row slack, is untouched.
            for (std::size_t i = 0; i < dst.size(); ++i) {
                if (!inBlock[i]) {
                    ASSERT_EQ(dst[i], kUntouched) << "written outside the block at slot " << i;
                }
            }

            // An image with an empty region gets nothing written, the other
            // its block as before: the suites compute one image's block of a
            // batch whose images differ with the other images' regions empty.
            std::vector<VexotROI> alone = roi;
            alone[1].xywhROI.roiWidth = 0;
            alone[1].xywhROI.roiHeight = 0;
            std::vector<T> dstAlone(element_count(dd), kUntouched);
            rc.ref(src1.data(), src2.data(), sd, dstAlone.data(), dd, alone.data());
            for (std::size_t i = 0; i < dst.size(); ++i) {
                const bool image0 = i < dd.strides.nStride;
                ASSERT_EQ(dstAlone[i], image0 ? dst[i] : kUntouched) << "empty region of image 1, slot " << i;
            }
        }
    }
}

}  // namespace
