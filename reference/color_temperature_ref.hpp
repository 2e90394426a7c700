// Colour temperature reference: an adjustment in 8-bit steps added to the first
// channel and taken from the third; the second channel passes unchanged.
#pragma once

#include <cstddef>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

// One element shifted by `delta` (8-bit steps) and saturated. I8 works in its
// signed stored range with no offset; the float types add delta / 255.
inline double color_temperature_scalar(double v, DType dt, double delta) {
    switch (dt) {
    case DType::U8:
        return clampd(v + delta, 0.0, 255.0);
    case DType::I8:
        return clampd(v + delta, -128.0, 127.0);
    case DType::F16:
    case DType::F32: {
        const double unitDelta = delta / 255.0;
        return clampd(v + unitDelta, 0.0, 1.0);
    }
    default:
        return v;
    }
}

// Channel 0 gains `adjustment`, channel 2 loses it, by logical channel index in
// packed and planar layouts alike. Region at its place in `src`, result at the
// top-left corner of `dst`.
template <typename T>
void color_temperature_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd,
                                 DType dt, const VexotROI* roi, VexotRoiType roiType, int adjustment) {
    for_each_roi_io(sd, dd, roi, roiType,
                    [&](Vexo32u, Vexo32u c, Vexo32u, Vexo32u, std::size_t srcIdx, std::size_t dstIdx) {
                        const double delta = c == 0 ? static_cast<double>(adjustment)
                                             : c == 2 ? -static_cast<double>(adjustment)
                                                      : 0.0;
                        const double v = to_double(src[srcIdx]);
                        dst[dstIdx] = from_double<T>(color_temperature_scalar(v, dt, delta));
                    });
}

}  // namespace vexotest
