// How a failure text writes a number, alone or beside the number it was
// compared with.
//
// A whole number that a 64-bit integer holds exactly is written whole, with
// no exponent and no ".0": 3264001, -7, 0. Any other finite number is
// written in general notation with six significant digits, an output
// stream's default, or with more where six do not tell it apart from the
// number beside it: the fewest, up to 17, at which the two texts read as
// different numbers in the order of the values themselves (a number written
// whole beside one that is not never reads on the wrong side of it). A
// number that is not whole gets more digits still where its text would read
// as a whole number, so that a line's numbers agree with their difference.
// NaN and the infinities are written as a stream writes them (nan or -nan,
// inf, -inf).
//
//   value_text(3264001.0, 3264000.0)    3264001   (a stream: 3.264e+06)
//   value_text(0.1f, nextafter(0.1f))   0.1       beside 0.10000001
//   value_text(0.05, 12.0)              0.05
//   value_text(1234566.5, 1234567.0)    1234566.5 (six digits: 1.23457e+06,
//                                                  above 1234567; seven:
//                                                  1234566, a whole number)
//   value_text(0.9999999)               0.9999999 (six digits: 1)
//
// Only failure texts use it: it costs a few conversions per number.
#ifndef VEXOTEST_FRAMEWORK_VALUE_TEXT_HPP
#define VEXOTEST_FRAMEWORK_VALUE_TEXT_HPP

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vexotest {

// Significant digits of a number that is not whole: at least an output
// stream's default, at most as many as any double needs to read back as
// itself.
inline constexpr int kValueTextDigits = 6;
inline constexpr int kValueTextMaxDigits = 17;

namespace value_text_detail {

// Finite, with no fraction, and within the range of a 64-bit integer.
inline bool fits_whole(double v) {
    return std::isfinite(v) && v == std::trunc(v) && v >= -9223372036854775808.0 && v < 9223372036854775808.0;
}

// v whole when it fits_whole (negative zero keeps its sign, as a stream
// writes it), else in general notation with `digits` significant digits.
inline std::string text_at(double v, int digits) {
    if (fits_whole(v) && !(v == 0.0 && std::signbit(v))) return std::to_string(static_cast<long long>(v));
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
}

// False where v is not whole and `text`, v's text, reads as a whole number
// (1.23457e+06 for 1234566.5, 1 for 0.9999999).
inline bool keeps_wholeness(double v, const std::string& text) {
    if (!std::isfinite(v) || v == std::trunc(v)) return true;
    const double read = std::strtod(text.c_str(), nullptr);
    return read != std::trunc(read);
}

// The fewest digits, from kValueTextDigits, at which the texts of a and b
// read as different numbers, ordered as a and b are, and neither reads as a
// whole number unless it is one; where no number of digits can (equal
// values) or need (a NaN) tell them apart, the fewest at which neither reads
// as a whole number unless it is one. At kValueTextMaxDigits every double
// reads back as itself.
inline int digits_apart(double a, double b) {
    const bool apart = a != b && !std::isnan(a) && !std::isnan(b);
    for (int digits = kValueTextDigits; digits < kValueTextMaxDigits; ++digits) {
        const std::string textA = text_at(a, digits), textB = text_at(b, digits);
        if (!keeps_wholeness(a, textA) || !keeps_wholeness(b, textB)) continue;
        if (!apart) return digits;
        const double readA = std::strtod(textA.c_str(), nullptr);
        const double readB = std::strtod(textB.c_str(), nullptr);
        if (readA != readB && (readA < readB) == (a < b)) return digits;
    }
    return kValueTextMaxDigits;
}

}  // namespace value_text_detail

// v on its own.
inline std::string value_text(double v) { return value_text_detail::text_at(v, value_text_detail::digits_apart(v, v)); }

// v as it is written beside `beside`: a text that reads as another number
// than beside's text whenever the two differ. value_text(a, b) and
// value_text(b, a) use the same digits.
inline std::string value_text(double v, double beside) {
    return value_text_detail::text_at(v, value_text_detail::digits_apart(v, beside));
}

}  // namespace vexotest

#endif  // VEXOTEST_FRAMEWORK_VALUE_TEXT_HPP
