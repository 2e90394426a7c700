// Solarize reference: every value at or above the threshold on the [0, 1]
// intensity scale is inverted, every other value kept.
#pragma once

#include <cmath>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

// One value in stored units. The 8-bit types compare with the integer
// threshold round(255 * threshold), halves away from zero; I8 on v + 128.
inline double solarize_scalar(double v, DType dt, double threshold) {
    switch (dt) {
        case DType::U8: {
            const double t = std::round(255.0 * threshold);
            return v >= t ? 255.0 - v : v;
        }
        case DType::I8: {
            const double t = std::round(255.0 * threshold);
            return v + 128.0 >= t ? -1.0 - v : v;
        }
        case DType::F16:
        case DType::F32:
            return v >= threshold ? 1.0 - v : v;
        default:
            return v;
    }
}

// A threshold between 8-bit levels: a quarter of a level below `level` on
// the [0, 1] scale, in single precision as the library receives it. 255
// times it lies a quarter from the integer level and from the half below, so
// the integer threshold of solarize_scalar (rounded) and a plain comparison
// of the value with 255 times the threshold both invert `level` and keep
// `level` - 1.
inline float solarize_threshold_below_level(int level) {
    return static_cast<float>((static_cast<double>(level) - 0.25) / 255.0);
}

template <typename T>
void solarize_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt,
                        const VexotROI* roi, VexotRoiType roiType, double threshold) {
    for_each_roi_io(sd, dd, roi, roiType,
                    [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t srcIdx, std::size_t dstIdx) {
                        dst[dstIdx] = from_double<T>(solarize_scalar(to_double(src[srcIdx]), dt, threshold));
                    });
}

}  // namespace vexotest
