// Copy reference: every element of each image's region copied as stored; a
// layout change follows from the two descriptors' strides.
#pragma once

#include <cstddef>

#include <vexo.h>

#include "framework/tensor_setup.hpp"

namespace vexotest {

template <typename T>
void copy_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, const VexotROI* roi,
                    VexotRoiType roiType) {
    for_each_roi_io(sd, dd, roi, roiType,
                    [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t srcIdx, std::size_t dstIdx) {
                        dst[dstIdx] = src[srcIdx];
                    });
}

}  // namespace vexotest
