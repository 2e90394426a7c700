// The region copy: every image's region, read where it lies in the source,
// copied as stored into the region-sized block at the top-left corner of the
// destination image: the crop and copy references, and the expected output of
// an effect at its identity setting.
#pragma once

#include <cstddef>

#include <vexo.h>

#include "framework/tensor_setup.hpp"

namespace vexotest {

template <typename T>
void region_copy_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd,
                           const VexotROI* roi, VexotRoiType roiType) {
    for_each_roi_io(sd, dd, roi, roiType,
                    [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t srcIdx, std::size_t dstIdx) {
                        dst[dstIdx] = src[srcIdx];
                    });
}

}  // namespace vexotest
