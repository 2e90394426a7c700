// Look-up table reference: every region element becomes the table entry its
// value selects, copied as stored.
#pragma once

#include <cstddef>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

// U8 v selects entry v, I8 v entry v + 128.
inline int lut_index(double v, DType dt) { return static_cast<int>(v) + (dt == DType::I8 ? 128 : 0); }

template <typename T>
void lut_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt,
                   const VexotROI* roi, VexotRoiType roiType, const T* lut) {
    for_each_roi_io(sd, dd, roi, roiType,
                    [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t srcIdx, std::size_t dstIdx) {
                        dst[dstIdx] = lut[lut_index(to_double(src[srcIdx]), dt)];
                    });
}

}  // namespace vexotest
