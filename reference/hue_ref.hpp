// Hue reference: the HSV hue of every region pixel rotated by an angle in
// degrees, saturation and value kept.
#pragma once

#include <vexo.h>

#include "framework/dtype.hpp"
#include "reference/color_hsv.hpp"
#include "reference/unit_pixel.hpp"

namespace vexotest {

// Three-channel images (PKD3 or PLN3, any pairing); reads each region where
// it lies and writes the region-sized block at the destination's top-left.
template <typename T>
void hue_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt,
                   const VexotROI* roi, VexotRoiType roiType, double hueDeg) {
    for_each_unit_pixel(src, sd, dst, dd, dt, roi, roiType,
                        [&](double* x) { hue_rotate_rgb(x[0], x[1], x[2], hueDeg); });
}

}  // namespace vexotest
