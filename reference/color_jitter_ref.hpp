// Colour jitter reference: one 3x3 matrix plus offset on unit-scale pixels.
// The matrix is the hue rotation and saturation scale built on the luma
// weights 0.299, 0.587, 0.114, scaled by 1 + contrast; the offset is the
// brightness. A one-channel source gets fma(1 + contrast, u, brightness).
#pragma once

#include <cmath>
#include <optional>
#include <vector>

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

// ---- the values the colour jitter suite calls with ---------------------------
// For the suite's record P of four floats {brightness, contrast, hue,
// saturation}. The tie-margin self-tests read these very values, so that a
// value changed here is checked there.

// The registered sets: the identity, then one parameter moved off its neutral
// value at a time.
template <typename P>
std::vector<P> color_jitter_sets() {
    return {P{0.0f, 0.0f, 0.0f, 1.0f}, P{0.0f, 0.0f, 0.0f, 0.0f}, P{0.0f, 0.0f, 90.0f, 1.0f},
            P{0.0f, 0.25f, 0.0f, 1.0f}, P{0.25f, 0.0f, 0.0f, 1.0f}};
}

// Each set moves one parameter alone, so how a parameter acts together with
// another goes unseen. The sets that the skip list leaves to the float types
// get a further call with one more parameter moved: the hue term scales with
// the saturation, the gain scales the whole matrix (not just its diagonal),
// and the brightness offset is added after the gain, unscaled. The identity
// and grey sets, which the 8-bit types also run, keep their one call there.
// The 8-bit types compare exactly, so no further value may bring a result of
// the cases' inputs onto a half level, where the rounding follows the last
// bit of the arithmetic. A gain of 1.25 does (1.25 v lies on one for every
// v = 2 mod 4, 1.25 v + 63.75 for every v = 3 mod 4): these calls take 1.2.
template <typename P>
std::optional<P> color_jitter_second_call(const P& op) {
    P more = op;
    if (op.brightness != 0.0f) {
        more.contrast = 0.2f;
    } else if (op.hue != 0.0f) {
        more.saturation = 0.5f;
    } else if (op.contrast != 0.0f) {
        more.contrast = 0.2f;
        more.saturation = 0.5f;
    } else {
        return std::nullopt;
    }
    return more;
}

// The values of odd images in the call whose images differ: the case's set
// with the saturation moved (to 0, or to 0.5 from 0), the one parameter the
// skip list leaves to the 8-bit types.
template <typename P>
P color_jitter_other_images(const P& op) {
    P other = op;
    other.saturation = op.saturation == 0.0f ? 0.5f : 0.0f;
    return other;
}

}  // namespace vexotest
