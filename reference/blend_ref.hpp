// Blend reference: alpha * first + (1 - alpha) * second, on the stored values.
#pragma once

#include <cmath>
#include <cstddef>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

// One element pair, as stored (I8 is blended from -128 to 127, unshifted):
// (s1 - s2) * alpha + s2 as one fused multiply-add, then rounded to even and
// saturated (U8, I8) or clamped to [0, 1] (float types).
inline double blend_scalar(double s1, double s2, DType dt, double alpha) {
    return quantize_stored(std::fma(s1 - s2, alpha, s2), dt);
}

// Both sources are laid out by `sd` and read at the region's place; the result
// goes to the top-left corner of each image in `dst`.
template <typename T>
void blend_reference(const T* src1, const T* src2, const VexotDesc& sd, T* dst, const VexotDesc& dd,
                     DType dt, const VexotROI* roi, VexotRoiType roiType, double alpha) {
    for_each_roi_io(sd, dd, roi, roiType,
                    [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t srcIdx, std::size_t dstIdx) {
                        dst[dstIdx] = from_double<T>(
                            blend_scalar(to_double(src1[srcIdx]), to_double(src2[srcIdx]), dt, alpha));
                    });
}

}  // namespace vexotest
