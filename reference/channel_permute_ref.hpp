// Channel permutation reference: destination channel c of every region pixel
// of image n takes source channel perm[3n + c], copied as stored.
#pragma once

#include <cstddef>

#include <vexo.h>

#include "framework/tensor_setup.hpp"

namespace vexotest {

template <typename T>
void channel_permute_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd,
                               const Vexo32u* perm, const VexotROI* roi, VexotRoiType roiType) {
    for_each_roi_pixel(sd, dd, roi, roiType, [&](Vexo32u n, Vexo32u, Vexo32u, std::size_t srcPix, std::size_t dstPix) {
        for (Vexo32u c = 0; c < sd.c; ++c) {
            const Vexo32u srcC = perm[3 * static_cast<std::size_t>(n) + c];
            dst[channel_index(dd, dstPix, c)] = src[channel_index(sd, srcPix, srcC)];
        }
    });
}

}  // namespace vexotest
