// half_float::half: truncating conversion from float, exact widening,
// arithmetic and limits.

#include <half.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using half_float::half;
using half_float::half_from_bits;
using half_float::half_to_bits;

// Comparing raw bits instead of values lets a test tell -0 from +0 and spot an error of one unit
// in the last place.
std::uint16_t bits_of(float f) { return half_to_bits(half(f)); }

TEST(PlatformHalf, ConversionTable) {
    struct Case {
        float in;
        std::uint16_t bits;
    };
    // Conversion drops the bits that do not fit instead of rounding. 11/255 is about 1.38039 *
    // 2^-5, and the fraction times 1024 is 389.5, so 389 (0x185) is kept and the result is 0x2985.
    // Values too small for a subnormal become a zero that keeps its sign.
    const Case cases[] = {
        {static_cast<float>(11.0 / 255.0), 0x2985},  // nearest would be 0x2986
        {0.7f, 0x3999},                              // nearest would be 0x399A
        {0.3f, 0x34CC},                              // nearest would be 0x34CD
        {-0.7f, 0xB999},
        {1.0f, 0x3C00},
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {65504.0f, 0x7BFF},
        {65519.0f, 0x7BFF},  // nearest would give infinity from 65520 on
        {65535.99f, 0x7BFF},
        {65536.0f, 0x7C00},
        {-65536.0f, 0xFC00},
        {1e30f, 0x7C00},
        {std::numeric_limits<float>::infinity(), 0x7C00},
        {-std::numeric_limits<float>::infinity(), 0xFC00},
        {std::ldexp(1.0f, -14), 0x0400},                     // smallest normal
        {std::nextafter(std::ldexp(1.0f, -14), 0.0f), 0x03FF},  // largest subnormal
        {std::ldexp(1.0f, -24), 0x0001},                     // smallest subnormal
        {std::ldexp(1.99f, -24), 0x0001},
        {std::ldexp(1.0f, -25), 0x0000},
        {-std::ldexp(1.0f, -25), 0x8000},
        {std::numeric_limits<float>::denorm_min(), 0x0000},
        {std::ldexp(3.5f, -20), 0x0038},  // subnormal 56 units
    };
    for (const Case& c : cases)
        EXPECT_EQ(bits_of(c.in), c.bits) << "input " << c.in;
}

TEST(PlatformHalf, NanStaysNan) {
    const float nans[] = {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::signaling_NaN()};
    for (float f : nans) {
        const half h(f);
        EXPECT_TRUE(half_float::isnan(h)) << std::hex << half_to_bits(h);
        EXPECT_TRUE(std::isnan(static_cast<float>(h)));
        // The sign of a NaN has to be compared through signbit, since a NaN compares unequal to
        // everything, itself included.
        EXPECT_EQ(half_float::signbit(h), std::signbit(f));
    }
    // Every NaN bit pattern widens to a NaN.
    for (std::uint32_t b = 0x7C01; b <= 0x7FFF; ++b)
        ASSERT_TRUE(std::isnan(static_cast<float>(half_from_bits(static_cast<std::uint16_t>(b)))));
}

// Every non-NaN half widens exactly and narrows back to itself; every float
// strictly between two neighbouring halves narrows to the one nearer zero.
TEST(PlatformHalf, ExhaustiveTruncation) {
    // The counter is wider than 16 bits because a uint16_t could never exceed 0xFFFF and the loop
    // would not end.
    for (std::uint32_t b = 0; b <= 0xFFFF; ++b) {
        const half h = half_from_bits(static_cast<std::uint16_t>(b));
        if (half_float::isnan(h)) continue;
        const float x = h;
        ASSERT_EQ(bits_of(x), b);
        // With the sign bit masked off, one bound serves both signs: adding 1 to the bits steps
        // away from zero for positive and negative values alike, also across exponents (0x3FFF to
        // 0x4000 is just under 2 to 2).
        const std::uint32_t mag = b & 0x7FFF;
        if (mag >= 0x7BFF) continue;  // the top finite value and infinity have no finite successor
        const float next = half_from_bits(static_cast<std::uint16_t>(b + 1));
        // The midpoint is exact in float, as it needs one significant bit more than a half's 11
        // and float has 24. For 0x3C00 it is 1 + 2^-11.
        const float mid = x + (next - x) / 2;
        // The last float before the next half is the furthest input that must still narrow to b.
        const float justBelow = std::nextafter(next, x);
        ASSERT_EQ(bits_of(mid), b) << std::hex << b;
        ASSERT_EQ(bits_of(justBelow), b) << std::hex << b;
    }
}

TEST(PlatformHalf, ArithmeticTruncatesResult) {
    const half one(1.0f);
    const half small(std::ldexp(1.5f, -11));  // 3/4 of one unit in the last place of 1
    EXPECT_EQ(half_to_bits(one + small), 0x3C00);  // nearest would give 0x3C01
    EXPECT_EQ(half_to_bits(-(one + small)), 0xBC00);
    // Below 1 the spacing is 2^-11, so the exact difference is 2046.5 units and is cut to 2046.
    EXPECT_EQ(half_to_bits(one - small), 0x3BFE);  // 0.99926758 cut to 0.99902344
    EXPECT_EQ(half_to_bits(half(0.7f) * half(2.0f)), half_to_bits(half(1.3994140625f)));
    EXPECT_EQ(static_cast<float>(half(1.0f) / half(4.0f)), 0.25f);
    half acc(0.5f);
    acc += half(0.25f);
    EXPECT_EQ(static_cast<float>(acc), 0.75f);
    // The sum, 70000, is past 65536, so it becomes infinity instead of stopping at the largest
    // finite value.
    EXPECT_EQ(half_to_bits(half(60000.0f) + half(10000.0f)), 0x7C00);
}

TEST(PlatformHalf, ComparisonsAndSign) {
    EXPECT_TRUE(half(1.0f) < half(2.0f));
    EXPECT_TRUE(half(-1.0f) < half(0.0f));
    EXPECT_TRUE(half(0.0f) == half(-0.0f));
    const half nan = std::numeric_limits<half>::quiet_NaN();
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(nan != nan);
    EXPECT_FALSE(nan < half(1.0f));
    // This fails if >= is written as the negation of <, which would be true for NaN.
    EXPECT_FALSE(nan >= half(1.0f));
    EXPECT_EQ(half_to_bits(-half(0.0f)), 0x8000);
    // The XOR leaves just the bits that negation changed, so the check holds whatever payload the
    // NaN carries.
    EXPECT_EQ(half_to_bits(-nan) ^ half_to_bits(nan), 0x8000);
    EXPECT_EQ(half_to_bits(half()), 0x0000);
}

TEST(PlatformHalf, NumericLimits) {
    using L = std::numeric_limits<half>;
    static_assert(L::is_specialized, "specialised");
    EXPECT_EQ(static_cast<float>(L::max()), 65504.0f);
    EXPECT_EQ(static_cast<float>(L::lowest()), -65504.0f);
    EXPECT_EQ(static_cast<float>(L::min()), std::ldexp(1.0f, -14));
    EXPECT_EQ(static_cast<float>(L::denorm_min()), std::ldexp(1.0f, -24));
    EXPECT_EQ(static_cast<float>(L::epsilon()), std::ldexp(1.0f, -10));
    EXPECT_TRUE(std::isinf(static_cast<float>(L::infinity())));
    EXPECT_TRUE(std::isnan(static_cast<float>(L::quiet_NaN())));
    EXPECT_TRUE(std::isnan(static_cast<float>(L::signaling_NaN())));
    EXPECT_EQ(L::round_style, std::round_indeterminate);
    EXPECT_EQ(L::digits, 11);
    // numeric_limits exponents are one above the power of two of the leading bit: 65504 lies in
    // [2^15, 2^16), giving 16, and the smallest normal 2^-14 gives -13.
    EXPECT_EQ(L::max_exponent, 16);
    EXPECT_EQ(L::min_exponent, -13);
}

}  // namespace
