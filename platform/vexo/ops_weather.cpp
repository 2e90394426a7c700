// Weather effects: fog, rain, snow and spatter.

#include "ops_mixing_noise_weather.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace vexo_impl;

// Together with the mist of at most 0.5 added per row in vexot_fog, this cap keeps the density at
// or below 1.
constexpr float kMaxFogIntensity = 0.5f;
// Upper limit in pixels for both the width and the height of a streak.
constexpr Vexo32u kMaxRainStreak = 64;
// In degrees, either side of vertical. The limit keeps the tangent in vexot_rain at about 1.73 or
// less, far from its pole at 90.
constexpr float kMaxRainSlant = 60.0f;
constexpr double kRainDropUnit = 200.0 / 255.0;  // the drops' light grey

// ---- snow, in single precision ----

constexpr float kSnowOneOver255 = 1.0f / 255.0f;
// Hue is a fraction of a full turn, so this band runs from about 185 to 227 degrees. Pixels inside
// it that also reach the two minimums below are not brightened.
constexpr float kSnowHueLow = 0.514f, kSnowHueHigh = 0.63f;
constexpr float kSnowSatMin = 0.196f, kSnowLightMin = 0.196f;
constexpr float kSnowDarkEnd = 100.0f / 255.0f;
constexpr float kSnowDarkGain = 2.5f;
constexpr float kThird = 1.0f / 3.0f, kTwoThirds = 2.0f / 3.0f;

struct SnowParams {
    float gain;    // brightness coefficient
    // Always compared after the dark curve has been applied, not with the pixel's original
    // lightness.
    float point;   // lightness at or below which snow brightens
    bool dark;     // dark-mode curve on
};

// The factor falls from 2.5 at black to 1 at kSnowDarkEnd, so the curve joins the unchanged range
// without a step; the slope -1.5 and the gain must keep summing to 1. A lightness of 50/255 has q
// = 0.5 and factor 1.75, giving 87.5/255.
float snow_dark_curve(float l, bool dark) {
    if (!dark || l < 0.0f || l > kSnowDarkEnd) return l;
    const float q = l / kSnowDarkEnd;
    return l * std::fmaf(-1.5f, q, kSnowDarkGain);
}

// Maps U8 0..255 and I8 -128..127 onto 0..1. Other types pass through unclamped.
float snow_unit(double v, VexotDataType t) {
    if (t == VexotDataType::U8) return static_cast<float>(v) * kSnowOneOver255;
    if (t == VexotDataType::I8) return static_cast<float>(v + 128.0) * kSnowOneOver255;
    return static_cast<float>(v);
}

// Takes unit-scale values back to the stored type. Clamping happens here because brightening can
// push a value above 1.
void snow_store(void* base, VexotDataType t, size_t index, float x) {
    if (t == VexotDataType::U8) {
        store_round_sat(base, t, index, std::min(255.0, std::max(0.0, std::nearbyint(double(x) * 255.0))));
    } else if (t == VexotDataType::I8) {
        // One rounding in the fused step; the store then cuts toward zero.
        store_raw(base, t, index, std::min(127.0, std::max(-128.0, double(std::fmaf(x, 255.0f, -128.0f)))));
    } else {
        store_raw(base, t, index, clamp_unit(x));
    }
}

// Converts to hue, saturation and lightness, changes only the lightness, and converts back in
// place.
void snow_pixel(float rgb[3], const SnowParams& p) {
    const float R = rgb[0], G = rgb[1], B = rgb[2];
    const float hi = std::max(R, std::max(G, B)), lo = std::min(R, std::min(G, B));
    const float delta = hi - lo, sum = hi + lo;
    float l = sum * 0.5f;
    float hue = 0.0f, sat = 0.0f;
    // A grey pixel has no hue and would divide by zero below, so it keeps hue and saturation 0.
    // For channels within 0..1, a nonzero delta also means that neither saturation divisor is
    // zero.
    if (delta != 0.0f) {
        sat = l > 0.5f ? delta / (2.0f - sum) : delta / sum;
        float diff, sector;
        // The sector places the hue in the third of the circle that belongs to the largest
        // channel. For (0, 0.5, 1) blue is largest: (-0.5 / 1 + 4) / 6 = 0.583, which lies in the
        // protected band.
        if (hi == R) { diff = G - B; sector = 0.0f; }
        else if (hi == G) { diff = B - R; sector = 2.0f; }
        else { diff = R - G; sector = 4.0f; }
        hue = (diff / delta + sector) / 6.0f;
        if (hue < 0.0f) hue += 1.0f;  // red with more blue than green: the top of the circle
    }
    // Applied before the two tests below, so both see the raised lightness. The saturation stays
    // the one computed from the original pixel.
    l = snow_dark_curve(l, p.dark);
    const bool protectedBlue = hue >= kSnowHueLow && hue <= kSnowHueHigh && sat >= kSnowSatMin &&
                               l >= kSnowLightMin;
    // The result may exceed 1 and is left that way until snow_store. With a point of 0.433 and a
    // gain of 2, a lightness of 0.4 becomes 0.8 while 0.45 stays as it is.
    if (l <= p.point && !protectedBlue) l = p.gain * l;
    // Share of each channel at this hue, capped at 1 in the loop below. Hue 0.583 gives 0, 0.5 and
    // 1.5, the last cut to 1.
    float wgt[3];
    if (hue < kThird) {
        wgt[0] = (kThird - hue) * 6.0f; wgt[1] = hue * 6.0f; wgt[2] = 0.0f;
    } else if (hue < kTwoThirds) {
        wgt[0] = 0.0f; wgt[1] = (kTwoThirds - hue) * 6.0f; wgt[2] = (hue - kThird) * 6.0f;
    } else {
        wgt[0] = (hue - kTwoThirds) * 6.0f; wgt[1] = 0.0f; wgt[2] = (1.0f - hue) * 6.0f;
    }
    const float sat2 = sat + sat, satInv = 1.0f - sat;
    // w runs from 1 - sat to 1 + sat. With sat = 1 and l = 0.5, the shares 0, 0.5, 1 give back the
    // pixel (0, 0.5, 1). With sat = 0, w is 1 and both formulas reduce to l, so grey stays grey.
    for (int c = 0; c < 3; ++c) {
        const float w = std::fmaf(sat2, std::min(wgt[c], 1.0f), satInv);
        rgb[c] = l < 0.5f ? w * l : std::fmaf(1.0f - l, w, std::fmaf(l, 2.0f, -1.0f));
    }
}

// ---- spatter ----

// Strength of the spatter pattern of image n at absolute pixel (x, y): drops
// of 2 x 2 pixels on about a third of the cells.
double spatter_strength(size_t n, long long y, long long x) {
    // A fresh generator keyed by image and cell makes the answer independent of visiting order,
    // and the same for each channel. Pixels (4, 6) and (5, 7) both fall in cell (2, 3) and so
    // share one draw.
    Rng rng(0x5EA77E4u, n, 0, static_cast<std::uint64_t>(y / 2), static_cast<std::uint64_t>(x / 2));
    return rng.uniform() <= 0.3 ? 0.75 : 0.0;
}

// The colour's value for channel c in stored units.
double spatter_colour(const VexotRGB& col, size_t channels, size_t c, VexotDataType t) {
    // A single-channel image gets the mean of the three components. Otherwise channels 0 and 1
    // take R and G, and any later one takes B. A component of 200 ends as 200 in U8, 72 in I8 and
    // about 0.784 in float.
    const double unit = channels == 1 ? (double(col.R) + col.G + col.B) / 3.0 / 255.0
                                      : (c == 0 ? col.R : (c == 1 ? col.G : col.B)) / 255.0;
    if (t == VexotDataType::U8) return std::nearbyint(unit * 255.0);
    if (t == VexotDataType::I8) return std::nearbyint(unit * 255.0) - 128.0;
    return unit;
}

}  // namespace

VexoStatus vexot_fog(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                     VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                     Vexo32f* intensityFactor, Vexo32f* greyFactor,
                     VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                     vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    const void* srcs[1] = {srcPtr};
    VexoStatus s = check_effect(handle, backend, srcs, 1, srcDescPtr, dstPtr, dstDescPtr,
                                roiTensorPtrSrc, roiType, &h, uses);
    if (s == VEXO_SUCCESS) s = check_float_params(*h, intensityFactor, srcDescPtr->n, 0.0f, kMaxFogIntensity, uses);
    if (s == VEXO_SUCCESS) s = check_float_params(*h, greyFactor, srcDescPtr->n, 0.0f, 1.0f, uses);
    if (s != VEXO_SUCCESS) return s;
    const VexotDesc sd = *srcDescPtr, dd = *dstDescPtr;
    return submit(*h, uses, [=] {
        const unsigned char* in = image_base(srcPtr, sd);
        unsigned char* out = image_base(dstPtr, dd);
        const VexotDataType t = sd.dataType;
        for_each_region("vexot_fog", roiTensorPtrSrc, roiType, sd, dd, [&](size_t n, const Rect& r) {
            const double intensity = intensityFactor[n], grey = greyFactor[n];
            // Holds one pixel, because the mean needs all channels before the first output can be
            // computed. It is allocated once per region and reused.
            std::vector<double> px(sd.c);
            for (long long j = 0; j < r.h; ++j) {
                // Mist is thickest at the region's top row and gone at the bottom: five rows get
                // 0.5, 0.375, 0.25, 0.125 and 0. A single row would divide by zero, so it gets 0.5
                // directly.
                const double mist = r.h > 1 ? 0.5 * (1.0 - double(j) / double(r.h - 1)) : 0.5;
                // The intensity is re-read from the caller's array when the work runs, so the sum
                // is capped here as well.
                const double density = std::min(1.0, intensity + mist);
                for (long long i = 0; i < r.w; ++i) {
                    double mean = 0.0;
                    for (size_t c = 0; c < sd.c; ++c) {
                        px[c] = unit_of(load(in, t, img_index(sd, n, c, r.y + j, r.x + i)), t);
                        mean += px[c];
                    }
                    mean /= double(sd.c);
                    for (size_t c = 0; c < sd.c; ++c) {
                        // First fades the colour towards the pixel's own mean, then the result
                        // towards white. With y = 0.4 and density 0.7 the output is 0.4 + 0.7 *
                        // 0.6 = 0.82.
                        const double y = (1.0 - grey) * px[c] + grey * mean;
                        store_unit(out, t, img_index(dd, n, c, j, i), y + density * (1.0 - y));
                    }
                }
            }
        });
    });
}

VexoStatus vexot_rain(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                      VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                      Vexo32f rainPercentage, Vexo32u rainWidth, Vexo32u rainHeight,
                      Vexo32f slantAngle, Vexo32f* alpha,
                      VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                      vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    const void* srcs[1] = {srcPtr};
    VexoStatus s = check_effect(handle, backend, srcs, 1, srcDescPtr, dstPtr, dstDescPtr,
                                roiTensorPtrSrc, roiType, &h, uses);
    if (s == VEXO_SUCCESS) s = check_float_params(*h, alpha, srcDescPtr->n, 0.0f, 1.0f, uses);
    if (s != VEXO_SUCCESS) return s;
    // These are single values for the whole batch and are captured by copy, so this one test is
    // enough. A width or height of 0 would be a division by zero in the cell computation.
    if (!finite_in(rainPercentage, 0.0f, 100.0f) || rainWidth < 1 || rainWidth > kMaxRainStreak ||
        rainHeight < 1 || rainHeight > kMaxRainStreak || !finite_in(slantAngle, -kMaxRainSlant, kMaxRainSlant))
        return VEXO_ERROR_INVALID_ARGUMENTS;
    const VexotDesc sd = *srcDescPtr, dd = *dstDescPtr;
    // Columns of sideways shift per row, computed once for all images: at 45 degrees it is 1, so
    // row 10 is shifted by 10 pixels.
    const double shear = std::tan(double(slantAngle) * 3.141592653589793 / 180.0);
    return submit(*h, uses, [=] {
        const unsigned char* in = image_base(srcPtr, sd);
        unsigned char* out = image_base(dstPtr, dd);
        const VexotDataType t = sd.dataType;
        const float base = t == VexotDataType::I8 ? -127.0f : 0.0f;
        // The same grey level, 200 of 255, in each type's stored scale; I8 is offset by 128.
        const double drop = t == VexotDataType::U8 ? 200.0 : (t == VexotDataType::I8 ? 72.0 : kRainDropUnit);
        for_each_region("vexot_rain", roiTensorPtrSrc, roiType, sd, dd, [&](size_t n, const Rect& r) {
            const float a = alpha[n];
            for (long long j = 0; j < r.h; ++j)
                for (long long i = 0; i < r.w; ++i) {
                    bool isDrop = false;
                    // Needed for exactly 0 percent, where a draw of 0 would still pass the <=
                    // test.
                    if (rainPercentage > 0.0f) {
                        // Undoes the slant, so that a slanted streak becomes an upright cell that
                        // can be found by division.
                        const long long sx = i - std::llround(double(j) * shear);
                        // Rounds down for negative sx too. With width 4, -1 and -4 give cell -1
                        // and -5 gives -2. Plain division would send -1 to cell 0 and make that
                        // cell wider than the rest.
                        const long long cx = sx >= 0 ? sx / rainWidth : -((-sx + rainWidth - 1) / rainWidth);
                        // Keyed by image and cell, so each pixel of a streak reaches the same
                        // decision without any stored drop list. Cells are counted from the
                        // region's corner, unlike the spatter pattern, which uses absolute pixels.
                        Rng rng(0x4A1Au, n, static_cast<std::uint64_t>(cx), static_cast<std::uint64_t>(j / rainHeight), 0);
                        isDrop = rng.uniform() * 100.0 <= rainPercentage;
                    }
                    for (size_t c = 0; c < sd.c; ++c) {
                        const double v = isDrop ? drop : load(in, t, img_index(sd, n, c, r.y + j, r.x + i));
                        // Computes v + a * (base - v), for drops and background alike: alpha 0
                        // keeps v and alpha 1 gives base. A U8 drop of 200 with alpha 0.25 becomes
                        // 150.
                        float o = std::fmaf(static_cast<float>(base - v), a, static_cast<float>(v));
                        if (t == VexotDataType::U8) o = std::min(255.0f, std::max(0.0f, std::nearbyint(o)));
                        else if (t == VexotDataType::I8) o = std::min(127.0f, std::max(-128.0f, std::nearbyint(o)));
                        else o = std::min(1.0f, std::max(0.0f, o));
                        store_raw(out, t, img_index(dd, n, c, j, i), o);
                    }
                }
        });
    });
}

VexoStatus vexot_snow(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                      VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                      Vexo32f* brightnessCoefficient, Vexo32f* snowThreshold,
                      Vexo32s* darkMode,
                      VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                      vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    const void* srcs[1] = {srcPtr};
    VexoStatus s = check_effect(handle, backend, srcs, 1, srcDescPtr, dstPtr, dstDescPtr,
                                roiTensorPtrSrc, roiType, &h, uses);
    // The work has one path for a single channel and one for exactly three, so other counts are
    // refused before it is submitted.
    if (s == VEXO_SUCCESS && srcDescPtr->c != 1 && srcDescPtr->c != 3) s = VEXO_ERROR_INVALID_CHANNELS;
    if (s == VEXO_SUCCESS) s = check_float_params(*h, brightnessCoefficient, srcDescPtr->n, 0.0f, HUGE_VALF, uses);
    if (s == VEXO_SUCCESS) s = check_float_params(*h, snowThreshold, srcDescPtr->n, 0.0f, 1.0f, uses);
    // Only the array is checked, not its values; any value other than 1 leaves the dark curve off.
    if (s == VEXO_SUCCESS) s = check_array(*h, darkMode, srcDescPtr->n, uses);
    if (s != VEXO_SUCCESS) return s;
    const VexotDesc sd = *srcDescPtr, dd = *dstDescPtr;
    return submit(*h, uses, [=] {
        const unsigned char* in = image_base(srcPtr, sd);
        unsigned char* out = image_base(dstPtr, dd);
        const VexotDataType t = sd.dataType;
        for_each_region("vexot_snow", roiTensorPtrSrc, roiType, sd, dd, [&](size_t n, const Rect& r) {
            // Maps a threshold of 0..1 to a brightening point between 1/3 and 5/6; a threshold of
            // 0.2 gives 0.433.
            const SnowParams p{brightnessCoefficient[n], std::fmaf(snowThreshold[n], 0.5f, kThird),
                               darkMode[n] == 1};
            for (long long j = 0; j < r.h; ++j)
                for (long long i = 0; i < r.w; ++i) {
                    // A grey value is its own lightness and has no hue, so the blue protection
                    // does not apply here.
                    if (sd.c == 1) {
                        float g = snow_dark_curve(snow_unit(load(in, t, img_index(sd, n, 0, r.y + j, r.x + i)), t), p.dark);
                        if (g <= p.point) g = p.gain * g;
                        snow_store(out, t, img_index(dd, n, 0, j, i), g);
                        continue;
                    }
                    float rgb[3];
                    // All three channels are read before any is written, as each output depends on
                    // all of them.
                    for (size_t c = 0; c < 3; ++c) rgb[c] = snow_unit(load(in, t, img_index(sd, n, c, r.y + j, r.x + i)), t);
                    snow_pixel(rgb, p);
                    for (size_t c = 0; c < 3; ++c) snow_store(out, t, img_index(dd, n, c, j, i), rgb[c]);
                }
        });
    });
}

VexoStatus vexot_spatter(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                         VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                         VexotRGB spatterColor,
                         VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                         vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    const void* srcs[1] = {srcPtr};
    VexoStatus s = check_effect(handle, backend, srcs, 1, srcDescPtr, dstPtr, dstDescPtr,
                                roiTensorPtrSrc, roiType, &h, uses);
    if (s != VEXO_SUCCESS) return s;
    const VexotDesc sd = *srcDescPtr, dd = *dstDescPtr;
    return submit(*h, uses, [=] {
        const unsigned char* in = image_base(srcPtr, sd);
        unsigned char* out = image_base(dstPtr, dd);
        const VexotDataType t = sd.dataType;
        for_each_effect_element("vexot_spatter", roiTensorPtrSrc, roiType, sd, dd, [&](size_t n, const Rect& r) {
            return [&, n](size_t c, long long j, long long i, size_t si, size_t di) {
                const double colour = spatter_colour(spatterColor, sd.c, c, t);
                const double v = load(in, t, si);
                // Moves the value three quarters of the way to the colour on a drop and leaves it
                // unchanged elsewhere: 100 with colour 200 becomes 175. Adding r.x and r.y ties
                // the pattern to the image, so moving the region does not move the drops.
                const double o = v + spatter_strength(n, r.y + j, r.x + i) * (colour - v);
                // Float results are limited to 0..1 here, while integer types go to the store as
                // computed.
                store_round_sat(out, t, di, is_float_type(t) ? clamp_unit(o) : o);
            };
        });
    });
}
