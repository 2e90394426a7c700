// CPU reference of the bitwise image complement.
#pragma once

#include <cstddef>

#include <vexo.h>

#include "framework/tensor_setup.hpp"

namespace vexotest {

// Stores the bitwise complement of every element of each image's region of src
// (laid out by sd, read at the region's place) in the region-sized block at the
// top-left corner of the destination image (dd). For 8-bit elements this is
// 255 - a.
template <typename T>
void bitwise_not_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd,
                           const VexotROI* roi, VexotRoiType roiType) {
    for_each_roi_io(sd, dd, roi, roiType,
                    [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, size_t srcIdx, size_t dstIdx) {
                        dst[dstIdx] = static_cast<T>(~src[srcIdx]);
                    });
}

}  // namespace vexotest
