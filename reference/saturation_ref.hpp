// Saturation reference: the HSV saturation of every region pixel scaled by a
// factor and clamped to [0, 1], hue and value kept.
#pragma once

#include <vexo.h>

#include "framework/dtype.hpp"
#include "reference/color_hsv.hpp"
#include "reference/unit_pixel.hpp"

namespace vexotest {

template <typename T>
void saturation_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt,
                          const VexotROI* roi, VexotRoiType roiType, double factor) {
    for_each_unit_pixel(src, sd, dst, dd, dt, roi, roiType,
                        [&](double* x) { saturation_scale_rgb(x[0], x[1], x[2], factor); });
}

}  // namespace vexotest
