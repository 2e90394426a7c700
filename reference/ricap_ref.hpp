// RICAP reference: output image n is four patches, patch k cut from crop
// rectangle k of source image permutation[n * 4 + k] and placed in quadrant k
// (top-left, top-right, bottom-left, bottom-right); the quadrant boundary is
// set by the size of rectangle 0. Stored values are copied as they are;
// elements outside either image are skipped, and what no patch covers keeps
// its prior value.
#pragma once

#include <cstddef>

#include <vexo.h>

#include "framework/tensor_setup.hpp"

namespace vexotest {

template <typename T>
void ricap_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, const Vexo32u* permutation,
                     const VexotROI* cropRegion, VexotRoiType roiType) {
    RoiBounds crop[4];
    for (int k = 0; k < 4; ++k) crop[k] = roi_bounds(cropRegion[k], roiType);
    const Vexo32u originX[4] = {0, crop[0].w, 0, crop[0].w};
    const Vexo32u originY[4] = {0, 0, crop[0].h, crop[0].h};
    for (Vexo32u n = 0; n < sd.n; ++n)
        for (int k = 0; k < 4; ++k) {
            if (crop[k].w == 0 || crop[k].h == 0) continue;
            const Vexo32u p = permutation[n * 4 + k];
            for (Vexo32u c = 0; c < sd.c; ++c) {
                const std::size_t srcBase = plane_base(sd, p, c);
                const std::size_t dstBase = plane_base(dd, n, c);
                for (Vexo32u j = 0; j < crop[k].h; ++j)
                    for (Vexo32u i = 0; i < crop[k].w; ++i) {
                        const Vexo32u dy = originY[k] + j, dx = originX[k] + i;
                        const Vexo32u sy = crop[k].y0 + j, sx = crop[k].x0 + i;
                        if (dy < dd.h && dx < dd.w && sy < sd.h && sx < sd.w)
                            dst[plane_index(dd, dstBase, dy, dx)] = src[plane_index(sd, srcBase, sy, sx)];
                    }
            }
        }
}

}  // namespace vexotest
