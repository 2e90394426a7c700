// Rain reference at rain percentage 0: every region value blended toward the
// base (0; -127 for I8) by alpha in single precision, one fused multiply-add:
// fmaf(base - v, alpha, v); 8-bit results rounded (ties to even) and clamped,
// float results clamped to [0, 1].
#pragma once

#include <cmath>
#include <cstddef>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

namespace rain_detail {

inline double blend_store(double v, DType dt, double alpha) {
    const double bg = dt == DType::I8 ? -127.0 : 0.0;
    const float out = std::fmaf(static_cast<float>(bg - v), static_cast<float>(alpha), static_cast<float>(v));
    switch (dt) {
    case DType::U8: return clampd(static_cast<double>(std::nearbyint(out)), 0.0, 255.0);
    case DType::I8: return clampd(static_cast<double>(std::nearbyint(out)), -128.0, 127.0);
    default: return clampd(static_cast<double>(out), 0.0, 1.0);
    }
}

}  // namespace rain_detail

template <typename T>
void rain_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt, const VexotROI* roi,
                    VexotRoiType roiType, double alpha) {
    for_each_roi_io(sd, dd, roi, roiType,
                    [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t srcIdx, std::size_t dstIdx) {
                        dst[dstIdx] = from_double<T>(rain_detail::blend_store(to_double(src[srcIdx]), dt, alpha));
                    });
}

}  // namespace vexotest
