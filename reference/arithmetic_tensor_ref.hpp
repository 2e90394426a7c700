// CPU reference of the broadcasting element-wise tensor-tensor arithmetic
// (add, subtract, multiply, divide) on N-d tensors.
//
// Every output coordinate combines the two operand elements at that
// coordinate (an operand axis of extent 1 is read at coordinate 0) in double
// precision, and the result is stored once by the element type's rule:
// integers round half to even and saturate (NaN stores 0), F16 goes through
// the nearest float and then drops the surplus mantissa bits, F32 narrows to
// the nearest float.
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>

#include <half.hpp>
#include <vexo.h>

#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

enum class ArithmeticTensorOp : int { Add = 0, Subtract = 1, Multiply = 2, Divide = 3 };

// a op b in double precision; the divisor is not tested (IEEE division).
// An operation outside the four gives 0.
inline double arithmetic_tensor_scalar(double a, double b, ArithmeticTensorOp op) {
    switch (op) {
        case ArithmeticTensorOp::Add: return a + b;
        case ArithmeticTensorOp::Subtract: return a - b;
        case ArithmeticTensorOp::Multiply: return a * b;
        case ArithmeticTensorOp::Divide: return a / b;
    }
    return 0.0;
}

// The value stored for the exact result v.
template <class T>
T arithmetic_tensor_store(double v) {
    if constexpr (std::is_integral<T>::value) {
        if (std::isnan(v)) return T(0);
        const double lo = static_cast<double>(std::numeric_limits<T>::lowest());
        const double hi = static_cast<double>(std::numeric_limits<T>::max());
        return static_cast<T>(clampd(std::nearbyint(v), lo, hi));
    } else {
        return from_double<T>(v);
    }
}

// dst (described by out) = src1 (s1) op src2 (s2) at every logical output
// coordinate. Only logical elements are read and written: the slack of a
// padded buffer is never touched.
template <class T>
void arithmetic_tensor_reference(const T* src1, const T* src2, T* dst, const VexotGenericDesc& out,
                                 const VexotGenericDesc& s1, const VexotGenericDesc& s2, ArithmeticTensorOp op) {
    for_each_nd_element(out, s1, s2, [&](std::size_t outIdx, std::size_t idx1, std::size_t idx2, const NdDims&) {
        dst[outIdx] =
            arithmetic_tensor_store<T>(arithmetic_tensor_scalar(to_double(src1[idx1]), to_double(src2[idx2]), op));
    });
}

}  // namespace vexotest
