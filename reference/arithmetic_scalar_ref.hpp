// Scalar arithmetic reference of the voxel operations: every region voxel of
// sample n combined with that sample's scalar(s).
#pragma once

#include <cmath>
#include <cstddef>

#include <vexo.h>

#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

enum class ScalarArithmeticOp : int { Add = 0, Subtract = 1, Multiply = 2, FusedMultiplyAdd = 3 };

// In double; the fused form rounds once. Any other op gives 0.
inline double apply_scalar_arithmetic(double v, double p0, double p1, ScalarArithmeticOp op) {
    switch (op) {
        case ScalarArithmeticOp::Add:
            return v + p0;
        case ScalarArithmeticOp::Subtract:
            return v - p0;
        case ScalarArithmeticOp::Multiply:
            return v * p0;
        case ScalarArithmeticOp::FusedMultiplyAdd:
            return std::fma(v, p0, p1);
    }
    return 0.0;
}

// param0: one value per sample; param1: one per sample or null (0). The
// result of the voxel at its place in the source lands at the region-relative
// place of the same sample and channel; nothing else of dst is written.
template <class T>
void arithmetic_scalar_reference(const T* src, T* dst, const VexotGenericDesc& desc, const VexotROI3D* roi,
                                 Roi3D roiType, ScalarArithmeticOp op, const Vexo32f* param0, const Vexo32f* param1) {
    for_each_voxel_roi_io(desc, roi, roiType,
                          [&](Vexo32u n, Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t srcIdx, std::size_t dstIdx) {
                              const double p0 = static_cast<double>(param0[n]);
                              const double p1 = param1 != nullptr ? static_cast<double>(param1[n]) : 0.0;
                              dst[dstIdx] = from_double<T>(apply_scalar_arithmetic(to_double(src[srcIdx]), p0, p1, op));
                          });
}

}  // namespace vexotest
