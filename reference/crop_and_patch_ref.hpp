// Crop-and-patch reference. For each image, the output block is the size of
// the destination region and starts at the image's top-left corner. Inside the
// patch rectangle (the patch region's origin, relative to the block's corner,
// with the crop region's width and height; the patch region's own extent is
// not used) a pixel comes from src1 at the crop region's origin plus its
// offset into the patch; every other pixel of the block comes from src2 at the
// destination region's origin plus its position in the block. A pixel whose
// output or source position lies outside the image is left unchanged. One
// descriptor describes all three buffers.
#pragma once

#include <cstddef>

#include <vexo.h>

#include "framework/tensor_setup.hpp"

namespace vexotest {

template <typename T>
void crop_and_patch_reference(const T* src1, const T* src2, T* dst, const VexotDesc& d, const VexotROI* dstRoi,
                              const VexotROI* cropRoi, const VexotROI* patchRoi, VexotRoiType roiType) {
    for (Vexo32u n = 0; n < d.n; ++n) {
        const RoiBounds db = roi_bounds(dstRoi[n], roiType);
        const RoiBounds cb = roi_bounds(cropRoi[n], roiType);
        const RoiBounds pb = roi_bounds(patchRoi[n], roiType);
        if (db.h == 0 || db.w == 0) continue;
        for (Vexo32u r = 0; r < db.h; ++r) {
            for (Vexo32u col = 0; col < db.w; ++col) {
                const bool inPatch = pb.y0 <= r && r < pb.y0 + cb.h && pb.x0 <= col && col < pb.x0 + cb.w;
                const T* from = inPatch ? src1 : src2;
                const Vexo32u sy = inPatch ? cb.y0 + (r - pb.y0) : db.y0 + r;
                const Vexo32u sx = inPatch ? cb.x0 + (col - pb.x0) : db.x0 + col;
                if (!(r < d.h && col < d.w && sy < d.h && sx < d.w)) continue;
                for (Vexo32u c = 0; c < d.c; ++c) {
                    const std::size_t base = plane_base(d, n, c);
                    dst[plane_index(d, base, r, col)] = from[plane_index(d, base, sy, sx)];
                }
            }
        }
    }
}

}  // namespace vexotest
