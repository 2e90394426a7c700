// Random erase reference: the one box of image n (absolute coordinates, both
// corners inclusive) takes its values from the caller's noise tile of 255 x 255
// cells of `channels` interleaved values, pixel (X, Y) from cell row
// (Y + n) mod 255 and cell column X mod 255; other pixels copy the source.
#pragma once

#include <cstddef>
#include <vector>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/erase_ref.hpp"

namespace vexotest {

template <typename T>
void random_erase_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType /*dt*/,
                            const VexotROI* roi, VexotRoiType roiType, const VexotRoiLtrb* boxes,
                            const T* noiseBuffer) {
    const Vexo32u channels = sd.c;
    std::vector<RoiBounds> b(sd.n);
    for (Vexo32u i = 0; i < sd.n; ++i) b[i] = roi_bounds(roi[i], roiType);
    for_each_roi_io(sd, dd, roi, roiType,
                    [&](Vexo32u n, Vexo32u c, Vexo32u j, Vexo32u i, std::size_t srcIdx, std::size_t dstIdx) {
                        const int X = static_cast<int>(b[n].x0 + i), Y = static_cast<int>(b[n].y0 + j);
                        if (box_contains(boxes[n], X, Y)) {
                            const int cell = ((Y + static_cast<int>(n)) % 255) * 255 + X % 255;
                            dst[dstIdx] = noiseBuffer[static_cast<std::size_t>(cell) * channels + c];
                        } else {
                            dst[dstIdx] = src[srcIdx];
                        }
                    });
}

}  // namespace vexotest
