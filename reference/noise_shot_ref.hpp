// Shot noise reference at factor 0: the region copied unchanged.
#pragma once

#include <vexo.h>

#include "reference/region_copy.hpp"

namespace vexotest {

template <typename T>
void noise_shot_identity_reference(const T* src, const VexotDesc& srcDesc, T* dst, const VexotDesc& dstDesc,
                                   const VexotROI* roi, VexotRoiType roiType) {
    region_copy_reference(src, srcDesc, dst, dstDesc, roi, roiType);
}

}  // namespace vexotest
