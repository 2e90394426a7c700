// Coarse dropout reference: every region pixel covered by one of its image's
// active boxes is black in all channels, every other pixel is the source's.
#pragma once

#include <cstddef>
#include <vector>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/box_cover.hpp"

namespace vexotest {

// Image i's boxes: slots i * maxBoxesPerImage onward, numBoxes[i] of them.
template <typename T>
void coarse_dropout_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt,
                              const VexotROI* roi, VexotRoiType roiType, const VexotRoiLtrb* boxes,
                              const Vexo32u* numBoxes, Vexo32u maxBoxesPerImage) {
    std::vector<RoiBounds> b(sd.n);
    for (Vexo32u i = 0; i < sd.n; ++i) b[i] = roi_bounds(roi[i], roiType);
    const T black = from_double<T>(dtype_black(dt));
    for_each_roi_io(sd, dd, roi, roiType,
                    [&](Vexo32u i, Vexo32u, Vexo32u y, Vexo32u x, std::size_t srcIdx, std::size_t dstIdx) {
                        const int ax = static_cast<int>(b[i].x0 + x), ay = static_cast<int>(b[i].y0 + y);
                        const bool covered =
                            first_covering_box(boxes + static_cast<std::size_t>(i) * maxBoxesPerImage,
                                               numBoxes[i], ax, ay) >= 0;
                        dst[dstIdx] = covered ? black : src[srcIdx];
                    });
}

}  // namespace vexotest
