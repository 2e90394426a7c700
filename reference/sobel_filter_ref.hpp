// Sobel reference: the 3 x 3 Sobel gradient in x, in y, or its magnitude, of
// the window around every region pixel.
#pragma once

#include <stdexcept>
#include <string>

#include <vexo.h>

#include "reference/filter_common.hpp"
#include "reference/gradient_common.hpp"

namespace vexotest {

// One descriptor describes both buffers. Only kernelSize 3 has taps.
template <typename T>
void sobel_filter_reference(const T* src, T* dst, const VexotDesc& d, DType dt, const VexotROI* roi,
                            VexotRoiType type, Vexo32u sobelType, Vexo32u kernelSize) {
    static const double Gx[9] = {-1, 0, 1, -2, 0, 2, -1, 0, 1};
    static const double Gy[9] = {-1, -2, -1, 0, 0, 0, 1, 2, 1};
    if (kernelSize != 3) {
        throw std::invalid_argument("sobel_filter_reference has no taps for kernelSize " +
                                    std::to_string(kernelSize));
    }
    filter_reference(src, d, dst, d, roi, type, kernelSize, GradientReduce{Gx, Gy, gradient_shift(dt), sobelType, dt});
}

}  // namespace vexotest
