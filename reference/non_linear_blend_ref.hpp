// Non-linear blend reference: s2 + (s1 - s2) * gaussian, the Gaussian weight
// centred on the region's pixel (w / 2, h / 2) (halves rounded down), in double
// precision on the stored values; 8-bit results rounded (ties to even) and
// clamped, float results clamped to [0, 1].
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

inline double non_linear_blend_scalar(double s1, double s2, DType dt, double gaussian) {
    const double v = s2 + (s1 - s2) * gaussian;
    switch (dt) {
    case DType::U8: return clampd(std::nearbyint(v), 0.0, 255.0);
    case DType::I8: return clampd(std::nearbyint(v), -128.0, 127.0);
    case DType::F16:
    case DType::F32: return clampd(v, 0.0, 1.0);
    default: return v;
    }
}

template <typename T>
void non_linear_blend_reference(const T* src1, const T* src2, const VexotDesc& sd, T* dst, const VexotDesc& dd,
                                DType dt, const VexotROI* roi, VexotRoiType roiType, double stdDev) {
    const double multiplier = -0.5 / (stdDev * stdDev);
    std::vector<double> halfW(sd.n), halfH(sd.n);
    for (Vexo32u n = 0; n < sd.n; ++n) {
        const RoiBounds b = roi_bounds(roi[n], roiType);
        halfW[n] = b.w / 2;
        halfH[n] = b.h / 2;
    }
    for_each_roi_io(sd, dd, roi, roiType,
                    [&](Vexo32u n, Vexo32u, Vexo32u j, Vexo32u i, std::size_t srcIdx, std::size_t dstIdx) {
                        const double iLoc = static_cast<double>(j) - halfH[n];
                        const double jLoc = static_cast<double>(i) - halfW[n];
                        const double gaussian = std::exp(multiplier * (iLoc * iLoc + jLoc * jLoc));
                        dst[dstIdx] = from_double<T>(
                            non_linear_blend_scalar(to_double(src1[srcIdx]), to_double(src2[srcIdx]), dt, gaussian));
                    });
}

}  // namespace vexotest
