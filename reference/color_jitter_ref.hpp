// Colour jitter reference: one 3x3 matrix plus offset on unit-scale pixels.
// The matrix is the hue rotation and saturation scale built on the luma
// weights 0.299, 0.587, 0.114, scaled by 1 + contrast; the offset is the
// brightness. A one-channel source gets fma(1 + contrast, u, brightness).
#pragma once

#include <cmath>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "reference/unit_pixel.hpp"

namespace vexotest {

namespace color_jitter_detail {

// m[3r + c]: output channel r from input channel c, before the contrast gain.
inline void hue_saturation_matrix(double hueDeg, double satFactor, double* m) {
    static const double kLuma[9] = {0.299, 0.587, 0.114, 0.299, 0.587, 0.114, 0.299, 0.587, 0.114};
    static const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    static const double kHueTable[9] = {0.168, 0.33, -0.497, -0.328, 0.035, 0.292, 1.25, -1.05, -0.203};
    const double rad = hueDeg * kPi / 180.0;
    const double sch = satFactor * std::cos(rad);
    const double ssh = satFactor * std::sin(rad);
    for (int i = 0; i < 9; ++i) m[i] = std::fma(ssh, kHueTable[i], std::fma(sch, kIdentity[i] - kLuma[i], kLuma[i]));
}

}  // namespace color_jitter_detail

inline void color_jitter_matrix(double brightness, double contrast, double hueDeg, double satFactor,
                                double* m, double& translation) {
    color_jitter_detail::hue_saturation_matrix(hueDeg, satFactor, m);
    const double scale = contrast + 1.0;
    for (int i = 0; i < 9; ++i) m[i] = scale * m[i];
    translation = brightness;
}

template <typename T>
void color_jitter_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt,
                            const VexotROI* roi, VexotRoiType roiType, double brightness,
                            double contrast, double hueDeg, double satFactor) {
    double m[9];
    double translation = 0.0;
    color_jitter_matrix(brightness, contrast, hueDeg, satFactor, m, translation);
    for_each_unit_pixel(
        src, sd, dst, dd, dt, roi, roiType,
        [&](double* x) {
            const double rgb[3] = {x[0], x[1], x[2]};
            for (int r = 0; r < 3; ++r) {
                double a = rgb[1] * m[3 * r + 1];
                a = std::fma(rgb[0], m[3 * r], a);
                a = std::fma(rgb[2], m[3 * r + 2], a);
                x[r] = a + translation;
            }
        },
        [&](double u) { return std::fma(contrast + 1.0, u, translation); });
}

}  // namespace vexotest
