// Snow reference: a lightness rule in the HLS colour model, in single
// precision. The lightness is lifted by the dark-mode curve (dark mode 1) and,
// at or below the snow point, multiplied by the brightness coefficient unless
// the pixel lies in the protected blue band; hue and saturation are kept. A
// hue below 0 (red the largest channel, blue above green) is moved into
// [5/6, 1) before the back conversion, so colours above the snow point come
// back as they were. One-channel images apply the lightness rule to the grey
// value.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

namespace snow_detail {

const float kOneOver255 = 1.0f / 255.0f;
const float kHueLower = 0.514f;
const float kHueUpper = 0.63f;
const float kSatThreshold = 0.196f;
const float kLightThreshold = 0.196f;
const float kUpperThreshold = 100.0f / 255.0f;
const float kBrightnessFactor = 2.5f;
const float kOneThird = 0.333333343f;
const float kTwoThirds = 0.666666687f;

inline float load_norm(double v, DType dt) {
    switch (dt) {
    case DType::U8: return static_cast<float>(v) * kOneOver255;
    case DType::I8: return static_cast<float>(v + 128.0) * kOneOver255;
    default: return static_cast<float>(v);
    }
}

inline double store_denorm(float x, DType dt) {
    switch (dt) {
    case DType::U8: return clampd(std::nearbyint(static_cast<double>(x) * 255.0), 0.0, 255.0);
    case DType::I8: return clampd(static_cast<double>(std::fmaf(x, 255.0f, -128.0f)), -128.0, 127.0);
    default: return clampd(static_cast<double>(x), 0.0, 1.0);
    }
}

// The snow point of a threshold: threshold / 2 + 1/3, one fused step.
inline float snow_point(double snowThreshold) {
    return std::fmaf(static_cast<float>(snowThreshold), 0.5f, kOneThird);
}

inline float dark_mode_curve(float l, int darkMode) {
    if (darkMode == 1 && l >= 0.0f && l <= kUpperThreshold) {
        const float q = l / kUpperThreshold;
        const float factor = std::fmaf(-1.5f, q, kBrightnessFactor);
        return l * factor;
    }
    return l;
}

// The hue, saturation and lightness of a pixel of unit values. A hue below
// 0 (red the largest channel, blue above green) is moved into [5/6, 1).
struct Hls {
    float hue;
    float sat;
    float l;
};

inline Hls to_hls(float R, float G, float B) {
    const float cmax = std::max(R, std::max(G, B));
    const float cmin = std::min(R, std::min(G, B));
    const float delta = cmax - cmin;
    const float s = cmax + cmin;
    Hls h{0.0f, 0.0f, s * 0.5f};
    if (delta != 0.0f) {
        h.sat = h.l > 0.5f ? delta / (2.0f - s) : delta / s;
        float diff, add;
        if (cmax == R) {
            diff = G - B;
            add = 0.0f;
        } else if (cmax == G) {
            diff = B - R;
            add = 2.0f;
        } else {
            diff = R - G;
            add = 4.0f;
        }
        h.hue = (diff / delta + add) / 6.0f;
        if (h.hue < 0.0f) h.hue += 1.0f;
    }
    return h;
}

inline void snow_rgb(float& R, float& G, float& B, float brightnessCoefficient, float snowCoefficient,
                     int darkMode) {
    const Hls hls = to_hls(R, G, B);
    const float hue = hls.hue, sat = hls.sat;
    float l = dark_mode_curve(hls.l, darkMode);
    if (l <= snowCoefficient) {
        const bool band = kHueLower <= hue && hue <= kHueUpper && sat >= kSatThreshold && l >= kLightThreshold;
        if (!band) l = brightnessCoefficient * l;
    }
    float hc[3];
    if (hue < kOneThird) {
        hc[0] = (kOneThird - hue) * 6.0f;
        hc[1] = hue * 6.0f;
        hc[2] = 0.0f;
    } else if (hue < kTwoThirds) {
        hc[0] = 0.0f;
        hc[1] = (kTwoThirds - hue) * 6.0f;
        hc[2] = (hue - kOneThird) * 6.0f;
    } else {
        hc[0] = (hue - kTwoThirds) * 6.0f;
        hc[1] = 0.0f;
        hc[2] = (1.0f - hue) * 6.0f;
    }
    const float sat2 = sat + sat, satInv = 1.0f - sat;
    float out[3];
    for (int c = 0; c < 3; ++c) {
        const float w = std::fmaf(sat2, std::min(hc[c], 1.0f), satInv);
        if (l < 0.5f) {
            out[c] = w * l;
        } else {
            const float lum2m1 = std::fmaf(l, 2.0f, -1.0f);
            const float lumInv = 1.0f - l;
            out[c] = std::fmaf(lumInv, w, lum2m1);
        }
    }
    R = out[0];
    G = out[1];
    B = out[2];
}

inline void snow_gray(float& pixel, float brightnessCoefficient, float snowCoefficient, int darkMode) {
    pixel = dark_mode_curve(pixel, darkMode);
    if (pixel <= snowCoefficient) pixel = brightnessCoefficient * pixel;
}

}  // namespace snow_detail

template <typename T>
void snow_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt, const VexotROI* roi,
                    VexotRoiType roiType, double brightnessCoefficient, double snowThreshold, int darkMode) {
    using namespace snow_detail;
    const float bc = static_cast<float>(brightnessCoefficient);
    const float snowCoefficient = snow_point(snowThreshold);
    if (sd.c == 3) {
        for_each_roi_pixel(sd, dd, roi, roiType,
                           [&](Vexo32u, Vexo32u, Vexo32u, std::size_t srcPix, std::size_t dstPix) {
                               float rgb[3];
                               for (Vexo32u c = 0; c < 3; ++c)
                                   rgb[c] = load_norm(to_double(src[channel_index(sd, srcPix, c)]), dt);
                               snow_rgb(rgb[0], rgb[1], rgb[2], bc, snowCoefficient, darkMode);
                               for (Vexo32u c = 0; c < 3; ++c)
                                   dst[channel_index(dd, dstPix, c)] = from_double<T>(store_denorm(rgb[c], dt));
                           });
        return;
    }
    for_each_roi_io(sd, dd, roi, roiType,
                    [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t srcIdx, std::size_t dstIdx) {
                        float p = load_norm(to_double(src[srcIdx]), dt);
                        snow_gray(p, bc, snowCoefficient, darkMode);
                        dst[dstIdx] = from_double<T>(store_denorm(p, dt));
                    });
}

}  // namespace vexotest
