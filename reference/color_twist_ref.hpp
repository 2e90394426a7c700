// Colour twist reference: hue rotation, saturation scale, then
// brightness * v + contrast / 255 on the unit scale (one fused multiply-add).
// A one-channel source gets only the linear step.
#pragma once

#include <cmath>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "reference/color_hsv.hpp"
#include "reference/unit_pixel.hpp"

namespace vexotest {

template <typename T>
void color_twist_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt,
                           const VexotROI* roi, VexotRoiType roiType, double brightness,
                           double contrast, double hueDeg, double satFactor) {
    const double beta = contrast / 255.0;
    for_each_unit_pixel(
        src, sd, dst, dd, dt, roi, roiType,
        [&](double* x) {
            hue_rotate_rgb(x[0], x[1], x[2], hueDeg);
            saturation_scale_rgb(x[0], x[1], x[2], satFactor);
            for (int c = 0; c < 3; ++c) x[c] = std::fma(brightness, x[c], beta);
        },
        [&](double u) { return std::fma(brightness, u, beta); });
}

}  // namespace vexotest
