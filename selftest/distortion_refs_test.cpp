// Tests of the projective warp, lens correction, fisheye, JPEG and phase
// references: their worked examples (map centres, border texels, the fast
// inverse square root, quantisation ties), the sampler's treatment of a
// source point that is not finite, and the distance from rounding ties that
// the fisheye and JPEG further calls keep.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/further_call.hpp"
#include "framework/geometric_driver.hpp"
#include "framework/interpolation.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/color_ycbcr.hpp"
#include "reference/fisheye_ref.hpp"
#include "reference/jpeg_compression_distortion_ref.hpp"
#include "reference/lens_correction_ref.hpp"
#include "reference/phase_ref.hpp"
#include "reference/warp_perspective_ref.hpp"
#include "selftest/support.hpp"

namespace {

using namespace vexotest;
using selftest::xywh;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;
constexpr auto NN = VexotInterpolationType::NEAREST_NEIGHBOR;
constexpr auto BILINEAR = VexotInterpolationType::BILINEAR;

VexotDesc pln1(Vexo32u h, Vexo32u w, DType dt = DType::U8) {
    return make_descriptor(TensorShape{1, 1, h, w}, dt, Layout::PLN1, true);
}

// Source texel value of (x, y) in the PLN1 images below: distinct, in range.
double code(int x, int y) { return (x * 7 + y * 3) % 250; }

template <typename T>
std::vector<T> coded_image(const VexotDesc& d) {
    std::vector<T> v(element_count(d), T(0));
    for (Vexo32u y = 0; y < d.h; ++y)
        for (Vexo32u x = 0; x < d.w; ++x) v[plane_index(d, 0, y, x)] = from_double<T>(code(x, y) - (std::is_signed<T>::value ? 128 : 0));
    return v;
}

TEST(DistortionRefs, SamplerTakesANonFinitePointAsOutside) {
    const VexotDesc d = pln1(2, 2);
    const std::vector<unsigned char> v(element_count(d), 9);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (auto interp : {NN, BILINEAR}) {
        EXPECT_EQ(sample(v.data(), d, 0, nan, 0.0, 0, 0, 2, 2, interp, Border(-5.0)), -5.0);
        EXPECT_EQ(sample(v.data(), d, 0, 0.0, inf, 0, 0, 2, 2, interp, Border(-5.0)), -5.0);
        EXPECT_EQ(sample(v.data(), d, 0, -inf, 0.0, 0, 0, 2, 2, interp, Border(BorderMode::Replicate, 3.0)), 3.0);
        EXPECT_EQ(sample(v.data(), d, 0, 1e300, 0.0, 0, 0, 2, 2, interp, Border(-5.0)), -5.0);
        EXPECT_EQ(sample(v.data(), d, 0, 1.0, 0.0, 0, 0, 2, 2, interp, Border(-5.0)), 9.0);
    }
}

// One PLN1 image warped by m about the region.
std::vector<unsigned char> warp(const VexotDesc& d, const VexotROI& roi, const float (&m)[9],
                                VexotInterpolationType interp) {
    const std::vector<unsigned char> src = coded_image<unsigned char>(d);
    std::vector<unsigned char> dst(element_count(d), 77);
    warp_perspective_reference(src.data(), d, dst.data(), d, DType::U8, &roi, XYWH, m, interp);
    return dst;
}

TEST(DistortionRefs, PerspectiveShiftAndScaleAboutTheRegionCentre) {
    const VexotDesc d = pln1(36, 55);
    const VexotROI part = xywh(13, 9, 27, 18);
    const float shift[9] = {1, 0, 5, 0, 1, -3, 0, 0, 1};
    const std::vector<unsigned char> s = warp(d, part, shift, NN);
    for (int j = 0; j < 18; ++j)
        for (int i = 0; i < 27; ++i) {
            const bool inside = i + 5 < 27 && j - 3 >= 0;
            EXPECT_EQ(s[plane_index(d, 0, j, i)], inside ? code(13 + i + 5, 9 + j - 3) : 0.0) << i << "," << j;
        }
    EXPECT_EQ(s[plane_index(d, 0, 18, 0)], 77);  // below the block: untouched
    // diag(2, 2, 1) on a 55-wide region: cx = 27, column i reads 27 + 2 (i - 27).
    const VexotROI full = xywh(0, 0, 55, 36);
    const float scale[9] = {2, 0, 0, 0, 2, 0, 0, 0, 1};
    const std::vector<unsigned char> z = warp(d, full, scale, NN);
    EXPECT_EQ(z[plane_index(d, 0, 18, 27)], code(27, 18));
    EXPECT_EQ(z[plane_index(d, 0, 18, 30)], code(33, 18));
    EXPECT_EQ(z[plane_index(d, 0, 18, 40)], code(53, 18));
    EXPECT_EQ(z[plane_index(d, 0, 18, 41)], 0);  // maps to column 55: outside
    EXPECT_EQ(z[plane_index(d, 0, 17, 26)], code(25, 16));
    // A third row (0, 0, 2) halves both offsets.
    const float half[9] = {1, 0, 0, 0, 1, 0, 0, 0, 2};
    const std::vector<unsigned char> hlf = warp(d, full, half, NN);
    EXPECT_EQ(hlf[plane_index(d, 0, 18, 31)], code(29, 18));  // 27 + 4 / 2
}

TEST(DistortionRefs, PerspectiveHalfShiftAveragesFourTexels) {
    const VexotDesc d = pln1(36, 48);
    const VexotROI full = xywh(0, 0, 48, 36);
    const float m[9] = {1, 0, 5.5f, 0, 1, -2.5f, 0, 0, 1};
    const std::vector<unsigned char> b = warp(d, full, m, BILINEAR);
    const double sum = code(15, 7) + code(16, 7) + code(15, 8) + code(16, 8);
    EXPECT_EQ(b[plane_index(d, 0, 10, 10)], std::nearbyint(sum / 4));
    const std::vector<unsigned char> nn = warp(d, full, m, NN);
    EXPECT_EQ(nn[plane_index(d, 0, 10, 10)], code(16, 8));
}

TEST(DistortionRefs, LensIdentityAddsNoRegionOrigin) {
    const VexotDesc d = pln1(36, 48, DType::I8);
    const std::vector<signed char> src = coded_image<signed char>(d);
    std::vector<signed char> dst(element_count(d), 5);
    const VexotROI part = xywh(12, 9, 24, 18);
    const float cam[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float k[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    lens_correction_reference(src.data(), dst.data(), d, DType::I8, &part, XYWH, cam, k, BILINEAR);
    for (int j = 0; j < 18; ++j)
        for (int i = 0; i < 24; ++i) {
            const bool inside = i >= 12 && j >= 9;
            EXPECT_EQ(dst[plane_index(d, 0, j, i)], inside ? code(i, j) - 128 : -128) << i << "," << j;
        }
    // Skew, element 3 and the third row are not read.
    const float other[9] = {1, 0.5f, 0, 7, 1, 0, 3, 3, 3};
    std::vector<signed char> dst2(element_count(d), 5);
    lens_correction_reference(src.data(), dst2.data(), d, DType::I8, &part, XYWH, other, k, BILINEAR);
    EXPECT_EQ(dst, dst2);
}

TEST(DistortionRefs, FisheyeRadiusAndMappedPoints) {
    // s = 1 exactly: the approximate radius is above 1, so the pixel is outside.
    EXPECT_EQ(1.0f / fisheye_inverse_sqrt(1.0f), 1.0016957521438599f);
    EXPECT_TRUE(std::isfinite(fisheye_inverse_sqrt(0.0f)));
    double sx = 0, sy = 0;
    fisheye_map(0, 18, 48, 36, 0, 0, sx, sy);
    EXPECT_EQ(sx, kFisheyeOutside);
    fisheye_map(36, 18, 48, 36, 0, 0, sx, sy);
    EXPECT_NEAR(sx, 31.62375, 1e-5);
    EXPECT_EQ(sy, 18.0);
    EXPECT_EQ(1.0f / fisheye_inverse_sqrt(0.25f), 0.5008478760719299f);
    fisheye_map(12, 9, 24, 18, 12, 9, sx, sy);  // the centre of a partial region
    EXPECT_EQ(sx, 24.0);
    EXPECT_EQ(sy, 18.0);

    const VexotDesc d = pln1(36, 48);
    const std::vector<unsigned char> src = coded_image<unsigned char>(d);
    std::vector<unsigned char> dst(element_count(d), 77);
    const VexotROI full = xywh(0, 0, 48, 36);
    fisheye_reference(src.data(), d, dst.data(), d, DType::U8, &full, XYWH);
    EXPECT_EQ(dst[plane_index(d, 0, 18, 36)], code(32, 18));
    EXPECT_EQ(dst[plane_index(d, 0, 18, 24)], code(24, 18));
    EXPECT_EQ(dst[plane_index(d, 0, 0, 0)], 0);
    EXPECT_EQ(dst[plane_index(d, 0, 35, 47)], 0);
}

// A flat single-channel U8 region of `value` after the round trip at `quality`.
std::vector<unsigned char> jpeg_flat(unsigned char value, int quality, Vexo32u w = 16) {
    const VexotDesc d = pln1(8, w);
    std::vector<unsigned char> src(element_count(d), value), dst(element_count(d), 3);
    const VexotROI roi = xywh(0, 0, static_cast<int>(w), 8);
    jpeg_compression_distortion_reference(src.data(), dst.data(), d, DType::U8, &roi, XYWH, quality);
    return dst;
}

TEST(DistortionRefs, JpegFlatBlocksAndTheRoundedNorm) {
    const unsigned char in[] = {128, 200, 201, 129, 127, 1};
    const unsigned char out[] = {128, 200, 202, 130, 126, 0};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(jpeg_flat(in[k], 50)[0], out[k]) << "value " << int(in[k]);
    EXPECT_EQ(jpeg_flat(128, 10)[0], 128);
    // C(0) is the correctly rounded 1/sqrt(2), one unit above 1.0 / sqrt(2.0).
    EXPECT_EQ(jpeg_detail::dct_norm(0), std::sqrt(0.5));
    EXPECT_NE(jpeg_detail::dct_norm(0), 1.0 / std::sqrt(2.0));
}

TEST(DistortionRefs, JpegTablesAndChromaExtent) {
    using namespace jpeg_detail;
    const auto q10 = scaled_table(kLumaTable, 10);
    const double q10Row[8] = {80, 55, 50, 80, 120, 200, 255, 255};
    const auto q90 = scaled_table(kChromaTable, 90);
    const double q90Row[8] = {3, 4, 5, 9, 20, 20, 20, 20};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(q10[i], q10Row[i]);
        EXPECT_EQ(q90[i], q90Row[i]);
    }
    EXPECT_EQ(kLumaTable[8], 12);
    EXPECT_EQ(kLumaTable[56], 72);
    EXPECT_EQ(scaled_table(kLumaTable, 0), scaled_table(kLumaTable, 1));
    EXPECT_EQ(scaled_table(kLumaTable, -5), scaled_table(kLumaTable, 1));
    EXPECT_EQ(scaled_table(kChromaTable, 150), scaled_table(kChromaTable, 100));
    EXPECT_EQ(scaled_table(kChromaTable, 100)[63], 1.0);
    const int dims[] = {36, 48, 55, 18, 27};
    const int ext[] = {24, 24, 32, 16, 16};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(chroma_extent(dims[i]), ext[i]);
}

// The quantisation quotients of a level-shifted block, (f sum) / q with f =
// C(u) C(v) / 4 and every forward term fma(in * cs(x, v), cs(y, u), sum).
std::array<double, 64> direct_quotients(const double* in, const std::array<double, 64>& q) {
    using namespace jpeg_detail;
    const std::array<double, 64>& cs = cos_table();
    std::array<double, 64> quotients{};
    for (int u = 0; u < 8; ++u)
        for (int v = 0; v < 8; ++v) {
            double sum = 0.0;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) sum = std::fma(in[y * 8 + x] * cs[x * 8 + v], cs[y * 8 + u], sum);
            quotients[u * 8 + v] = (0.25 * dct_norm(u) * dct_norm(v) * sum) / q[u * 8 + v];
        }
    return quotients;
}

// The block round trip as the direct two-dimensional sums: the quotients
// above rounded, and every inverse term fma(((C(u) C(v)) coeff) cs(x, v),
// cs(y, u), sum), none left out.
void direct_roundtrip(const double* in, double* out, const std::array<double, 64>& q) {
    using namespace jpeg_detail;
    const std::array<double, 64>& cs = cos_table();
    const std::array<double, 64> quotients = direct_quotients(in, q);
    std::array<double, 64> coeff{};
    for (int k = 0; k < 64; ++k) coeff[k] = q[k] * std::nearbyint(quotients[k]);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            double sum = 0.0;
            for (int u = 0; u < 8; ++u)
                for (int v = 0; v < 8; ++v)
                    sum = std::fma(((dct_norm(u) * dct_norm(v)) * coeff[u * 8 + v]) * cs[x * 8 + v], cs[y * 8 + u], sum);
            out[y * 8 + x] = sum * 0.25;
        }
}

// The reference's block round trip (products formed once, zero coefficients
// left out) gives the direct sums bit for bit: flat, ramp, checker and
// pattern blocks at qualities that zero most or none of the coefficients.
TEST(DistortionRefs, JpegBlockRoundTripEqualsTheDirectSums) {
    using namespace jpeg_detail;
    std::vector<unsigned char> pattern(64 * 9);
    fill_input<unsigned char>(pattern.data(), pattern.size(), DType::U8, 2);
    for (int quality : {1, 10, 50, 90, 100})
        for (const int* base : {kLumaTable, kChromaTable})
            for (int kind = 0; kind < 12; ++kind) {
                std::array<double, 64> in{}, a{}, b{};
                for (int k = 0; k < 64; ++k) {
                    const int y = k / 8, x = k % 8;
                    const double v = kind == 0 ? 128 : kind == 1 ? 8 * x + 3 * y : kind == 2 ? ((x + y) % 2) * 255
                                                                                             : pattern[(kind - 3) * 64 + k];
                    in[k] = v - 128.0;
                }
                const std::array<double, 64> q = scaled_table(base, quality);
                direct_roundtrip(in.data(), a.data(), q);
                block_roundtrip(in.data(), b.data(), q);
                EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof(a)), 0) << "quality " << quality << " block " << kind;
            }
}

TEST(DistortionRefs, JpegWritesOnlyTheBlock) {
    const VexotDesc d = make_descriptor(TensorShape{1, 3, 36, 48}, DType::F32, Layout::PKD3, true);
    std::vector<float> src(element_count(d)), dst(element_count(d), 2.0f);
    fill_input<float>(src.data(), src.size(), DType::F32, 1);
    const VexotROI part = xywh(12, 9, 24, 18);
    jpeg_compression_distortion_reference(src.data(), dst.data(), d, DType::F32, &part, XYWH, 50);
    for (Vexo32u c = 0; c < 3; ++c)
        for (Vexo32u y = 0; y < 36; ++y)
            for (Vexo32u x = 0; x < 56; ++x) {
                const float v = dst[plane_index(d, plane_base(d, 0, c), y, x)];
                if (y < 18 && x < 24) EXPECT_TRUE(v >= 0.0f && v <= 1.0f);
                else EXPECT_EQ(v, 2.0f);
            }
}

// ---- the further calls keep their exact decisions off ties ----

// How near a further call's fisheye block comes to a tie: the least distance
// of a source point from a half texel on either axis (nearest neighbour
// rounds halves up, and the texel past the region's end is black), and of
// the approximate radius from 1 (points above 1 are outside).
struct FisheyeMargins {
    double halfTexel = 0.5;
    double rim = 1.0;
};

FisheyeMargins fisheye_margins(const VexotROI& roi) {
    FisheyeMargins m;
    const RoiBounds b = roi_bounds(roi, XYWH);
    for (Vexo32u j = 0; j < b.h; ++j)
        for (Vexo32u i = 0; i < b.w; ++i) {
            const float nx = static_cast<float>((2.0 * i) / b.w - 1.0);
            const float ny = static_cast<float>((2.0 * j) / b.h - 1.0);
            const float radius = 1.0f / fisheye_inverse_sqrt(std::fmaf(nx, nx, ny * ny));
            m.rim = std::min(m.rim, std::fabs(static_cast<double>(radius) - 1.0));
            double sx = 0, sy = 0;
            fisheye_map(i, j, b.w, b.h, b.x0, b.y0, sx, sy);
            if (sx == kFisheyeOutside) continue;
            for (const double v : {sx, sy}) m.halfTexel = std::min(m.halfTexel, std::fabs(v - std::floor(v) - 0.5));
        }
    return m;
}

// The regions of the fisheye further calls on the suite's 48- and 55-column
// images (the odd images' of varied_roi, and every image's of left_edge_roi)
// and on the image taller than wide (both region modes): every source point
// at least 1e-3 of a texel from a half texel and every radius at least 1e-3
// from 1, far beyond the few units in the last place by which a library's
// single-precision cosine, sine or arc tangent may differ. The case's own
// partial region of a 55-column image, {13, 9, 27, 18}, comes within 2e-5 of
// a half texel, and so would the same size at the left edge.
TEST(DistortionRefs, FisheyeFurtherRegionsKeepOffTies) {
    for (const TestConfig& cfg : fisheye_configs()) {
        const VexotDesc tall = make_src_descriptor(on_tall_image(cfg), true);
        for (const VexotROI& r : make_roi(tall, cfg.roi)) {
            const FisheyeMargins m = fisheye_margins(r);
            EXPECT_GE(m.halfTexel, 1e-3) << "taller image, " << config_name(cfg);
            EXPECT_GE(m.rim, 1e-3) << "taller image, " << config_name(cfg);
        }
        if (cfg.roi != Roi::Partial) continue;
        const VexotDesc d = make_src_descriptor(cfg, true);
        std::vector<VexotROI> regions = left_edge_roi(d);
        if (cfg.size.n >= 2) regions.push_back(varied_roi(d, Roi::Partial)[1]);
        for (const VexotROI& r : regions) {
            const FisheyeMargins m = fisheye_margins(r);
            EXPECT_GE(m.halfTexel, 1e-3) << config_name(cfg) << ", region at " << r.xywhROI.xy.x << ","
                                         << r.xywhROI.xy.y;
            EXPECT_GE(m.rim, 1e-3) << config_name(cfg) << ", region at " << r.xywhROI.xy.x << ","
                                   << r.xywhROI.xy.y;
        }
    }
    EXPECT_LT(fisheye_margins(xywh(13, 9, 27, 18)).halfTexel, 2e-5);
    EXPECT_LT(fisheye_margins(xywh(0, 9, 27, 18)).halfTexel, 2e-5);
}

// The least distance from a rounding tie of every quantisation quotient of
// image n's region at `quality`, as the reference forms them: the region's
// planes, each quantised plane tiled into blocks, each block's quotients.
template <typename T>
double region_quotient_margin(const std::vector<T>& src, const VexotDesc& d, DType dt, Vexo32u n,
                              const VexotROI& roi, int quality) {
    using namespace jpeg_detail;
    const RoiBounds b = roi_bounds(roi, XYWH);
    const int h = static_cast<int>(b.h), w = static_cast<int>(b.w);
    std::vector<std::vector<double>> planes = region_planes(src.data(), d, dt, n, b);
    double margin = 0.5;
    for (Vexo32u c = 0; c < d.c; ++c) {
        const QuantisedPlane p = quantised_plane(std::move(planes[c]), h, w, d.c, c, quality);
        for_each_plane_block(p.values, p.h, p.w, [&](int, int, const std::array<double, 64>& blk) {
            for (const double quotient : block_quotients(blk.data(), p.q))
                margin = std::min(margin, std::fabs(quotient - std::floor(quotient) - 0.5));
        });
    }
    return margin;
}

// The least quotient margin of the odd images of the JPEG suite's partial
// cases (its configurations, its input pattern) in `regions` at `quality`.
double jpeg_odd_image_margin(std::vector<VexotROI> (*regions)(const VexotDesc&, Roi), int quality) {
    double margin = 0.5;
    std::set<std::array<int, 5>> seen;
    for (const TestConfig& cfg : jpeg_configs()) {
        if (cfg.roi != Roi::Partial) continue;
        const std::array<int, 5> key{static_cast<int>(cfg.dtype), static_cast<int>(cfg.layoutIn),
                                     static_cast<int>(cfg.size.n), static_cast<int>(cfg.size.h),
                                     static_cast<int>(cfg.size.w)};
        if (!seen.insert(key).second) continue;
        const VexotDesc d = jpeg_descriptor(cfg);
        const std::vector<VexotROI> rois = regions(d, cfg.roi);
        dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(cfg.dtype, [&](auto tag) {
            using T = typename decltype(tag)::type;
            std::vector<T> src(element_count(d));
            fill_input<T>(src.data(), src.size(), cfg.dtype, kJpegInputSalt);
            for (Vexo32u i = 1; i < d.n; i += 2)
                margin = std::min(margin, region_quotient_margin(src, d, cfg.dtype, i, rois[i], quality));
        });
    }
    return margin;
}

// The odd images' regions of the JPEG further call: no quotient within 1e-4
// of a tie at any of the suite's qualities, where a library that transforms
// in single precision or in another order (errors of about 1e-5 of a
// quantisation step and far less) rounds as the reference does. varied_roi's
// region would come within 1e-5 at quality 90.
TEST(DistortionRefs, JpegFurtherRegionsKeepQuantisationOffTies) {
    for (int quality : kJpegQualities) EXPECT_GE(jpeg_odd_image_margin(jpeg_varied_roi, quality), 1e-4) << quality;
    EXPECT_LT(jpeg_odd_image_margin(varied_roi, 90), 1e-5);
}

// The least quotient margin at `quality` of every image of every
// configuration of the JPEG suite (its input pattern) in `regions`.
double jpeg_all_image_margin(std::vector<VexotROI> (*regions)(const VexotDesc&, Roi), int quality) {
    double margin = 0.5;
    std::set<std::array<int, 6>> seen;
    for (const TestConfig& cfg : jpeg_configs()) {
        const std::array<int, 6> key{static_cast<int>(cfg.dtype), static_cast<int>(cfg.layoutIn),
                                     static_cast<int>(cfg.size.n), static_cast<int>(cfg.size.h),
                                     static_cast<int>(cfg.size.w), static_cast<int>(cfg.roi)};
        if (!seen.insert(key).second) continue;
        const VexotDesc d = jpeg_descriptor(cfg);
        const std::vector<VexotROI> rois = regions(d, cfg.roi);
        dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(cfg.dtype, [&](auto tag) {
            using T = typename decltype(tag)::type;
            std::vector<T> src(element_count(d));
            fill_input<T>(src.data(), src.size(), cfg.dtype, kJpegInputSalt);
            for (Vexo32u i = 0; i < d.n; ++i)
                margin = std::min(margin, region_quotient_margin(src, d, cfg.dtype, i, rois[i], quality));
        });
    }
    return margin;
}

// The regions of the call at quality 100, where every coefficient is rounded
// to a whole number: no quotient within 1e-4 of a tie, where the cases' own
// regions come within 2e-5.
TEST(DistortionRefs, JpegTopQualityRegionsKeepQuantisationOffTies) {
    EXPECT_GE(jpeg_all_image_margin([](const VexotDesc& d, Roi) { return jpeg_top_quality_roi(d); }, kJpegTopQuality),
              1e-4);
    EXPECT_LT(jpeg_all_image_margin(make_roi, kJpegTopQuality), 2e-5);
}

// The same regions at the quality below the suite's lowest: no quotient
// within 1e-4 of a tie (at qualities 5 and 8 some come within 9e-5).
TEST(DistortionRefs, JpegLowQualityRegionsKeepQuantisationOffTies) {
    EXPECT_GE(jpeg_all_image_margin([](const VexotDesc& d, Roi) { return jpeg_top_quality_roi(d); }, kJpegLowQuality),
              1e-4);
    EXPECT_LT(jpeg_all_image_margin([](const VexotDesc& d, Roi) { return jpeg_top_quality_roi(d); }, 5), 9e-5);
}

// The regions of 16k + 1 rows, every image of every case at quality 50.
TEST(DistortionRefs, JpegOddHeightRegionsKeepQuantisationOffTies) {
    for (const TestConfig& cfg : jpeg_configs())
        for (const VexotROI& r : jpeg_odd_height_roi(jpeg_descriptor(cfg), cfg.roi)) ASSERT_EQ(r.xywhROI.roiHeight % 16, 1);
    EXPECT_GE(jpeg_all_image_margin(jpeg_odd_height_roi, 50), 1e-4);
}

// The table probe, stored in single precision as the suite stores it: its
// intensities within 0..255, every quotient at quality 50 at least 1/1000
// from a tie, and for each entry of either table, one step lower and one
// step higher, some block whose quotient at that entry rounds otherwise
// than at the table's own entry.
TEST(DistortionRefs, JpegTableProbeTellsEveryEntryOneStepOff) {
    using namespace jpeg_detail;
    for (const Vexo32u channels : {1u, 3u}) {
        const VexotDesc d = make_descriptor({1, channels, kProbeRows, kProbeColumns}, DType::F32,
                                            channels == 3 ? Layout::PKD3 : Layout::PLN1, false);
        std::vector<float> src(element_count(d));
        const VexotROI roi = xywh(0, 0, kProbeColumns, kProbeRows);
        for_each_roi_io(d, &roi, XYWH, [&](Vexo32u, Vexo32u c, Vexo32u y, Vexo32u x, std::size_t s, std::size_t) {
            const double v = jpeg_table_probe(channels, c, static_cast<int>(y), static_cast<int>(x));
            ASSERT_GE(v, 0.0);
            ASSERT_LE(v, 255.0);
            src[s] = static_cast<float>(from_unit(v / 255.0, DType::F32));
        });
        EXPECT_GE(region_quotient_margin(src, d, DType::F32, 0, roi, 50), 1e-3) << channels << " channels";
        const RoiBounds b = roi_bounds(roi, XYWH);
        std::vector<std::vector<double>> planes = region_planes(src.data(), d, DType::F32, 0, b);
        for (Vexo32u c = 0; c < channels; ++c) {
            const QuantisedPlane p =
                quantised_plane(std::move(planes[c]), kProbeRows, kProbeColumns, channels, c, 50);
            for (int e = 0; e < 64; ++e)
                for (const double step : {-1.0, 1.0}) {
                    std::array<double, 64> off = p.q;
                    off[e] += step;
                    bool told = false;
                    for_each_plane_block(p.values, p.h, p.w, [&](int, int, const std::array<double, 64>& blk) {
                        told = told || std::nearbyint(block_quotients(blk.data(), p.q)[e]) * p.q[e] !=
                                           std::nearbyint(block_quotients(blk.data(), off)[e]) * off[e];
                    });
                    // Cb holds the blocks below, Cr those above: each tells one side.
                    if (channels == 3 && c == 1 && step > 0) continue;
                    if (channels == 3 && c == 2 && step < 0) continue;
                    EXPECT_TRUE(told) << channels << " channels, plane " << c << ", entry " << e << " "
                                      << p.q[e] << (step < 0 ? " - 1" : " + 1");
                }
        }
    }
}

TEST(DistortionRefs, PhaseScalar) {
    EXPECT_EQ(phase_scalar(11, 112, DType::U8), 16);
    EXPECT_EQ(phase_scalar(-117, -16, DType::I8), -112);
    EXPECT_NEAR(phase_scalar(11.0 / 255, 112.0 / 255, DType::F32), 0.0623, 1e-4);
    EXPECT_EQ(phase_scalar(9, 9, DType::U8), 128);  // 127.5, ties to even
    EXPECT_EQ(phase_scalar(9, 9, DType::I8), 0);
    EXPECT_EQ(phase_scalar(0.3, 0.3, DType::F16), 0.5);
    EXPECT_EQ(phase_scalar(0, 0, DType::U8), 0);
    EXPECT_EQ(phase_scalar(-128, -128, DType::I8), -128);
    EXPECT_EQ(phase_scalar(5, 0, DType::U8), 255);
    EXPECT_EQ(phase_scalar(-127, -128, DType::I8), 127);
    EXPECT_EQ(phase_scalar(0.2, 0, DType::F32), 1);
}

}  // namespace
