// The colour suites whose 8-bit results are compared exactly (colour jitter,
// colour cast in I8), or whose bins decide a result beyond the tolerance
// (histogram equalisation), keep the inputs and values of their further calls
// off the half levels where the rounding follows the last bit of the
// arithmetic: a library that computes in single precision, or in another
// order, would round them another way. Each margin below is pinned over every
// pixel the cases' sources hold (the flat pattern of the suites, and the
// histogram suite's own inputs), as the suites build them, with the values
// the suites take from the reference headers.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <set>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/point_op_driver.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/color_cast_ref.hpp"
#include "reference/color_jitter_ref.hpp"
#include "reference/histogram_equalize_ref.hpp"
#include "selftest/support.hpp"

namespace {

using namespace vexotest;

using Px = std::array<int, 3>;

// A three-channel source of the colour suites' cases: its shape and layout.
struct CaseSource {
    TensorShape shape;
    Layout layout;
};

// Every three-channel source shape and layout of the colour suites' case
// list (point_op_configs), each once.
std::vector<CaseSource> case_sources() {
    std::vector<CaseSource> sources;
    for (const TestConfig& cfg : point_op_configs({DType::U8})) {
        if (cfg.layoutIn == Layout::PLN1) continue;
        const CaseSource k{TensorShape{cfg.size.n, 3, cfg.size.h, cfg.size.w}, cfg.layoutIn};
        const bool known = std::any_of(sources.begin(), sources.end(), [&](const CaseSource& o) {
            return o.layout == k.layout && o.shape.n == k.shape.n && o.shape.h == k.shape.h && o.shape.w == k.shape.w;
        });
        if (!known) sources.push_back(k);
    }
    return sources;
}

// Element (n, c, y, x) of a descriptor.
std::size_t element(const VexotDesc& d, Vexo32u n, Vexo32u c, Vexo32u y, Vexo32u x) {
    return static_cast<std::size_t>(n) * d.strides.nStride + static_cast<std::size_t>(c) * d.strides.cStride +
           static_cast<std::size_t>(y) * d.strides.hStride + static_cast<std::size_t>(x) * d.strides.wStride;
}

// Every pixel of every image of a three-channel U8 source of the shape and
// layout, filled as the colour suites fill it (the flat pattern, salt 0, over
// the whole padded buffer), after shape(n, y, x, v) of each element value.
template <typename Shape>
std::set<Px> source_pixels(const TensorShape& shape, Layout layout, Shape shapeValue) {
    const VexotDesc d = make_descriptor(shape, DType::U8, layout, true);
    std::vector<unsigned char> buf(element_count(d));
    fill_input<unsigned char>(buf.data(), buf.size(), DType::U8, 0);
    std::set<Px> pixels;
    for (Vexo32u n = 0; n < d.n; ++n)
        for (Vexo32u y = 0; y < d.h; ++y)
            for (Vexo32u x = 0; x < d.w; ++x) {
                Px p{};
                for (Vexo32u c = 0; c < 3; ++c) p[c] = shapeValue(d, n, y, x, buf[element(d, n, c, y, x)]);
                pixels.insert(p);
            }
    return pixels;
}

std::set<Px> flat_pixels(const TensorShape& shape, Layout layout) {
    return source_pixels(shape, layout, [](const VexotDesc&, Vexo32u, Vexo32u, Vexo32u, int v) { return v; });
}

// How far x lies from the nearest half level (k + 1/2).
double from_half_level(long double x) {
    return static_cast<double>(std::fabs(x - std::floor(x) - 0.5L));
}

struct JitterValues {
    float brightness;
    float contrast;
    float hue;
    float saturation;
};

// The values of the colour jitter suite's further calls, as the suite takes
// them from its reference header: the second call of each registered set
// that has one (color_jitter_second_call), and the values of odd images in
// the calls whose images differ, for every set (color_jitter_other_images).
// The 8-bit types compare them exactly.
std::vector<JitterValues> jitter_further_values() {
    std::vector<JitterValues> values;
    for (const JitterValues& s : color_jitter_sets<JitterValues>())
        if (const std::optional<JitterValues> more = color_jitter_second_call(s)) values.push_back(*more);
    for (const JitterValues& s : color_jitter_sets<JitterValues>()) values.push_back(color_jitter_other_images(s));
    return values;
}

TEST(ColorExactMargins, JitterFurtherValuesKeepEightBitResultsOffHalfLevels) {
    // On the 0..255 scale every unclamped result of three channels lies at
    // least 0.005 from a half level (single precision errs by about 1e-4
    // there); the smallest is 0.007, the contrast 0.2 and saturation 0.5 call.
    constexpr double kMargin = 0.005;
    for (const JitterValues& v : jitter_further_values()) {
        double m[9], t = 0.0;
        color_jitter_matrix(v.brightness, v.contrast, v.hue, v.saturation, m, t);
        double nearest = 1.0;
        for (const CaseSource& k : case_sources())
            for (const Px& p : flat_pixels(k.shape, k.layout))
                for (int r = 0; r < 3; ++r) {
                    long double x = 255.0L * t;
                    for (int c = 0; c < 3; ++c) x += static_cast<long double>(m[3 * r + c]) * p[c];
                    if (x >= -0.5L && x <= 255.5L) nearest = std::min(nearest, from_half_level(x));
                }
        EXPECT_GE(nearest, kMargin) << "b " << v.brightness << " c " << v.contrast << " h " << v.hue << " s "
                                    << v.saturation;
    }
}

TEST(ColorExactMargins, JitterFurtherValuesKeepOneChannelResultsOffHalfLevels) {
    // One channel takes (1 + contrast) v + 255 brightness for every v. The odd
    // images of the contrast set's calls take its own gain 1.25 there, which
    // puts 1.25 v on a half level for v = 2 mod 4 (the case's own call does
    // the same; the skip list lists every one-channel host case): values with
    // a registered set's own gain are not a further call's own.
    constexpr double kMargin = 0.005;
    const std::vector<JitterValues> sets = color_jitter_sets<JitterValues>();
    for (const JitterValues& v : jitter_further_values()) {
        if (std::any_of(sets.begin(), sets.end(),
                        [&](const JitterValues& s) { return s.contrast != 0.0f && s.contrast == v.contrast; }))
            continue;
        double nearest = 1.0;
        for (int u = 0; u < 256; ++u) {
            const long double x =
                (1.0L + static_cast<long double>(v.contrast)) * u + 255.0L * static_cast<long double>(v.brightness);
            if (x >= -0.5L && x <= 255.5L) nearest = std::min(nearest, from_half_level(x));
        }
        EXPECT_GE(nearest, kMargin) << "b " << v.brightness << " c " << v.contrast;
    }
    // The gain 1.25 with the offset 0.25 meets a half level for every v = 3
    // mod 4 (1.25 v + 63.75): why the brightness set's second call takes 1.2.
    EXPECT_EQ(from_half_level(1.25L * 3 + 63.75L), 0.0);
}

struct CastValues {
    float alpha;
    Vexo8u r;
    Vexo8u g;
    Vexo8u b;
};

TEST(ColorExactMargins, ColorCastFactorsKeepEightBitResultsOffHalfLevels) {
    // alpha (v - k) + k on the 0..255 scale (I8 moved up by 128), I8 compared
    // exactly: the suite's values as it takes them from its reference header,
    // the case's own factor and colour, the further call's factor beyond
    // [0, 1] with the case's colour, and the odd images' factor with theirs.
    // A factor in fifths keeps every result 0.1 from a half level; the least
    // is 0.09999, the float factors' own error.
    std::vector<CastValues> values;
    for (const CastValues& own : color_cast_values<CastValues>()) {
        values.push_back(own);
        values.push_back(color_cast_beyond_range(own));
    }
    values.push_back(color_cast_other_images<CastValues>());
    for (const CastValues& k : values) {
        double nearest = 1.0;
        for (int v = 0; v < 256; ++v)
            for (int c : {int(k.r), int(k.g), int(k.b)}) {
                const long double x = static_cast<long double>(v - c) * k.alpha + c;
                if (x >= -0.5L && x <= 255.5L) nearest = std::min(nearest, from_half_level(x));
            }
        EXPECT_GE(nearest, 0.09) << "alpha " << k.alpha;
    }
    // A factor of 0.3 puts 5 * 0.3 one float step from 1.5.
    EXPECT_LT(from_half_level(5.0L * 0.3f), 1e-6);
}

// How far the luma, cb and cr of a pixel lie from a half level, from the
// weights as decimals (luma in thousandths, chroma in millionths).
std::array<double, 3> ycbcr_from_half_levels(const Px& p) {
    const long long luma = 299LL * p[0] + 587LL * p[1] + 114LL * p[2];
    const long long cb = -168736LL * p[0] - 331264LL * p[1] + 500000LL * p[2];
    const long long cr = 500000LL * p[0] - 418688LL * p[1] - 81312LL * p[2];
    auto off = [](long long v, long long unit) {
        const long long r = ((v % unit) + unit) % unit;
        return static_cast<double>(r > unit / 2 ? r - unit / 2 : unit / 2 - r) / static_cast<double>(unit);
    };
    return {off(luma, 1000), off(cb, 1000000), off(cr, 1000000)};
}

TEST(ColorExactMargins, HistogramEqualizationInputsKeepBinsAndChromaOffHalfLevels) {
    // A luma bin, cb or cr rounded the other way moves a pixel to another
    // bin or its rebuilt channels by up to 2, beyond the tolerance of 1. The
    // three-channel inputs of the suite's calls: the flat pattern (the case's
    // own call and the call whose odd images have other regions), the shaped
    // input as the suite shapes it (histogram_shaped_value: image 0 the
    // pattern squeezed to 0..63, raised by 128 above row h/4 and by 64 left of
    // column w/4; image 1 grey 100) and every value 255, over every source
    // shape and layout of the case list.
    // Every luma, cb and cr lies at least 0.003 from a half level; the least
    // is 0.00336, the cb of the flat planar 1x45x13 source.
    constexpr double kMargin = 0.003;
    std::set<Px> pixels{{255, 255, 255}};
    for (const CaseSource& k : case_sources()) {
        const std::set<Px> flat = flat_pixels(k.shape, k.layout);
        pixels.insert(flat.begin(), flat.end());
        const std::set<Px> shaped = source_pixels(k.shape, k.layout, histogram_shaped_value);
        pixels.insert(shaped.begin(), shaped.end());
    }
    std::array<double, 3> nearest{1.0, 1.0, 1.0};
    for (const Px& p : pixels) {
        const std::array<double, 3> off = ycbcr_from_half_levels(p);
        for (int i = 0; i < 3; ++i) nearest[i] = std::min(nearest[i], off[i]);
    }
    EXPECT_GE(nearest[0], kMargin) << "luma";
    EXPECT_GE(nearest[1], kMargin) << "cb";
    EXPECT_GE(nearest[2], kMargin) << "cr";
}

TEST(ColorExactMargins, HistogramEqualizationKeepsTheTopValue) {
    // A region of 255 alone: one bin holds every count, the map is the
    // identity and 255 stays 255, on one channel and through the luma and
    // chroma of three.
    std::array<long, 256> hist{};
    hist[255] = 12;
    EXPECT_EQ(he_build_lut(hist, 12)[255], 255);
    for (Layout layout : {Layout::PLN1, Layout::PKD3}) {
        const Vexo32u c = layout == Layout::PLN1 ? 1 : 3;
        const VexotDesc d = make_descriptor(TensorShape{1, c, 3, 4}, DType::U8, layout, false);
        const std::vector<unsigned char> src(element_count(d), 255);
        std::vector<unsigned char> dst(element_count(d), 0);
        const VexotROI roi = selftest::xywh(0, 0, 4, 3);
        histogram_equalize_reference<unsigned char>(src.data(), d, dst.data(), d, &roi, VexotRoiType::XYWH);
        EXPECT_EQ(dst, src) << c << " channels";
    }
}

}  // namespace
