// Crop reference: each image's region copied, stored values unchanged, to the
// top-left corner of the destination image.
#pragma once

#include <vexo.h>

#include "reference/region_copy.hpp"

namespace vexotest {

template <typename T>
void crop_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, const VexotROI* roi,
                    VexotRoiType roiType) {
    region_copy_reference(src, sd, dst, dd, roi, roiType);
}

}  // namespace vexotest
