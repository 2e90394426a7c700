// CPU reference of the broadcasting bitwise and, or and xor of two 8-bit N-d
// tensors: the operation works on the stored bit patterns (the sign bit of I8
// included), an operand axis of extent 1 is read at coordinate 0.
#pragma once

#include <cstddef>
#include <type_traits>

#include <vexo.h>

#include "framework/tensor_setup.hpp"

namespace vexotest {

enum class BitwiseTensorOp : int { And = 0, Or = 1, Xor = 2 };

// a op b on the two's-complement patterns; an operation outside the three
// gives the pattern 0.
template <class T>
T bitwise_tensor_scalar(T a, T b, BitwiseTensorOp op) {
    using Bits = std::make_unsigned_t<T>;
    const Bits x = static_cast<Bits>(a), y = static_cast<Bits>(b);
    Bits r = 0;
    switch (op) {
        case BitwiseTensorOp::And: r = static_cast<Bits>(x & y); break;
        case BitwiseTensorOp::Or: r = static_cast<Bits>(x | y); break;
        case BitwiseTensorOp::Xor: r = static_cast<Bits>(x ^ y); break;
    }
    return static_cast<T>(r);
}

// dst (described by out) = src1 (s1) op src2 (s2) at every logical output
// coordinate; slack is never read or written.
template <class T>
void bitwise_tensor_reference(const T* src1, const T* src2, T* dst, const VexotGenericDesc& out,
                              const VexotGenericDesc& s1, const VexotGenericDesc& s2, BitwiseTensorOp op) {
    for_each_nd_element(out, s1, s2, [&](std::size_t outIdx, std::size_t idx1, std::size_t idx2, const NdDims&) {
        dst[outIdx] = bitwise_tensor_scalar<T>(src1[idx1], src2[idx2], op);
    });
}

}  // namespace vexotest
