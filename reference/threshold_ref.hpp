// Threshold reference: a region pixel whose every channel lies within its
// closed range becomes white in all channels, any other pixel black.
#pragma once

#include <cstddef>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

inline double threshold_white(DType dt) {
    switch (dt) {
    case DType::U8: return 255.0;
    case DType::F16:
    case DType::F32: return 1.0;
    case DType::I8: return 127.0;
    default: return 0.0;
    }
}

inline double threshold_black(DType dt) { return dt == DType::I8 ? -128.0 : 0.0; }

// Raw bounds (0..255 scale) at either end of the range: on every element
// type's scale they are its lowest and highest values, so every value lies
// within the closed range they span.
inline constexpr float kThresholdWholeScaleMin = 0.0f;
inline constexpr float kThresholdWholeScaleMax = 255.0f;

// minTensor / maxTensor: entry n * c + ch bounds channel ch of image n, in the
// element scale already. Each region is read at its place in the source and
// its result written at the top-left corner of the destination image; nothing
// else of dst is written.
template <typename T>
void threshold_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt,
                         const VexotROI* roi, VexotRoiType roiType, const Vexo32f* minTensor,
                         const Vexo32f* maxTensor) {
    const double white = threshold_white(dt);
    const double black = threshold_black(dt);
    for_each_roi_pixel(sd, dd, roi, roiType,
                       [&](Vexo32u n, Vexo32u, Vexo32u, std::size_t srcPix, std::size_t dstPix) {
                           bool inRange = true;
                           for (Vexo32u c = 0; c < sd.c && inRange; ++c) {
                               const double v = to_double(src[srcPix + c * sd.strides.cStride]);
                               const double lo = minTensor[n * sd.c + c];
                               const double hi = maxTensor[n * sd.c + c];
                               if (v < lo || v > hi) inRange = false;
                           }
                           const T out = from_double<T>(inRange ? white : black);
                           for (Vexo32u c = 0; c < sd.c; ++c) dst[dstPix + c * dd.strides.cStride] = out;
                       });
}

}  // namespace vexotest
