// Contrast reference: values move away from (factor > 1) or towards (factor < 1)
// a pivot, the center, given on the 8-bit intensity scale.
#pragma once

#include <cmath>
#include <cstddef>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

// One element: subtract the pivot, one fused multiply-add, round (integer
// types), shift back (I8), clamp. The float types use the pivot center / 255.
inline double contrast_scalar(double v, DType dt, double factor, double center) {
    switch (dt) {
    case DType::U8:
        return clampd(std::nearbyint(std::fma(v - center, factor, center)), 0.0, 255.0);
    case DType::I8: {
        const double u = v + 128.0;
        return clampd(std::nearbyint(std::fma(u - center, factor, center)) - 128.0, -128.0, 127.0);
    }
    case DType::F16:
    case DType::F32: {
        const double unitCenter = center / 255.0;
        return clampd(std::fma(v - unitCenter, factor, unitCenter), 0.0, 1.0);
    }
    default:
        return v;
    }
}

// Region at its place in `src`, result at the top-left corner of `dst`.
template <typename T>
void contrast_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt,
                        const VexotROI* roi, VexotRoiType roiType, double factor, double center) {
    for_each_roi_io(sd, dd, roi, roiType,
                    [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t srcIdx, std::size_t dstIdx) {
                        dst[dstIdx] =
                            from_double<T>(contrast_scalar(to_double(src[srcIdx]), dt, factor, center));
                    });
}

}  // namespace vexotest
