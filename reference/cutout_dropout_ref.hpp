// Cutout dropout reference: every region pixel inside one of its image's
// boxes takes the colour of the first box that holds it, channel by channel;
// every other pixel is the source's.
#pragma once

#include <cstddef>
#include <vector>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/box_cover.hpp"

namespace vexotest {

// Image i's boxes: slots i * maxBoxesPerImage onward, numBoxes[i] of them
// (each count at most maxBoxesPerImage); the colour of slot s, channel c, at
// colors[s * d.c + c], copied as stored.
template <typename T>
void cutout_dropout_reference(const T* src, T* dst, const VexotDesc& d, DType /*dt*/, const VexotROI* roi,
                              VexotRoiType roiType, const VexotRoiLtrb* boxes, const Vexo32u* numBoxes,
                              Vexo32u maxBoxesPerImage, const T* colors) {
    const std::size_t channels = d.c;
    std::vector<RoiBounds> b(d.n);
    for (Vexo32u i = 0; i < d.n; ++i) b[i] = roi_bounds(roi[i], roiType);
    for_each_roi_io(d, roi, roiType,
                    [&](Vexo32u i, Vexo32u c, Vexo32u j, Vexo32u col, std::size_t srcIdx, std::size_t dstIdx) {
                        const int x = static_cast<int>(b[i].x0 + col), y = static_cast<int>(b[i].y0 + j);
                        const std::size_t first = static_cast<std::size_t>(i) * maxBoxesPerImage;
                        const int k = first_covering_box(boxes + first, numBoxes[i], x, y);
                        dst[dstIdx] = k >= 0 ? colors[(first + static_cast<std::size_t>(k)) * channels + c]
                                             : src[srcIdx];
                    });
}

}  // namespace vexotest
