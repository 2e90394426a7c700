// Grid dropout reference: every region pixel inside one of its image's holes
// is black in all channels, every other pixel is the source's.
#pragma once

#include <cstddef>
#include <vector>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/box_cover.hpp"

namespace vexotest {

// Image n's holes: boxes[n * boxesInEachImage] onward.
template <typename T>
void grid_dropout_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt,
                            const VexotROI* roi, VexotRoiType roiType, const VexotRoiLtrb* boxes,
                            Vexo32u boxesInEachImage) {
    std::vector<RoiBounds> b(sd.n);
    for (Vexo32u n = 0; n < sd.n; ++n) b[n] = roi_bounds(roi[n], roiType);
    const T black = from_double<T>(dtype_black(dt));
    for_each_roi_io(sd, dd, roi, roiType,
                    [&](Vexo32u n, Vexo32u, Vexo32u j, Vexo32u i, std::size_t srcIdx, std::size_t dstIdx) {
                        const int sx = static_cast<int>(b[n].x0 + i), sy = static_cast<int>(b[n].y0 + j);
                        const bool erased = first_covering_box(boxes + static_cast<std::size_t>(n) * boxesInEachImage,
                                                               boxesInEachImage, sx, sy) >= 0;
                        dst[dstIdx] = erased ? black : src[srcIdx];
                    });
}

}  // namespace vexotest
