// Spatter colour conversion and the identity reference: a colour for the whole
// batch, channel c taking R, G, B (one-channel images the mean of the three),
// in stored units of the element type.
#pragma once

#include <cstddef>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

inline double spatter_color_unit(VexotRGB color, Vexo32u channels, Vexo32u c) {
    if (channels == 1) return (static_cast<double>(color.R) + color.G + color.B) / 3.0 / 255.0;
    const Vexo8u v = c == 0 ? color.R : (c == 1 ? color.G : color.B);
    return static_cast<double>(v) / 255.0;
}

inline double spatter_color_stored(VexotRGB color, Vexo32u channels, Vexo32u c, DType dt) {
    return from_unit(spatter_color_unit(color, channels, c), dt);
}

// The colour in every channel of the region-sized block at the top-left corner
// of each destination image; nothing else is written.
template <typename T>
void spatter_identity_reference(T* dst, const VexotDesc& d, DType dt, const VexotROI* roi, VexotRoiType roiType,
                                VexotRGB color) {
    for_each_roi_plane(d, roi, roiType, [&](Vexo32u, const RoiBounds& b, Vexo32u c, std::size_t base) {
        const T v = from_double<T>(spatter_color_stored(color, d.c, c, dt));
        for (Vexo32u y = 0; y < b.h; ++y)
            for (Vexo32u x = 0; x < b.w; ++x) dst[plane_index(d, base, y, x)] = v;
    });
}

}  // namespace vexotest
