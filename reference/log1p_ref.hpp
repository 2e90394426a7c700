// CPU reference of the N-d log1p: log1p of the absolute value of every
// element, in double precision (the magnitude of -32768 is taken on the
// double, so nothing overflows), stored in the destination type by plain
// conversion.
#pragma once

#include <cmath>
#include <cstddef>

#include <vexo.h>

#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

inline double log1p_scalar(double v) { return std::log1p(std::fabs(v)); }

// Writes every logical coordinate of dstDesc from the source element at the
// same coordinate (a source axis of extent 1 is read at 0); slack is never
// touched.
template <class Tin, class Tout>
void log1p_reference(const Tin* src, Tout* dst, const VexotGenericDesc& srcDesc, const VexotGenericDesc& dstDesc) {
    for_each_nd_unary_element(dstDesc, srcDesc, [&](std::size_t dstIdx, std::size_t srcIdx, const NdDims&) {
        dst[dstIdx] = from_double<Tout>(log1p_scalar(to_double(src[srcIdx])));
    });
}

}  // namespace vexotest
