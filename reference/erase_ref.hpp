// Erase reference: inside a box (absolute image coordinates, both corners
// inclusive) the element takes the box's colour for its channel, elsewhere the
// source value; the first box that holds the pixel wins.
#pragma once

#include <cstddef>
#include <vector>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

inline bool box_contains(const VexotRoiLtrb& b, int x, int y) {
    return b.lt.x <= x && x <= b.rb.x && b.lt.y <= y && y <= b.rb.y;
}

template <typename T>
void erase_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType /*dt*/,
                     const VexotROI* roi, VexotRoiType roiType, const VexotRoiLtrb* boxes,
                     const Vexo32u* numBoxes, Vexo32u maxBoxesPerImage, const T* colors) {
    const Vexo32u channels = sd.c;
    std::vector<RoiBounds> b(sd.n);
    for (Vexo32u i = 0; i < sd.n; ++i) b[i] = roi_bounds(roi[i], roiType);
    for_each_roi_io(sd, dd, roi, roiType,
                    [&](Vexo32u i, Vexo32u c, Vexo32u y, Vexo32u x, std::size_t srcIdx, std::size_t dstIdx) {
                        const int X = static_cast<int>(b[i].x0 + x), Y = static_cast<int>(b[i].y0 + y);
                        for (Vexo32u k = 0; k < numBoxes[i]; ++k) {
                            const std::size_t slot = static_cast<std::size_t>(i) * maxBoxesPerImage + k;
                            if (box_contains(boxes[slot], X, Y)) {
                                dst[dstIdx] = colors[slot * channels + c];
                                return;
                            }
                        }
                        dst[dstIdx] = src[srcIdx];
                    });
}

}  // namespace vexotest
