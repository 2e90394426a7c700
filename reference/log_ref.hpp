// CPU reference of the N-d logarithm: the natural logarithm of the absolute
// value of every element, in double precision, stored in the destination type
// (F32 to the nearest float; F16 to the nearest float, then toward zero).
// A zero element gives negative infinity.
#pragma once

#include <cmath>
#include <cstddef>

#include <vexo.h>

#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

inline double log_scalar(double v) { return std::log(std::fabs(v)); }

// Writes every logical coordinate of dstDesc from the source element at the
// same coordinate (a source axis of extent 1 is read at 0); slack is never
// touched.
template <class Tin, class Tout>
void log_reference(const Tin* src, Tout* dst, const VexotGenericDesc& srcDesc, const VexotGenericDesc& dstDesc) {
    for_each_nd_unary_element(dstDesc, srcDesc, [&](std::size_t dstIdx, std::size_t srcIdx, const NdDims&) {
        dst[dstIdx] = from_double<Tout>(log_scalar(to_double(src[srcIdx])));
    });
}

}  // namespace vexotest
