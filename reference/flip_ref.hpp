// Flip reference: each image's region mirrored left to right (horizontal),
// top to bottom (vertical), both or neither, copied to the top-left corner of
// the destination image with stored values unchanged.
#pragma once

#include <cstddef>

#include <vexo.h>

#include "framework/tensor_setup.hpp"

namespace vexotest {

template <typename T>
void flip_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, const VexotROI* roi,
                    VexotRoiType roiType, Vexo32u horizontal, Vexo32u vertical) {
    for_each_roi_plane(sd, dd, roi, roiType,
                       [&](Vexo32u, const RoiBounds& b, Vexo32u, std::size_t srcBase, std::size_t dstBase) {
                           for (Vexo32u j = 0; j < b.h; ++j) {
                               const Vexo32u srcRow = vertical != 0 ? b.y0 + (b.h - 1 - j) : b.y0 + j;
                               for (Vexo32u i = 0; i < b.w; ++i) {
                                   const Vexo32u srcCol = horizontal != 0 ? b.x0 + (b.w - 1 - i) : b.x0 + i;
                                   dst[plane_index(dd, dstBase, j, i)] = src[plane_index(sd, srcBase, srcRow, srcCol)];
                               }
                           }
                       });
}

}  // namespace vexotest
