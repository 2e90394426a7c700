// CPU reference of the two-input bitwise image operations (and, or, xor).
#pragma once

#include <cstddef>

#include <vexo.h>

#include "framework/tensor_setup.hpp"

namespace vexotest {

// The operation of a two-input bitwise case.
enum class BitwiseOp : int { And = 0, Or = 1, Xor = 2 };

inline Vexo8u bitwise_binary_scalar(Vexo8u a, Vexo8u b, BitwiseOp op) {
    switch (op) {
        case BitwiseOp::And:
            return static_cast<Vexo8u>(a & b);
        case BitwiseOp::Or:
            return static_cast<Vexo8u>(a | b);
        case BitwiseOp::Xor:
            return static_cast<Vexo8u>(a ^ b);
    }
    return 0;
}

// Applies op to every element of each image's region of src1 and src2 (both
// laid out by sd, read at the region's place) and stores the result in the
// region-sized block at the top-left corner of the destination image (dd).
template <typename T>
void bitwise_binary_reference(const T* src1, const T* src2, const VexotDesc& sd, T* dst,
                              const VexotDesc& dd, const VexotROI* roi, VexotRoiType roiType,
                              BitwiseOp op) {
    for_each_roi_io(
        sd, dd, roi, roiType,
        [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, size_t srcIdx, size_t dstIdx) {
            dst[dstIdx] = static_cast<T>(bitwise_binary_scalar(
                static_cast<Vexo8u>(src1[srcIdx]), static_cast<Vexo8u>(src2[srcIdx]), op));
        });
}

}  // namespace vexotest
