// Conversions between stored element values and doubles, between stored
// units and the unit scale [0, 1], and the final quantisation of a computed
// value into the stored range.
//
// Only from_unit and quantize_stored round to an integer (to nearest, ties to
// even); from_double truncates.
#ifndef VEXOTEST_FRAMEWORK_INTENSITY_HPP
#define VEXOTEST_FRAMEWORK_INTENSITY_HPP

#include <cmath>
#include <type_traits>

#include <half.hpp>

#include "framework/dtype.hpp"

namespace vexotest {

inline constexpr double kPi = 3.141592653589793;

// The exact value of a stored element.
template <class T>
inline double to_double(const T& v) {
    return static_cast<double>(v);
}

template <>
inline double to_double<half_float::half>(const half_float::half& v) {
    return static_cast<double>(static_cast<float>(v));
}

// Stores a double into an element type by plain conversion: integers drop the
// fraction (200.9 -> 200, -3.7 -> -3) without saturation, float rounds to
// nearest. Callers round and clamp first where they need to; a NaN or a value
// far outside the integer type gives a defined value (NaN -> 0, otherwise the
// low bits of the truncated value) rather than undefined behaviour.
template <class T>
inline T from_double(double v) {
    if constexpr (std::is_integral<T>::value) {
        if (std::isnan(v)) return T(0);
        if (v >= 0.0) {
            if (v >= 18446744073709551616.0) return static_cast<T>(~0ULL);
            return static_cast<T>(static_cast<unsigned long long>(v));
        }
        if (v < -9223372036854775808.0) return static_cast<T>(static_cast<long long>(-9223372036854775807LL - 1));
        return static_cast<T>(static_cast<long long>(v));
    } else {
        return static_cast<T>(v);
    }
}

// Half: to the nearest float first, then the half type's conversion, which cuts
// the surplus mantissa bits (toward zero): 0.7 -> 0.69970703125 (0x3999).
template <>
inline half_float::half from_double<half_float::half>(double v) {
    return half_float::half(static_cast<float>(v));
}

// lo if v < lo, hi if hi < v, v otherwise (a NaN passes through).
inline double clampd(double v, double lo, double hi) {
    if (v < lo) return lo;
    if (hi < v) return hi;
    return v;
}

// Stored units to the unit scale: U8 0..255 and I8 -128..127 map onto [0, 1];
// every other type already holds unit-scale values.
inline double to_unit(double v, DType dt) {
    switch (dt) {
        case DType::U8: return v / 255.0;
        case DType::I8: return (v + 128.0) / 255.0;
        default: return v;
    }
}

// Unit scale back to stored units, rounded (8-bit types) and clamped.
inline double from_unit(double x, DType dt) {
    switch (dt) {
        case DType::U8: return clampd(std::nearbyint(x * 255.0), 0.0, 255.0);
        case DType::I8: return clampd(std::nearbyint(x * 255.0) - 128.0, -128.0, 127.0);
        default: return clampd(x, 0.0, 1.0);
    }
}

// Black level in stored units.
inline double dtype_black(DType dt) { return dt == DType::I8 ? -128.0 : 0.0; }

// A computed stored-unit value rounded (8-bit types) and clamped to the
// stored range.
inline double quantize_stored(double v, DType dt) {
    switch (dt) {
        case DType::U8: return clampd(std::nearbyint(v), 0.0, 255.0);
        case DType::I8: return clampd(std::nearbyint(v), -128.0, 127.0);
        default: return clampd(v, 0.0, 1.0);
    }
}

}  // namespace vexotest

#endif  // VEXOTEST_FRAMEWORK_INTENSITY_HPP
