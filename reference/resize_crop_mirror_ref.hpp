// Resize-crop-mirror reference: the resize reference with a mirror flag per
// image; a flagged image's resized result is mirrored left to right.
#pragma once

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/fast_fma.hpp"
#include "framework/geometric.hpp"

namespace vexotest {

template <typename T>
void resize_crop_mirror_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt,
                                  const VexotROI* roi, VexotRoiType roiType, const VexotImagePatch* dstSizes,
                                  const Vexo32u* mirror, VexotInterpolationType interp) {
    // The sampling's fused multiply-adds on the processor's unit where it has
    // one: the same bits.
    with_fast_fma([&] {
        resize_driver(src, sd, dst, dd, dt, roi, roiType, dstSizes, mirror, interp, quantizing_store<T>(dt));
    });
}

}  // namespace vexotest
