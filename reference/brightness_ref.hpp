// Brightness reference: value = alpha * value + beta on the 8-bit intensity scale.
#pragma once

#include <cmath>
#include <cstddef>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

// One element. `v` is the stored value: 0..255 for U8, -128..127 for I8, the
// unit-range value itself for F16 and F32. `beta` is on the 0..255 scale for
// every element type; the float types take it as beta / 255.
inline double brightness_scalar(double v, DType dt, double alpha, double beta) {
    switch (dt) {
    case DType::U8:
        return clampd(std::nearbyint(std::fma(alpha, v, beta)), 0.0, 255.0);
    case DType::I8:
        return clampd(std::nearbyint(std::fma(alpha, v + 128.0, beta)) - 128.0, -128.0, 127.0);
    case DType::F16:
    case DType::F32: {
        const double unitBeta = beta / 255.0;
        return clampd(std::fma(alpha, v, unitBeta), 0.0, 1.0);
    }
    default:
        return v;
    }
}

// Reads every image's region where it lies in `src` and writes the
// region-sized result at the top-left corner of the image in `dst`; nothing
// else of `dst` is written. `dt` selects the arithmetic, `T` the storage.
template <typename T>
void brightness_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt,
                          const VexotROI* roi, VexotRoiType roiType, double alpha, double beta) {
    for_each_roi_io(sd, dd, roi, roiType,
                    [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t srcIdx, std::size_t dstIdx) {
                        dst[dstIdx] =
                            from_double<T>(brightness_scalar(to_double(src[srcIdx]), dt, alpha, beta));
                    });
}

}  // namespace vexotest
