// half_float::half: IEEE 754 binary16 storage type.
//
// Conversion from float cuts the surplus mantissa bits (no rounding
// increment, round_indeterminate style): the result is the half value next to
// the float in the direction of zero, except that magnitudes of 65536 and
// above become infinity of the same sign. Magnitudes below 2^-24 become zero
// of the same sign and a NaN stays a (quiet) NaN. Conversion to float is
// exact. Arithmetic computes in float and converts back the same way.
#ifndef HALF_FLOAT_HALF_HPP
#define HALF_FLOAT_HALF_HPP

#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace half_float {

namespace detail {

// Copying the bytes is the defined way to read a float's bits; a pointer cast would break the
// aliasing rules.
inline std::uint32_t float_bits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

inline float bits_float(std::uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// float -> binary16 bits, truncating toward zero.
inline std::uint16_t float_to_half_bits(float value) {
    const std::uint32_t u = float_bits(value);
    // Moves the sign from bit 31 to bit 15, so each return below can simply OR it in.
    const std::uint16_t sign = static_cast<std::uint16_t>((u >> 16) & 0x8000u);
    const std::uint32_t exp = (u >> 23) & 0xFFu;
    const std::uint32_t man = u & 0x7FFFFFu;
    if (exp == 0xFFu) {
        // Without the forced quiet bit, a payload held only in the low 13 bits would shift out and
        // leave 0x7C00, an infinity.
        if (man != 0)  // NaN: keep the top payload bits, force quiet
            return static_cast<std::uint16_t>(sign | 0x7E00u | (man >> 13));
        return static_cast<std::uint16_t>(sign | 0x7C00u);
    }
    const int e = static_cast<int>(exp) - 127;
    // Just below the limit, 65535.9f has e = 15 and is cut to 0x7BFF, which is 65504.
    if (e >= 16)  // |value| >= 65536
        return static_cast<std::uint16_t>(sign | 0x7C00u);
    // e + 15 lies in 1..30 here, clear of the exponent fields 0 and 31 that mark subnormals and
    // infinity or NaN. For 1.0f, e = 0 gives 15 << 10 = 0x3C00.
    if (e >= -14)  // normal half
        return static_cast<std::uint16_t>(sign | (static_cast<std::uint32_t>(e + 15) << 10) |
                                          (man >> 13));
    if (exp == 0)  // float zero or float subnormal: far below 2^-24
        return sign;
    // half subnormal: value = k * 2^-24, k = (1.man) * 2^(e + 24)
    const int shift = -(e + 1);  // 14 for e = -15 ... 23 for e = -24
    // Besides giving the signed zero, this keeps the shift count below 32, past which the shift
    // would be undefined.
    if (shift > 23) return sign;
    // Restores the implicit leading one before shifting. 2^-15 has shift 14 and gives k = 512; k
    // stays at most 1023, so it cannot spill into the exponent field.
    const std::uint32_t k = (man | 0x800000u) >> shift;
    return static_cast<std::uint16_t>(sign | k);
}

// binary16 bits -> float, exact.
inline float half_bits_to_float(std::uint16_t h) {
    const std::uint32_t sign = static_cast<std::uint32_t>(h & 0x8000u) << 16;
    const std::uint32_t exp = (h >> 10) & 0x1Fu;
    std::uint32_t man = h & 0x3FFu;
    if (exp == 0x1Fu) return bits_float(sign | 0x7F800000u | (man << 13));
    // 112 is the difference of the two exponent biases, 127 - 15. 0x3C00 has exponent 15, which
    // becomes 127, hence 1.0f.
    if (exp != 0) return bits_float(sign | ((exp + 112u) << 23) | (man << 13));
    if (man == 0) return bits_float(sign);
    // subnormal: normalise
    int e = -14;
    // Ends because man is not zero here. For h = 0x0001 it shifts ten times and leaves e = -24,
    // the exact value 2^-24.
    while ((man & 0x400u) == 0) {
        man <<= 1;
        --e;
    }
    // Drops the leading one, which a normal float leaves implicit.
    man &= 0x3FFu;
    return bits_float(sign | (static_cast<std::uint32_t>(e + 127) << 23) | (man << 13));
}

// Tag that selects the constructor taking raw bits; without it half(0x3C00) would mean the number
// 15360, not 1.0.
struct binary_t {};
constexpr binary_t binary{};

}  // namespace detail

// Holds just the 16 bits. Arithmetic widens to float and cuts the result on the way back, so a
// chain of operations loses bits at each step. Narrowing from float must be spelled out, while
// widening is implicit.
class half {
public:
    constexpr half() noexcept : bits_(0) {}
    explicit half(float value) noexcept : bits_(detail::float_to_half_bits(value)) {}

    // Being implicit, it makes a mixed expression such as h * 2.0f a plain float multiplication
    // with a float result.
    operator float() const noexcept { return detail::half_bits_to_float(bits_); }

    half& operator+=(half o) noexcept { return *this = half(float(*this) + float(o)); }
    half& operator-=(half o) noexcept { return *this = half(float(*this) - float(o)); }
    half& operator*=(half o) noexcept { return *this = half(float(*this) * float(o)); }
    half& operator/=(half o) noexcept { return *this = half(float(*this) / float(o)); }
    // The float operand is not narrowed first: half(0.5f) *= 70000.0f gives 34976, whereas
    // half(70000.0f) would already be infinity.
    half& operator+=(float o) noexcept { return *this = half(float(*this) + o); }
    half& operator-=(float o) noexcept { return *this = half(float(*this) - o); }
    half& operator*=(float o) noexcept { return *this = half(float(*this) * o); }
    half& operator/=(float o) noexcept { return *this = half(float(*this) / o); }
    // Sticks at 2048: 2049 needs a bit the format lacks and is cut back to 2048, so a loop
    // counting past that never ends.
    half& operator++() noexcept { return *this += 1.0f; }
    half& operator--() noexcept { return *this -= 1.0f; }
    half operator++(int) noexcept { half t = *this; ++*this; return t; }
    half operator--(int) noexcept { half t = *this; --*this; return t; }

    // Flips the sign bit alone, so zeros and NaNs change sign too and the result is usable in
    // constant expressions.
    friend constexpr half operator-(half h) noexcept {
        return half(detail::binary, static_cast<std::uint16_t>(h.bits_ ^ 0x8000u));
    }
    friend constexpr half operator+(half h) noexcept { return h; }
    friend half operator+(half a, half b) noexcept { return half(float(a) + float(b)); }
    friend half operator-(half a, half b) noexcept { return half(float(a) - float(b)); }
    friend half operator*(half a, half b) noexcept { return half(float(a) * float(b)); }
    friend half operator/(half a, half b) noexcept { return half(float(a) / float(b)); }

    // Comparing as floats makes +0 equal -0 and a NaN unequal to itself; comparing bits_ would get
    // both wrong.
    friend bool operator==(half a, half b) noexcept { return float(a) == float(b); }
    friend bool operator!=(half a, half b) noexcept { return float(a) != float(b); }
    friend bool operator<(half a, half b) noexcept { return float(a) < float(b); }
    friend bool operator>(half a, half b) noexcept { return float(a) > float(b); }
    friend bool operator<=(half a, half b) noexcept { return float(a) <= float(b); }
    friend bool operator>=(half a, half b) noexcept { return float(a) >= float(b); }

private:
    constexpr half(detail::binary_t, std::uint16_t bits) noexcept : bits_(bits) {}
    friend struct std::numeric_limits<half>;
    friend constexpr half half_from_bits(std::uint16_t bits) noexcept;
    friend constexpr std::uint16_t half_to_bits(half h) noexcept;

    std::uint16_t bits_;
};

// Raw binary16 access.
constexpr half half_from_bits(std::uint16_t bits) noexcept { return half(detail::binary, bits); }
constexpr std::uint16_t half_to_bits(half h) noexcept { return h.bits_; }

// With the sign masked off, values above 0x7C00 have a full exponent and a nonzero mantissa;
// 0x7C00 itself is infinity.
inline bool isnan(half h) noexcept { return (half_to_bits(h) & 0x7FFFu) > 0x7C00u; }
inline bool isinf(half h) noexcept { return (half_to_bits(h) & 0x7FFFu) == 0x7C00u; }
inline bool isfinite(half h) noexcept { return (half_to_bits(h) & 0x7C00u) != 0x7C00u; }
inline bool signbit(half h) noexcept { return (half_to_bits(h) & 0x8000u) != 0; }
inline half abs(half h) noexcept { return half_from_bits(half_to_bits(h) & 0x7FFFu); }
inline half fabs(half h) noexcept { return abs(h); }

static_assert(sizeof(half) == 2, "half is two bytes");
// Needed for copying arrays of half as raw bytes; a user-written copy constructor or destructor
// would break it.
static_assert(std::is_trivially_copyable<half>::value, "half is trivially copyable");
static_assert(std::is_standard_layout<half>::value, "half has standard layout");

}  // namespace half_float

namespace std {

// Without this specialisation the primary template would apply, whose max(), epsilon() and the
// rest return half(), that is zero.
template <>
class numeric_limits<half_float::half> {
public:
    static constexpr bool is_specialized = true;
    static constexpr bool is_signed = true;
    static constexpr bool is_integer = false;
    static constexpr bool is_exact = false;
    static constexpr bool is_modulo = false;
    static constexpr bool is_bounded = true;
    static constexpr bool is_iec559 = true;
    static constexpr bool has_infinity = true;
    static constexpr bool has_quiet_NaN = true;
    static constexpr bool has_signaling_NaN = true;
    static constexpr float_denorm_style has_denorm = denorm_present;
    static constexpr bool has_denorm_loss = false;
    static constexpr bool traps = false;
    static constexpr bool tinyness_before = false;
    static constexpr float_round_style round_style = round_indeterminate;
    // Ten stored mantissa bits plus the implicit leading one.
    static constexpr int digits = 11;
    static constexpr int digits10 = 3;
    static constexpr int max_digits10 = 5;
    static constexpr int radix = 2;
    // The standard counts exponents one above the power of two: the smallest normal is 2^-14, and
    // max_exponent 16 likewise stands for 2^15.
    static constexpr int min_exponent = -13;
    static constexpr int min_exponent10 = -4;
    static constexpr int max_exponent = 16;
    static constexpr int max_exponent10 = 4;

    static constexpr half_float::half min() noexcept { return half_float::half_from_bits(0x0400); }
    // The bits of max() with the sign set: -65504.
    static constexpr half_float::half lowest() noexcept { return half_float::half_from_bits(0xFBFF); }
    static constexpr half_float::half max() noexcept { return half_float::half_from_bits(0x7BFF); }
    // Exponent field 5 means 2^(5 - 15) = 2^-10, the gap between 1 and the next half.
    static constexpr half_float::half epsilon() noexcept { return half_float::half_from_bits(0x1400); }
    // Largest error of a conversion that cuts bits: one unit in the last place.
    static constexpr half_float::half round_error() noexcept { return half_float::half_from_bits(0x3C00); }
    static constexpr half_float::half infinity() noexcept { return half_float::half_from_bits(0x7C00); }
    static constexpr half_float::half quiet_NaN() noexcept { return half_float::half_from_bits(0x7FFF); }
    // The top mantissa bit is clear, which marks it signaling. It has to be built from bits, since
    // half(float) would set that bit.
    static constexpr half_float::half signaling_NaN() noexcept { return half_float::half_from_bits(0x7DFF); }
    // The smallest subnormal, 2^-24; min() is the smallest normal, 2^-14.
    static constexpr half_float::half denorm_min() noexcept { return half_float::half_from_bits(0x0001); }
};

}  // namespace std

#endif
