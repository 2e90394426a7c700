// Prewitt reference: the 3 x 3 Prewitt gradient in x, in y, or its
// magnitude, of the window around every region pixel.
#pragma once

#include <vexo.h>

#include "reference/filter_common.hpp"
#include "reference/gradient_common.hpp"

namespace vexotest {

template <typename T>
void prewitt_filter_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt,
                              const VexotROI* roi, VexotRoiType type, Vexo32u prewittType) {
    static const double Gx[9] = {-1, 0, 1, -1, 0, 1, -1, 0, 1};
    static const double Gy[9] = {-1, -1, -1, 0, 0, 0, 1, 1, 1};
    filter_reference(src, sd, dst, dd, roi, type, 3, GradientReduce{Gx, Gy, gradient_shift(dt), prewittType, dt});
}

}  // namespace vexotest
