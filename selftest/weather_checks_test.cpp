// The weather suites' further calls: the snow suite's second parameter set
// keeps every pixel of its inputs clear of the decisions of the snow rule
// (the snow point, the protected blue band), its grey brightens with the
// second set and not with the first, and its pixels between blue and magenta
// and between green and cyan lie clear of every decision and every rounding
// tie with either set (and with the second threshold at the first
// brightness, the call a library that refuses the second brightness gets),
// and so do its pixels at the ends of the protected band, on the side of
// each end they are meant to lie.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>
#include <half.hpp>
#include <vexo.h>

#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/effects_driver.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/snow_ref.hpp"
#include "selftest/support.hpp"

namespace {

using namespace vexotest;

// A lightness or hue a computation in another precision (single for double,
// a division for the product with 1/255) moves by some units of 1e-7; the
// margins below are thousands of times that.
constexpr float kSnowMargin = 0.0005f;

// How far a stored snow result lies, in 8-bit levels, from where its store
// changes: U8 rounds to nearest (a half), I8 cuts the fused step toward zero
// (an integer). The floats have no such step within the tolerance.
constexpr double kSnowTieMargin = 0.1;

// Every result channel of a snow pixel (unit values) clear of a rounding
// tie of its store, where the store can tip: inside the range of U8 and I8.
void expect_clear_of_store_ties(const float out[3], DType dt) {
    for (int c = 0; c < 3; ++c) {
        if (dt == DType::U8) {
            const double y = static_cast<double>(out[c]) * 255.0;
            if (y > 0.0 && y < 255.0) {
                EXPECT_GE(std::fabs(y - std::floor(y) - 0.5), kSnowTieMargin) << "channel " << c;
            }
        } else if (dt == DType::I8) {
            const double y = std::fmaf(out[c], 255.0f, -128.0f);
            if (y > -128.0 && y < 127.0) {
                EXPECT_GE(std::fabs(y - std::nearbyint(y)), kSnowTieMargin) << "channel " << c;
            }
        }
    }
}

// The unit values of a pixel of the second input as element type dt stores
// it.
template <typename T>
void stored_unit_pixel(const SnowRgb& p, DType dt, float rgb[3]) {
    const double unit[3] = {p.r, p.g, p.b};
    for (int c = 0; c < 3; ++c) rgb[c] = snow_detail::load_norm(to_double(from_double<T>(from_unit(unit[c], dt))), dt);
}

// The unit values of the snow suite's inputs: the 256 levels of the fill
// pattern and the second input's grey.
template <typename T>
std::vector<float> snow_input_levels(DType dt) {
    std::vector<T> fill(256);
    fill_input<T>(fill.data(), fill.size(), dt, 0);
    fill.push_back(from_double<T>(from_unit(kSnowSecondGrey, dt)));
    std::vector<float> levels;
    for (const T& v : fill) levels.push_back(snow_detail::load_norm(to_double(v), dt));
    return levels;
}

// Every lightness a pixel of those levels can have, the lightness of a grey
// value and of a one-channel value included, lies clear of the second snow
// point, after the dark-mode curve too.
template <typename T>
void expect_lightness_clear_of_second_point(DType dt) {
    SCOPED_TRACE(dtype_name(dt));
    const float point = snow_detail::snow_point(kSnowSecondThreshold);
    const std::vector<float> levels = snow_input_levels<T>(dt);
    float closest = 1.0f;
    for (float a : levels)
        for (float b : levels)
            for (int darkMode : {0, 1}) {
                const float l = snow_detail::dark_mode_curve((std::max(a, b) + std::min(a, b)) * 0.5f, darkMode);
                closest = std::min(closest, std::fabs(l - point));
            }
    EXPECT_GE(closest, kSnowMargin);
}

TEST(SnowSecondSet, LightnessOfEveryInputLiesClearOfTheSnowPoint) {
    expect_lightness_clear_of_second_point<unsigned char>(DType::U8);
    expect_lightness_clear_of_second_point<half_float::half>(DType::F16);
    expect_lightness_clear_of_second_point<float>(DType::F32);
    expect_lightness_clear_of_second_point<signed char>(DType::I8);
}

// Every three-channel pixel of the suite's inputs (the flat fill of each
// size and layout) that the second snow point takes in has a hue and a
// saturation clear of the protected band's ends.
template <typename T>
void expect_band_decided_clearly(DType dt) {
    SCOPED_TRACE(dtype_name(dt));
    const float point = snow_detail::snow_point(kSnowSecondThreshold);
    float hueMargin = 1.0f, satMargin = 1.0f;
    for (const Size size : {Size{2, 36, 55}, Size{2, 36, 48}, Size{1, 45, 13}})
        for (const Layout layout : {Layout::PKD3, Layout::PLN3}) {
            const VexotDesc d = make_descriptor({size.n, 3, size.h, size.w}, dt, layout, true);
            std::vector<T> src(element_count(d));
            fill_input<T>(src.data(), src.size(), dt, 0);
            const std::vector<VexotROI> rois = make_roi(d, Roi::Full);
            for_each_roi_pixel(d, rois.data(), VexotRoiType::XYWH,
                               [&](Vexo32u, Vexo32u, Vexo32u, std::size_t p, std::size_t) {
                                   float rgb[3];
                                   for (Vexo32u c = 0; c < 3; ++c)
                                       rgb[c] = snow_detail::load_norm(to_double(src[channel_index(d, p, c)]), dt);
                                   const snow_detail::Hls h = snow_detail::to_hls(rgb[0], rgb[1], rgb[2]);
                                   if (h.l > point || h.sat == 0.0f) return;
                                   hueMargin = std::min({hueMargin, std::fabs(h.hue - snow_detail::kHueLower),
                                                         std::fabs(h.hue - snow_detail::kHueUpper)});
                                   satMargin = std::min(satMargin, std::fabs(h.sat - snow_detail::kSatThreshold));
                               });
        }
    EXPECT_GE(hueMargin, kSnowMargin);
    EXPECT_GE(satMargin, kSnowMargin);
}

TEST(SnowSecondSet, ProtectedBandDecidedClearlyForEveryInputPixel) {
    expect_band_decided_clearly<unsigned char>(DType::U8);
    expect_band_decided_clearly<half_float::half>(DType::F16);
    expect_band_decided_clearly<float>(DType::F32);
    expect_band_decided_clearly<signed char>(DType::I8);
}

// The grey's lightness lies between the two snow points, clear of both: the
// reference brightens it with the second set (and with the second threshold
// alone) and keeps it with the first, in either dark mode, as a grey pixel
// and as a one-channel value.
template <typename T>
void expect_grey_between_the_points(DType dt) {
    SCOPED_TRACE(dtype_name(dt));
    const T grey = from_double<T>(from_unit(kSnowSecondGrey, dt));
    const float lightness = snow_detail::load_norm(to_double(grey), dt);
    EXPECT_GE(lightness - snow_detail::snow_point(kSnowFirstThreshold), 0.01f);
    EXPECT_GE(snow_detail::snow_point(kSnowSecondThreshold) - lightness, 0.01f);
    for (const Vexo32u c : {1u, 3u})
        for (const int darkMode : {0, 1}) {
            const VexotDesc d = make_descriptor({1, c, 1, 1}, dt, c == 1 ? Layout::PLN1 : Layout::PKD3, false);
            const std::vector<T> src(c, grey);
            const VexotROI roi = selftest::xywh(0, 0, 1, 1);
            std::vector<T> first(c, grey), second(c, grey), secondThreshold(c, grey);
            snow_reference<T>(src.data(), d, first.data(), d, dt, &roi, VexotRoiType::XYWH, kSnowFirstBrightness,
                              kSnowFirstThreshold, darkMode);
            snow_reference<T>(src.data(), d, second.data(), d, dt, &roi, VexotRoiType::XYWH, kSnowSecondBrightness,
                              kSnowSecondThreshold, darkMode);
            snow_reference<T>(src.data(), d, secondThreshold.data(), d, dt, &roi, VexotRoiType::XYWH,
                              kSnowFirstBrightness, kSnowSecondThreshold, darkMode);
            for (Vexo32u k = 0; k < c; ++k) {
                EXPECT_EQ(to_double(first[k]), to_double(grey)) << c << " channel(s), dark mode " << darkMode;
                EXPECT_GT(to_double(second[k]), to_double(grey)) << c << " channel(s), dark mode " << darkMode;
                EXPECT_GT(to_double(secondThreshold[k]), to_double(grey))
                    << c << " channel(s), dark mode " << darkMode << ", the second threshold alone";
            }
        }
}

TEST(SnowSecondSet, GreyBrightensWithTheSecondSetAlone) {
    expect_grey_between_the_points<unsigned char>(DType::U8);
    expect_grey_between_the_points<half_float::half>(DType::F16);
    expect_grey_between_the_points<float>(DType::F32);
    expect_grey_between_the_points<signed char>(DType::I8);
}

// Calls fn(brightness, snow point, dark mode) for both parameter sets of the
// suite and for the second threshold with the first brightness, each with
// both dark modes, under a trace that names them.
template <typename Fn>
void for_each_snow_setting(Fn fn) {
    const float sets[3][2] = {{kSnowFirstBrightness, kSnowFirstThreshold},
                              {kSnowSecondBrightness, kSnowSecondThreshold},
                              {kSnowFirstBrightness, kSnowSecondThreshold}};
    for (const auto& set : sets)
        for (const int darkMode : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "brightness " << set[0] << ", threshold " << set[1] << ", dark mode "
                                            << darkMode);
            fn(set[0], snow_detail::snow_point(set[1]), darkMode);
        }
}

// Pixels of the second input whose hue lies in one sector of the hue circle,
// as each element type stores them: their channels in the sector's order
// (`order`: the largest, the middle and the smallest channel), their hue
// clear of both ends of the sector (`from`, `to`), their lightness clear of
// the end of the dark-mode curve, of 0.5 (where the saturation changes its
// rule), of the snow point of either set (after the dark-mode curve) and,
// brightened or kept, of 0.5 (where the back conversion changes its rule)
// and below white; every result channel clear of a rounding tie of its store
// (but a kept I8 value, which comes back at its own level, where the cut
// toward zero may give the level below: one level, within the tolerance).
template <typename T, std::size_t N>
void expect_sector_pixels_clear(const SnowRgb (&pixels)[N], const int (&order)[3], float from, float to, DType dt) {
    SCOPED_TRACE(dtype_name(dt));
    for (const SnowRgb& p : pixels) {
        float rgb[3];
        stored_unit_pixel<T>(p, dt, rgb);
        SCOPED_TRACE(testing::Message() << "pixel (" << rgb[0] << ", " << rgb[1] << ", " << rgb[2] << ")");
        EXPECT_GT(rgb[order[0]], rgb[order[1]]);
        EXPECT_GT(rgb[order[1]], rgb[order[2]]);
        const snow_detail::Hls h = snow_detail::to_hls(rgb[0], rgb[1], rgb[2]);
        EXPECT_GE(h.hue - from, kSnowMargin);
        EXPECT_GE(to - h.hue, kSnowMargin);
        EXPECT_GE(std::fabs(h.l - 0.5f), kSnowMargin);
        EXPECT_GE(std::fabs(h.l - snow_detail::kUpperThreshold), kSnowMargin);
        for_each_snow_setting([&](float brightness, float point, int darkMode) {
            const float l = snow_detail::dark_mode_curve(h.l, darkMode);
            EXPECT_GE(std::fabs(l - point), kSnowMargin);
            const float lifted = l <= point ? brightness * l : l;
            EXPECT_GE(std::fabs(lifted - 0.5f), kSnowMargin);
            EXPECT_LE(lifted, 1.0f - kSnowMargin);
            float out[3] = {rgb[0], rgb[1], rgb[2]};
            snow_detail::snow_rgb(out[0], out[1], out[2], brightness, point, darkMode);
            if (!(dt == DType::I8 && lifted == h.l)) expect_clear_of_store_ties(out, dt);
        });
    }
}

// The pixels between blue and magenta: blue the largest channel, red above
// green, the hue between 2/3 and 5/6.
template <typename T>
void expect_blue_magenta_clear(DType dt) {
    expect_sector_pixels_clear<T>(kSnowBlueMagenta, {2, 0, 1}, snow_detail::kTwoThirds, 5.0f / 6.0f, dt);
}

TEST(SnowSecondSet, BlueMagentaPixelsClearOfEveryDecisionAndTie) {
    expect_blue_magenta_clear<unsigned char>(DType::U8);
    expect_blue_magenta_clear<half_float::half>(DType::F16);
    expect_blue_magenta_clear<float>(DType::F32);
    expect_blue_magenta_clear<signed char>(DType::I8);
}

// The pixels between green and cyan: green the largest channel, blue above
// red, the hue between 1/3 and 1/2 (below the protected band).
template <typename T>
void expect_green_cyan_clear(DType dt) {
    expect_sector_pixels_clear<T>(kSnowGreenCyan, {1, 2, 0}, snow_detail::kOneThird, 0.5f, dt);
}

TEST(SnowSecondSet, GreenCyanPixelsClearOfEveryDecisionAndTie) {
    expect_green_cyan_clear<unsigned char>(DType::U8);
    expect_green_cyan_clear<half_float::half>(DType::F16);
    expect_green_cyan_clear<float>(DType::F32);
    expect_green_cyan_clear<signed char>(DType::I8);
}

// The pixels at the ends of the protected band of the second input, as each
// element type stores them: blue the largest channel and red the smallest,
// their hue between cyan and blue (1/2 to 2/3) and clear of both, within
// 0.003 of its end of the band and clear of it, on the side
// kSnowBandEndsProtected gives; their saturation clear above the band's
// least, their lightness clear of 0.5 and of the end of the dark-mode curve.
// With either set and either dark mode, the lightness after the curve lies
// clear above the band's least and below the snow point, so the band alone
// decides; the lightness the rule gives lies clear of 0.5; every result
// channel lies clear of a rounding tie of its store (but a kept I8 value,
// which comes back at its own level, where the cut toward zero may give the
// level below: one level, within the tolerance); and a pixel outside the
// band is brightened by at least ten levels in some channel beyond what it
// would give protected (a brightness of 1), while one inside gives exactly
// that.
template <typename T>
void expect_band_ends_clear(DType dt) {
    SCOPED_TRACE(dtype_name(dt));
    for (std::size_t k = 0; k < std::size(kSnowBandEnds); ++k) {
        float rgb[3];
        stored_unit_pixel<T>(kSnowBandEnds[k], dt, rgb);
        const bool inside = kSnowBandEndsProtected[k];
        SCOPED_TRACE(testing::Message() << "pixel (" << rgb[0] << ", " << rgb[1] << ", " << rgb[2] << "), "
                                        << (inside ? "inside" : "outside") << " the band");
        EXPECT_GT(rgb[2], rgb[1]);
        EXPECT_GT(rgb[1], rgb[0]);
        const snow_detail::Hls h = snow_detail::to_hls(rgb[0], rgb[1], rgb[2]);
        EXPECT_GE(h.hue - 0.5f, kSnowMargin);
        EXPECT_GE(snow_detail::kTwoThirds - h.hue, kSnowMargin);
        const bool lowerEnd = h.hue < 0.5f * (snow_detail::kHueLower + snow_detail::kHueUpper);
        const float end = lowerEnd ? snow_detail::kHueLower : snow_detail::kHueUpper;
        // How far the hue lies inside the band from its nearer end.
        const float depth = lowerEnd ? h.hue - end : end - h.hue;
        EXPECT_GE(inside ? depth : -depth, kSnowMargin);
        EXPECT_LE(std::fabs(depth), 0.003f);
        EXPECT_GE(h.sat - snow_detail::kSatThreshold, 0.01f);
        EXPECT_GE(std::fabs(h.l - 0.5f), kSnowMargin);
        EXPECT_GE(std::fabs(h.l - snow_detail::kUpperThreshold), kSnowMargin);
        for_each_snow_setting([&](float brightness, float point, int darkMode) {
            const float l = snow_detail::dark_mode_curve(h.l, darkMode);
            EXPECT_GE(l - snow_detail::kLightThreshold, 0.01f);
            EXPECT_GE(point - l, 0.01f);
            const float lifted = inside ? l : brightness * l;
            EXPECT_GE(std::fabs(lifted - 0.5f), kSnowMargin);
            float out[3] = {rgb[0], rgb[1], rgb[2]};
            snow_detail::snow_rgb(out[0], out[1], out[2], brightness, point, darkMode);
            float kept[3] = {rgb[0], rgb[1], rgb[2]};
            snow_detail::snow_rgb(kept[0], kept[1], kept[2], 1.0f, point, darkMode);
            if (!(dt == DType::I8 && lifted == h.l)) expect_clear_of_store_ties(out, dt);
            double apart = 0.0;
            for (int c = 0; c < 3; ++c) {
                const double scale = dt == DType::U8 || dt == DType::I8 ? 1.0 : 255.0;
                apart = std::max(apart, std::fabs(snow_detail::store_denorm(out[c], dt) -
                                                  snow_detail::store_denorm(kept[c], dt)) * scale);
            }
            if (inside) {
                EXPECT_EQ(apart, 0.0);
            } else {
                EXPECT_GE(apart, 10.0);
            }
        });
    }
}

TEST(SnowSecondSet, BandEndPixelsLieOnTheirSideClearOfEveryDecisionAndTie) {
    expect_band_ends_clear<unsigned char>(DType::U8);
    expect_band_ends_clear<half_float::half>(DType::F16);
    expect_band_ends_clear<float>(DType::F32);
    expect_band_ends_clear<signed char>(DType::I8);
}

}  // namespace
