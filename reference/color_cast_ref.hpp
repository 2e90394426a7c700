// Colour cast reference: every element pulled toward its channel's component
// of a cast colour, alpha * (value - colour) + colour.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

// One element. `c` is the colour component on the 0..255 scale for every
// element type: I8 values are moved up by 128 (the colour is not), the float
// types use c / 255. Difference, fused multiply-add with the component as
// addend, round to even (U8, I8), shift back (I8), clamp.
inline double color_cast_scalar(double v, DType dt, double alpha, double c) {
    switch (dt) {
    case DType::U8:
        return clampd(std::nearbyint(std::fma(v - c, alpha, c)), 0.0, 255.0);
    case DType::I8:
        return clampd(std::nearbyint(std::fma((v + 128.0) - c, alpha, c)) - 128.0, -128.0, 127.0);
    case DType::F16:
    case DType::F32: {
        const double cn = c / 255.0;
        return clampd(std::fma(v - cn, alpha, cn), 0.0, 1.0);
    }
    default:
        return v;
    }
}

// `rgb` points to r, g, b (0..255 scale); logical channel c takes component c
// in packed and planar layouts alike. Region at its place in `src`, result at
// the top-left corner of `dst`.
template <typename T>
void color_cast_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt,
                          const VexotROI* roi, VexotRoiType roiType, double alpha, const double* rgb) {
    for_each_roi_io(sd, dd, roi, roiType,
                    [&](Vexo32u, Vexo32u c, Vexo32u, Vexo32u, std::size_t srcIdx, std::size_t dstIdx) {
                        dst[dstIdx] =
                            from_double<T>(color_cast_scalar(to_double(src[srcIdx]), dt, alpha, rgb[c]));
                    });
}

// ---- the values the colour cast suite calls with -----------------------------
// For the suite's record P {alpha, r, g, b}. I8 results are compared exactly,
// so no value may put a result on a half level, where the rounding follows
// the last bit of the arithmetic: factors in fifths keep every result 0.1
// away (0.3 does not). The tie-margin self-tests read these very values, so
// that a value changed here is checked there.

// The registered value: one case per configuration.
template <typename P>
std::vector<P> color_cast_values() {
    return {P{0.6f, 30, 90, 150}};
}

// The further call: the case's colour with a factor beyond [0, 1], which
// reaches both ends of the type's range, so a library that wraps or leaves
// the result unclamped fails.
template <typename P>
P color_cast_beyond_range(const P& op) {
    return P{1.6f, op.r, op.g, op.b};
}

// The factor and colour of odd images in the call whose images differ.
template <typename P>
P color_cast_other_images() {
    return P{0.2f, 200, 40, 10};
}

}  // namespace vexotest
