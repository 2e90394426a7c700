// Gaussian noise reference at zero mean and zero standard deviation: the
// region copied unchanged (source and destination share one descriptor).
#pragma once

#include <vexo.h>

#include "reference/region_copy.hpp"

namespace vexotest {

template <typename T>
void gaussian_noise_identity_reference(const T* src, T* dst, const VexotDesc& d, const VexotROI* roi,
                                       VexotRoiType roiType) {
    region_copy_reference(src, d, dst, d, roi, roiType);
}

}  // namespace vexotest
