// Resize reference: each image's region of interest scaled to its
// destination size by pixel-centre mapping, with no mirroring, the result
// rounded and saturated to the element type and written at the top-left
// corner of every destination plane.
#pragma once

#include <vexo.h>

#include "framework/config_param.hpp"
#include "framework/geometric.hpp"

namespace vexotest {

template <typename T>
void resize_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt,
                      const VexotROI* roi, VexotRoiType roiType, const VexotImagePatch* dstSizes,
                      VexotInterpolationType interp) {
    resize_driver(src, sd, dst, dd, dt, roi, roiType, dstSizes, nullptr, interp,
                  quantizing_store<T>(dt));
}

}  // namespace vexotest
