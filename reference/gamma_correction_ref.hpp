// Gamma correction reference: intensities on the unit scale raised to gamma.
#pragma once

#include <cmath>
#include <cstddef>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

// One element: to the unit scale, pow in double precision with the exponent as
// given (a float parameter widened, not its decimal value), back to stored units.
inline double gamma_correction_scalar(double v, DType dt, double gamma) {
    return from_unit(std::pow(to_unit(v, dt), gamma), dt);
}

// Region at its place in `src`, result at the top-left corner of `dst`.
// The 8-bit types take each of their 256 values' result from a table of the
// same scalar, computed once per call.
template <typename T>
void gamma_correction_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd,
                                DType dt, const VexotROI* roi, VexotRoiType roiType, double gamma) {
    if (dt == DType::U8 || dt == DType::I8) {
        const int lowest = dt == DType::I8 ? -128 : 0;
        double table[256];
        for (int k = 0; k < 256; ++k) table[k] = gamma_correction_scalar(static_cast<double>(lowest + k), dt, gamma);
        for_each_roi_io(sd, dd, roi, roiType,
                        [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t srcIdx, std::size_t dstIdx) {
                            const int k = static_cast<int>(to_double(src[srcIdx])) - lowest;
                            dst[dstIdx] = from_double<T>(table[k]);
                        });
        return;
    }
    for_each_roi_io(sd, dd, roi, roiType,
                    [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t srcIdx, std::size_t dstIdx) {
                        dst[dstIdx] =
                            from_double<T>(gamma_correction_scalar(to_double(src[srcIdx]), dt, gamma));
                    });
}

}  // namespace vexotest
