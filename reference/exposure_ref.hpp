// Exposure reference: intensities on the unit scale times 2^exposureFactor.
#pragma once

#include <cmath>
#include <cstddef>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

// One element: to the unit scale, times `mult`, back to stored units (rounded
// to even and saturated for U8 and I8, clamped to [0, 1] for the float types).
// Every operation is rounded on its own; there is no fused multiply-add.
inline double exposure_scalar(double v, DType dt, double mult) {
    const double x = to_unit(v, dt) * mult;
    return from_unit(x, dt);
}

// Region at its place in `src`, result at the top-left corner of `dst`.
template <typename T>
void exposure_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt,
                        const VexotROI* roi, VexotRoiType roiType, double exposureFactor) {
    const double mult = std::exp2(exposureFactor);
    for_each_roi_io(sd, dd, roi, roiType,
                    [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t srcIdx, std::size_t dstIdx) {
                        dst[dstIdx] = from_double<T>(exposure_scalar(to_double(src[srcIdx]), dt, mult));
                    });
}

}  // namespace vexotest
