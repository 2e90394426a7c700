// Phase reference: the angle of the vector (second input, first input),
// scaled from [0, pi/2] onto the element type's range.
#pragma once

#include <cmath>
#include <cstddef>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

// a, b: the first and second input's stored values; the result is in stored
// units of dt. I8 inputs are moved onto [0, 255] for the angle and the result
// moved back.
inline double phase_scalar(double a, double b, DType dt) {
    const double kTwoOverPi = 0.6366197723675814;
    switch (dt) {
    case DType::U8: return clampd(std::nearbyint(std::atan2(a, b) * kTwoOverPi * 255.0), 0.0, 255.0);
    case DType::I8:
        return clampd(std::nearbyint(std::atan2(a + 128.0, b + 128.0) * kTwoOverPi * 255.0), 0.0, 255.0) - 128.0;
    case DType::F16:
    case DType::F32: return clampd(std::atan2(a, b) * kTwoOverPi, 0.0, 1.0);
    default: return 0.0;
    }
}

// Both inputs are described by sd and read at each region's place; the result
// lands at the top-left corner of each destination image in dd's layout.
template <typename T>
void phase_reference(const T* src1, const T* src2, const VexotDesc& sd, T* dst, const VexotDesc& dd,
                     DType dt, const VexotROI* roi, VexotRoiType roiType) {
    for_each_roi_io(sd, dd, roi, roiType,
                    [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t si, std::size_t di) {
                        dst[di] = from_double<T>(phase_scalar(to_double(src1[si]), to_double(src2[si]), dt));
                    });
}

}  // namespace vexotest
