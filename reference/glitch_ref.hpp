// Glitch reference: channel c of region pixel (i, j) takes the source value at
// the pixel displaced by the channel's offset (r for channel 0, g for 1, b for
// the others); where the displaced pixel leaves the region, row and column both
// fall back to the undisplaced pixel. Stored values are copied as they are.
#pragma once

#include <cstddef>

#include <vexo.h>

#include "framework/tensor_setup.hpp"

namespace vexotest {

inline VexotPoint2D glitch_channel_offset(const VexotChannelOffsets& o, Vexo32u c) {
    return c == 0 ? o.r : (c == 1 ? o.g : o.b);
}

template <typename T>
void glitch_reference(const T* src, T* dst, const VexotDesc& d, const VexotROI* roi, VexotRoiType roiType,
                      const VexotChannelOffsets* offsets) {
    for_each_roi_plane(d, roi, roiType, [&](Vexo32u n, const RoiBounds& b, Vexo32u c, std::size_t base) {
        const VexotPoint2D o = glitch_channel_offset(offsets[n], c);
        const int x0 = static_cast<int>(b.x0), y0 = static_cast<int>(b.y0);
        const int w = static_cast<int>(b.w), h = static_cast<int>(b.h);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                int sx = x0 + i + o.x, sy = y0 + j + o.y;
                if (!(x0 <= sx && sx < x0 + w && y0 <= sy && sy < y0 + h)) {
                    sx = x0 + i;
                    sy = y0 + j;
                }
                dst[plane_index(d, base, j, i)] = src[plane_index(d, base, sy, sx)];
            }
    });
}

}  // namespace vexotest
