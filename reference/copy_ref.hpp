// Copy reference: every element of each image's region copied as stored; a
// layout change follows from the two descriptors' strides.
#pragma once

#include <vexo.h>

#include "reference/region_copy.hpp"

namespace vexotest {

template <typename T>
void copy_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, const VexotROI* roi,
                    VexotRoiType roiType) {
    region_copy_reference(src, sd, dst, dd, roi, roiType);
}

}  // namespace vexotest
