// Resize-mirror-normalize reference: the mirrored resize of the resize driver,
// each interpolated value normalised with its image's and channel's mean and
// standard deviation before it is stored. The mean is on the 8-bit scale.
#pragma once

#include <cmath>
#include <cstddef>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/geometric.hpp"
#include "framework/intensity.hpp"

namespace vexotest {

// The normalised value of one sample v (stored units, unrounded).
inline double resize_mirror_normalize_scalar(double v, DType dt, double mean, double stdDev) {
    switch (dt) {
    case DType::U8: return (v - mean) / stdDev;
    case DType::I8: return ((v + 128.0) - mean) / stdDev - 128.0;
    case DType::F16:
    case DType::F32: return (v - mean / 255.0) / stdDev;
    default: return v;
    }
}

// Integers rounded (ties to even) and saturated; floats unchanged.
inline double resize_mirror_normalize_store(double v, DType dt) {
    switch (dt) {
    case DType::U8: return clampd(std::nearbyint(v), 0.0, 255.0);
    case DType::I8: return clampd(std::nearbyint(v), -128.0, 127.0);
    default: return v;
    }
}

// meanTensor, stdDevTensor: index n * sd.c + c; mirrorTensor: one flag per image.
template <typename T>
void resize_mirror_normalize_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt,
                                       const VexotROI* roi, VexotRoiType roiType, const VexotImagePatch* dstSizes,
                                       const Vexo32f* meanTensor, const Vexo32f* stdDevTensor,
                                       const Vexo32u* mirrorTensor, VexotInterpolationType interp) {
    const std::size_t C = sd.c;
    resize_driver(src, sd, dst, dd, dt, roi, roiType, dstSizes, mirrorTensor, interp,
                  [&](double v, Vexo32u n, Vexo32u c) -> T {
                      const std::size_t k = n * C + c;
                      const double norm = resize_mirror_normalize_scalar(v, dt, meanTensor[k], stdDevTensor[k]);
                      return from_double<T>(resize_mirror_normalize_store(norm, dt));
                  });
}

}  // namespace vexotest
