// Comparison bounds: the bound of one comparison and an operation's table of
// absolute bounds per element type, with the shared presets.
#ifndef VEXOTEST_FRAMEWORK_TOLERANCE_HPP
#define VEXOTEST_FRAMEWORK_TOLERANCE_HPP

#include <cmath>

#include "framework/dtype.hpp"

namespace vexotest {

// A value passes if |actual - reference| <= abs + rel * |reference|.
// A bare double converts to the absolute bound {value, 0}.
struct Bound {
    double abs;
    double rel;

    constexpr Bound(double absPart, double relPart = 0.0) : abs(absPart), rel(relPart) {}

    // The allowed difference for `reference`: |reference| * rel + abs as one
    // fused multiply-add (rounded once), the value every comparison uses.
    double operator()(double reference) const { return std::fma(std::fabs(reference), rel, abs); }
};

// An operation's absolute bounds per element type. The field order is not the
// order of DType; lookups go by name.
struct Tolerance {
    double u8;
    double i8;
    double i16;
    double f16;
    double f32;

    constexpr double operator()(DType d) const {
        switch (d) {
            case DType::U8: return u8;
            case DType::F16: return f16;
            case DType::F32: return f32;
            case DType::I8: return i8;
            case DType::I16: return i16;
        }
        return 0.0;
    }

    // A copy with another I8 bound.
    constexpr Tolerance with_i8(double v) const { return Tolerance{u8, v, i16, f16, f32}; }
};

inline constexpr Tolerance kExact{0, 0, 0, 0, 0};
inline constexpr Tolerance kRoundingTolerance{1, 1, 1, 0.005, 0.002};

}  // namespace vexotest

#endif  // VEXOTEST_FRAMEWORK_TOLERANCE_HPP
