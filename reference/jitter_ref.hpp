// Jitter references: the region copy of kernel size 1, and the clamp of a
// window position into the region.
#pragma once

#include <vexo.h>

#include "reference/region_copy.hpp"

namespace vexotest {

template <typename T>
void jitter_identity_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd,
                               const VexotROI* roi, VexotRoiType roiType) {
    region_copy_reference(src, sd, dst, dd, roi, roiType);
}

inline int clamp_coord(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace vexotest
