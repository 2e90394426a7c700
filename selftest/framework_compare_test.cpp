// Tolerances, the mismatch report and the comparators (image, N-d, voxel,
// reduction), with the reduction helpers.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <half.hpp>
#include <vexo.h>

#include "framework/compare.hpp"
#include "framework/reduction.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/tolerance.hpp"
#include "framework/value_text.hpp"
#include "selftest/support.hpp"

namespace {

using selftest::xywh;
using selftest::ltrb;

using namespace vexotest;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Gives a passing result a text of its own, since its message is empty. A test that expects a
// failure report then fails with "<success>" in view.
std::string report(const Mismatches& m) {
    const testing::AssertionResult r = m.result();
    return r ? std::string("<success>") : std::string(r.message());
}

// ---- tolerances ----------------------------------------------------------------

TEST(FrameworkTolerance, LookupByNameAndPresets) {
    // Five different values, so that a lookup which picks the wrong field cannot return the right
    // number.
    constexpr Tolerance t{1, 2, 3, 4, 5};  // u8, i8, i16, f16, f32
    static_assert(t(DType::I8) == 2, "usable in constant expressions");
    EXPECT_EQ(t(DType::U8), 1);
    EXPECT_EQ(t(DType::I8), 2);
    EXPECT_EQ(t(DType::I16), 3);
    EXPECT_EQ(t(DType::F16), 4);
    EXPECT_EQ(t(DType::F32), 5);
    // A type outside the enum gets 0, the strictest tolerance, so it cannot let a difference
    // through.
    EXPECT_EQ(t(static_cast<DType>(7)), 0);
    // Gives a changed copy: the I8 entry becomes 9 and the other four keep their values.
    const Tolerance w = t.with_i8(9);
    EXPECT_EQ((std::vector<double>{w.u8, w.i8, w.i16, w.f16, w.f32}), (std::vector<double>{1, 9, 3, 4, 5}));

    // The integer types allow one step of rounding, and the floating types an absolute difference
    // in the units of the stored values.
    EXPECT_EQ(kRoundingTolerance(DType::U8), 1);
    EXPECT_EQ(kRoundingTolerance(DType::I8), 1);
    EXPECT_EQ(kRoundingTolerance(DType::I16), 1);
    EXPECT_EQ(kRoundingTolerance(DType::F16), 0.005);
    EXPECT_EQ(kRoundingTolerance(DType::F32), 0.002);
    for (DType d : {DType::U8, DType::F16, DType::F32, DType::I8, DType::I16}) EXPECT_EQ(kExact(d), 0);

    // A plain number converts implicitly to a purely absolute bound, which lets the comparators
    // below be called with 0.0 or 1.0.
    const Bound bare = 0.25;
    EXPECT_EQ(bare.abs, 0.25);
    EXPECT_EQ(bare.rel, 0);
    // The bound is abs + rel * |reference|: 0.00001 + 0.000001 * 1000 = 0.00101. The negative
    // reference shows that its magnitude counts, not its sign.
    EXPECT_DOUBLE_EQ(Bound(1e-5, 1e-6)(-1000), 0.00101);
    // Rounded once: 3 * 0.3 + 0.1 is exactly 1 as a fused multiply-add, one
    // ulp below 1 when the product is rounded first; the collector agrees.
    EXPECT_EQ(Bound(0.1, 0.3)(3.0), 1.0);
    EXPECT_EQ(Bound(0.1, 0.3)(-3.0), 1.0);
}

// ---- the mismatch report -----------------------------------------------------

TEST(FrameworkMismatches, NothingCheckedIsSuccess) {
    // A collector that was given no values succeeds, which is what a comparison over empty regions
    // relies on.
    Mismatches m(0.0);
    EXPECT_TRUE(m.result());
    EXPECT_EQ(std::string(m.result().message()), "");
}

TEST(FrameworkMismatches, BoundIsInclusiveAndRelative) {
    Mismatches m(kRoundingTolerance(DType::U8));
    // A difference equal to the tolerance passes, on either side of the reference.
    m.check(129, 128, "a");
    m.check(127, 128, "b");
    EXPECT_TRUE(m.result());
    m.check(130, 128, "c");
    // The total counts passing values too: three were checked and one failed.
    EXPECT_EQ(report(m), "1 of 3 values exceeded tolerance:\n  at c: actual=130 reference=128 diff=2 tolerance=1");

    // One fused multiply-add: 3 * 0.3 + 0.1 is exactly 1 when rounded once,
    // 0.9999999999999999 when the product is rounded first.
    Mismatches fused(Bound(0.1, 0.3));
    // The difference is 1 and so is the bound. If the product were rounded first, the bound would
    // fall one step short of 1 and this check would fail.
    fused.check(4.0, 3.0, "f");
    EXPECT_TRUE(fused.result()) << fused.result().message();

    Mismatches rel(Bound(1e-5, 1e-6));
    // The difference 0.0011 is just above the bound 0.00101. The actual value is shown with seven
    // digits, because six would read "1000", the same as the reference.
    rel.check(1000.0011, 1000, "x");
    EXPECT_EQ(report(rel),
              "1 of 1 values exceeded tolerance:\n  at x: actual=1000.001 reference=1000 diff=0.0011 tolerance=0.00101");
}

// Values that six digits already tell apart read as a stream writes them;
// whole numbers are written whole.
TEST(FrameworkMismatches, NumbersUseTheStreamDefaults) {
    Mismatches m(0.0);
    m.check(12, 0.05, "p");
    m.check(1.0 / 255.0, 0.00001, "q");
    // A stream would print 1e6 as "1e+06"; the report writes whole numbers out in full.
    m.check(1e6, 0, "r");
    EXPECT_EQ(report(m),
              "3 of 3 values exceeded tolerance:"
              "\n  at p: actual=12 reference=0.05 diff=11.95 tolerance=0"
              "\n  at q: actual=0.00392157 reference=1e-05 diff=0.00391157 tolerance=0"
              "\n  at r: actual=1000000 reference=0 diff=1000000 tolerance=0");
}

// A located line never shows two values that differ as the same text: whole
// numbers whole, any other value with the fewest digits (six at least, 17 at
// most) that tell it from its partner, the actual value from the reference
// and the difference from the tolerance.
TEST(FrameworkMismatches, LinesTellTheValuesApart) {
    // Two neighbouring floats widened to double. They are 0.1000000015 and 0.1000000089, which
    // first differ when rounded to eight digits, as 0.1 and 0.10000001.
    const double tenth = 0.1f, nextTenth = std::nextafter(0.1f, 1.0f);
    struct Row {
        double actual, reference;
        Bound bound;
        const char* line;
    };
    // Each row gives the complete tail of its report line. The diff and tolerance columns follow
    // the same rule as the two values, so the last row shows 0.0020000001 beside 0.002 and not
    // 0.002 twice.
    const Row rows[] = {
        // A sum off by one: 3.264e+06 beside 3.264e+06 in six digits.
        {3264001, 3264000, 0.0, "actual=3264001 reference=3264000 diff=1 tolerance=0"},
        {9792000, 9792001, 0.0, "actual=9792000 reference=9792001 diff=1 tolerance=0"},
        // F32 values one unit in the last place apart, either way round.
        {tenth, nextTenth, 0.0, "actual=0.1 reference=0.10000001 diff=7.45058e-09 tolerance=0"},
        {nextTenth, tenth, 0.0, "actual=0.10000001 reference=0.1 diff=7.45058e-09 tolerance=0"},
        {1.00000011920928955078125, 1, 0.0, "actual=1.0000001 reference=1 diff=1.19209e-07 tolerance=0"},
        // Negative whole numbers, and a whole number beside a fraction.
        {-7, -5, 0.0, "actual=-7 reference=-5 diff=2 tolerance=0"},
        {-3091, -3092, 0.5, "actual=-3091 reference=-3092 diff=1 tolerance=0.5"},
        {3264000.5, 3264000, 0.25, "actual=3264000.5 reference=3264000 diff=0.5 tolerance=0.25"},
        // Large whole numbers, up to 2^53 and to the ends of a 64-bit integer.
        {12345679, 12345678, 0.0, "actual=12345679 reference=12345678 diff=1 tolerance=0"},
        {9007199254740992.0, 9007199254740990.0, 1.0,
         "actual=9007199254740992 reference=9007199254740990 diff=2 tolerance=1"},
        {-9223372036854775808.0, 0, 0.0, "actual=-9223372036854775808 reference=0 diff=9.22337e+18 tolerance=0"},
        {1e20, std::nextafter(1e20, 0.0), 0.0, "actual=1e+20 reference=9.999999999999998e+19 diff=16384 tolerance=0"},
        {std::nextafter(1e20, 2e20), 1e20, 0.0, "actual=1.0000000000000002e+20 reference=1e+20 diff=16384 tolerance=0"},
        // Fractions six digits tell apart, as a stream writes them.
        {0.75, 0.5, 0.0, "actual=0.75 reference=0.5 diff=0.25 tolerance=0"},
        {0.04315185546875, 0.0431213378906250, 1e-5,
         "actual=0.0431519 reference=0.0431213 diff=3.05176e-05 tolerance=1e-05"},
        {-0.333333, 0.25, 0.0, "actual=-0.333333 reference=0.25 diff=0.583333 tolerance=0"},
        // A whole number beside one that is not: the other never reads on its wrong side,
        // nor as a whole number, so that the line agrees with its diff.
        {1234566.5, 1234567.0, 0.0, "actual=1234566.5 reference=1234567 diff=0.5 tolerance=0"},
        {1234567.5, 1234567.0, 0.0, "actual=1234567.5 reference=1234567 diff=0.5 tolerance=0"},
        {100000.5, 100001.0, 0.0, "actual=100000.5 reference=100001 diff=0.5 tolerance=0"},
        {37344603.0, 37344602.5, 0.0, "actual=37344603 reference=37344602.5 diff=0.5 tolerance=0"},
        {-255.75, -256.0, 0.125, "actual=-255.75 reference=-256 diff=0.25 tolerance=0.125"},
        // Fractions that six digits round to a whole number.
        {0.9999999, 0.5, 0.0, "actual=0.9999999 reference=0.5 diff=0.5 tolerance=0"},
        {2999999.75, 0.0, 1e6, "actual=2999999.8 reference=0 diff=2999999.8 tolerance=1000000"},
        // A difference just beyond the tolerance, apart from it.
        {0.5020000001, 0.5, 0.002, "actual=0.502 reference=0.5 diff=0.0020000001 tolerance=0.002"},
    };
    for (const Row& r : rows) {
        // A new collector for each row keeps the header at "1 of 1" and the report at a single
        // line.
        Mismatches m(r.bound);
        m.check(r.actual, r.reference, "w");
        EXPECT_EQ(report(m), std::string("1 of 1 values exceeded tolerance:\n  at w: ") + r.line);
    }

    // NaN and the infinities read as a stream writes them.
    const auto streamed = [](double v) {
        std::ostringstream os;
        os << v;
        return os.str();
    };
    // Rows where a value or the reference is not finite, so the digit rule for telling two numbers
    // apart has nothing to work on.
    struct Special {
        double actual, reference;
        Bound bound;
    };
    // The first row has the bound 1e300: a NaN must fail however wide the bound is.
    for (const Special& r : {Special{kNaN, 1, 1e300}, Special{0.5, kNaN, 0.0}, Special{kInf, 5, 0.0},
                             Special{-kInf, 2, 0.5}, Special{3, kInf, 0.0}}) {
        Mismatches m(r.bound);
        m.check(r.actual, r.reference, "s");
        // The expected diff and tolerance are computed by the same expressions instead of being
        // spelled out. Some of them are NaN, and a NaN can stream as "nan" or "-nan". An infinite
        // reference gives one even with rel = 0, since 0 * inf is NaN.
        const double diff = std::fabs(r.actual - r.reference), tolerance = r.bound(r.reference);
        EXPECT_EQ(report(m), "1 of 1 values exceeded tolerance:\n  at s: actual=" +
                                 (std::isfinite(r.actual) ? value_text(r.actual) : streamed(r.actual)) +
                                 " reference=" +
                                 (std::isfinite(r.reference) ? value_text(r.reference) : streamed(r.reference)) +
                                 " diff=" + streamed(diff) + " tolerance=" + streamed(tolerance));
    }
    // A finite partner does not change how an infinity is written.
    EXPECT_EQ(value_text(kInf, 1), "inf");
    EXPECT_EQ(value_text(-kInf, 1), "-inf");
}

// Two values that differ never read the same, beside each other, and read
// in their own order: F32 and F64 neighbours of values a case meets (the
// input pattern's levels, sums, values near the ends of the ranges), and
// whole numbers beside the halves next to them, from 1e-8 to 1e19.
TEST(FrameworkMismatches, NeighboursNeverReadTheSame) {
    // Zero, both signs, very small and very large values, and the powers 2^53 and 2^63: from 2^53
    // on a double has no fractional part, and 2^63 is just past the largest signed 64-bit integer.
    std::vector<double> bases = {0, 1, -1, 0.5, 1e-30, 1e30, 255, -128, 3264000, 9792000.25, 0x1p53, 0x1p63};
    // Every seventh level from 0/255 to 252/255, rounded to float first as an F32 buffer would
    // hold it.
    for (int b = 0; b < 256; b += 7) bases.push_back(static_cast<float>(b / 255.0));
    std::vector<std::pair<double, double>> pairs;
    for (double base : bases) {
        const float f = static_cast<float>(base);
        // Neighbours up and down in both precisions. A float neighbour lies much further away than
        // a double one, so few digits suffice for the former while the latter may need all 17.
        for (double other : {static_cast<double>(std::nextafter(f, 1e38f)), static_cast<double>(std::nextafter(f, -1e38f)),
                             std::nextafter(base, 1e300), std::nextafter(base, -1e300)}) {
            // Pairs each neighbour with the base and with the base rounded to float. The two can
            // coincide, and a pair of equal values is skipped in the checking loop.
            for (double v : {base, static_cast<double>(f)}) pairs.emplace_back(v, other);
        }
    }
    // Steps by a factor of 3.7 and not 10, so that the leading digits vary from one magnitude to
    // the next.
    for (double magnitude = 1e-8; magnitude < 1e19; magnitude *= 3.7) {
        const float f = static_cast<float>(magnitude);
        for (double other : {std::nextafter(magnitude, 0.0), std::nextafter(magnitude, 1e300),
                             static_cast<double>(std::nextafter(f, 0.0f)), static_cast<double>(std::nextafter(f, 1e38f))}) {
            pairs.emplace_back(magnitude, other);
            pairs.emplace_back(static_cast<double>(f), other);
        }
        // A whole number of at least 1, even for the smallest magnitudes, where floor gives 0.
        const double whole = std::floor(magnitude * 1.37) + 1;
        // From 2^53 upwards adding or subtracting a half can round back to the whole number
        // itself. Such pairs are equal and are skipped below.
        for (double other : {whole - 0.5, whole + 0.5, std::nextafter(whole, 0.0), std::nextafter(whole, 1e300),
                             static_cast<double>(std::nextafter(static_cast<float>(whole), 0.0f)),
                             static_cast<double>(std::nextafter(static_cast<float>(whole), 1e38f))}) {
            pairs.emplace_back(whole, other);
            // The mirrored pair, in which the order of the two values is reversed.
            pairs.emplace_back(-whole, -other);
        }
    }
    for (const auto& [v, other] : pairs) {
        if (v == other) continue;
        const std::string a = value_text(v, other), b = value_text(other, v);
        // The texts are compared as numbers read back with strtod, since two different texts such
        // as "1e+20" and "100000000000000000000" could still mean the same value.
        const double readA = std::strtod(a.c_str(), nullptr), readB = std::strtod(b.c_str(), nullptr);
        EXPECT_NE(readA, readB) << a << " beside " << b << " (" << std::hexfloat << v << ", " << other << ")";
        // Rounding each side on its own could swap the two or push one past the other; the order
        // of the printed numbers must be that of the values.
        EXPECT_EQ(readA < readB, v < other)
            << a << " beside " << b << " read in the other order (" << std::hexfloat << v << ", " << other << ")";
        // A value beside itself needs no extra digits and reads as it does alone.
        EXPECT_EQ(value_text(v, v), value_text(v));
        // A number that is not whole never reads as one, alone or beside another.
        for (const std::string& text : {a, value_text(v)}) {
            const double read = std::strtod(text.c_str(), nullptr);
            // Tests v itself for being whole, then the number that its text reads as. 0.9999999,
            // for instance, must not appear as 1.
            if (std::isfinite(v) && v != std::trunc(v)) {
                EXPECT_NE(read, std::trunc(read)) << text << " (" << std::hexfloat << v << ")";
            }
        }
    }
}

TEST(FrameworkMismatches, NaNAndInfinity) {
    // Both parts of the bound are huge, so neither NaN can fail because of a tight tolerance.
    // Every ordered comparison with NaN is false, and the collector has to count that as a
    // failure.
    Mismatches nan(Bound(1e300, 1e300));
    nan.check(kNaN, 1, "a");
    nan.check(1, kNaN, "b");
    const std::string text = report(nan);
    // rfind with position 0 matches at the very start or not at all, so this is a prefix test. The
    // same form is used in the tests below.
    EXPECT_EQ(text.rfind("2 of 2 values exceeded tolerance:", 0), 0u) << text;
    // Accepts either sign, since the sign with which a NaN prints differs between platforms.
    EXPECT_TRUE(text.find("at a: actual=nan ") != std::string::npos ||
                text.find("at a: actual=-nan ") != std::string::npos)
        << text;
}

// Against an infinite reference only the same infinity passes, whatever the
// bound: finite values, the other infinity and NaN fail.
TEST(FrameworkMismatches, InfiniteReferencePassesOnlyTheSameInfinity) {
    struct Row {
        double actual, reference;
        bool passes;
    };
    // Equal infinities have to pass although their difference, inf - inf, is NaN; the plain
    // comparison of a difference with a bound cannot decide these rows.
    const Row rows[] = {
        {kInf, kInf, true},      {-kInf, -kInf, true},  {0, kInf, false},     {-1e30, kInf, false},
        {1e308, kInf, false},    {-kInf, kInf, false},  {kInf, -kInf, false}, {0, -kInf, false},
        {kNaN, kInf, false},     {kNaN, -kInf, false},
    };
    // With rel above 0 the bound itself becomes infinite, and an infinite difference would satisfy
    // "diff <= bound". These bounds check that 0 against an infinite reference still fails.
    for (Bound bound : {Bound(0, 0), Bound(1e300, 0), Bound(0, 1e-6), Bound(1, 0.5)}) {
        for (const Row& r : rows) {
            Mismatches m(bound);
            m.check(r.actual, r.reference, "x");
            EXPECT_EQ(static_cast<bool>(m.result()), r.passes)
                << "actual=" << r.actual << " reference=" << r.reference << " abs=" << bound.abs
                << " rel=" << bound.rel;
        }
    }
    // A finite reference keeps the fused bound; an infinite actual fails it.
    Mismatches finite(Bound(1, 0.5));
    // The bound is 1 + 0.5 * 2 = 2 and the difference is 1, so this passes; the infinite actual
    // value below adds the one failure.
    finite.check(3, 2, "a");
    EXPECT_TRUE(finite.result());
    finite.check(kInf, 2, "b");
    EXPECT_EQ(report(finite).rfind("1 of 2 values", 0), 0u);
}

TEST(FrameworkMismatches, TenLocatedLinesThenACount) {
    // Counts just below, at and just above the limit of ten lines, and one well above it.
    for (std::size_t failures : {9u, 10u, 11u, 25u}) {
        Mismatches m(0.5);
        std::string expected;
        for (std::size_t i = 0; i < failures + 3; ++i) {
            // The first three values pass, so the total is failures + 3 and the first located line
            // is v3.
            const bool bad = i >= 3;
            m.check(bad ? 2.0 : 1.0, 1.0, "v" + std::to_string(i));
            // The test of bad must come first: i is unsigned, and i - 3 would wrap around for i
            // below 3.
            if (bad && i - 3 < 10) expected += "\n  at v" + std::to_string(i) + ": actual=2 reference=1 diff=1 tolerance=0.5";
        }
        expected = std::to_string(failures) + " of " + std::to_string(failures + 3) + " values exceeded tolerance:" +
                   expected;
        // The closing line appears when something was left out: 10 failures have none, 11 end in
        // "(1 more)" and 25 in "(15 more)".
        if (failures > 10) expected += "\n  ... (" + std::to_string(failures - 10) + " more)";
        EXPECT_EQ(report(m), expected) << failures;
    }
}

TEST(FrameworkMismatches, NamedAndBracketCoordinates) {
    EXPECT_EQ(named_coord({{"n", 0}, {"c", 2}, {"row", 5}, {"col", 17}}), "n=0 c=2 row=5 col=17");
    EXPECT_EQ(named_coord({}), "");
    // A coordinate above the range of a signed 32-bit integer must not turn negative in the text.
    EXPECT_EQ(named_coord({{"x", 4000000000u}}), "x=4000000000");
    EXPECT_EQ(bracket_coord({1, 4, 11, 18}), "[1,4,11,18]");
    EXPECT_EQ(bracket_coord({}), "[]");
}

// ---- image comparison ----------------------------------------------------------

// A 2x3x36x48 packed U8 batch, padded, whose golden and actual buffers agree.
struct ImageFixture {
    // Must stay declared before the two buffers: members are initialised in declaration order, and
    // the constructor sizes the buffers from d.
    VexotDesc d = make_descriptor({2, 3, 36, 48}, DType::U8, Layout::PKD3, true);
    std::vector<unsigned char> golden, actual;
    // The golden buffer is filled and then copied, so the two agree in the padding as well, and a
    // test has exactly the differences it plants.
    ImageFixture() : golden(element_count(d)), actual(element_count(d)) {
        fill_input(golden.data(), golden.size(), DType::U8, 0);
        actual = golden;
    }
    // Gives access to one element by image, channel, row and column through the descriptor, so the
    // tests need not know the strides of the padded layout. The buffer must have been sized for d.
    unsigned char& at(std::vector<unsigned char>& v, Vexo32u n, Vexo32u c, Vexo32u y, Vexo32u x) {
        return v[plane_index(d, plane_base(d, n, c), y, x)];
    }
};

TEST(FrameworkCompareRoi, ComparesTheRegionSizedBlockAtTheOrigin) {
    ImageFixture f;
    const std::vector<VexotROI> partial = make_roi(f.d, Roi::Partial);  // {12, 9, 24, 18}
    // Outside the 18 x 24 block at the origin: never compared.
    f.at(f.actual, 0, 0, 20, 0) += 50;   // row 20
    // Adding 50 may wrap in an unsigned char, but the result still differs from the golden value
    // by more than 1, which the full-region check below needs.
    f.at(f.actual, 1, 2, 0, 30) += 50;   // column 30
    // A padded row holds 56 pixels of 3 channels = 168 elements, 144 of them image data. The loop
    // overwrites elements 144 to 167 in the 36 rows of image 0.
    for (std::size_t row = 0; row < 36; ++row)  // row slack, columns 48 .. 55
        for (std::size_t i = 48 * 3; i < 56 * 3; ++i) f.actual[row * 168 + i] = 99;
    EXPECT_TRUE(compare_roi<unsigned char>(f.actual.data(), f.golden.data(), f.d, partial.data(), VexotRoiType::XYWH,
                                           0.0));

    // Inside: the last element of the block, and the block's first element of image 1.
    f.at(f.actual, 0, 2, 17, 23) = static_cast<unsigned char>(f.at(f.golden, 0, 2, 17, 23) + 3);
    f.at(f.actual, 1, 0, 0, 0) = static_cast<unsigned char>(f.at(f.golden, 1, 0, 0, 0) - 2);
    const testing::AssertionResult r =
        compare_roi<unsigned char>(f.actual.data(), f.golden.data(), f.d, partial.data(), VexotRoiType::XYWH, 1.0);
    ASSERT_FALSE(r);
    const std::string text = r.message();
    const std::string g0 = std::to_string(f.at(f.golden, 0, 2, 17, 23));
    const std::string g1 = std::to_string(f.at(f.golden, 1, 0, 0, 0));
    // 18 rows x 24 columns x 3 channels x 2 images = 2592 values. The region starts at column 12
    // and row 9 of the source, but the compared block and the reported coordinates start at 0,
    // where the output is written.
    EXPECT_EQ(text, "2 of 2592 values exceeded tolerance:\n  at n=0 c=2 row=17 col=23: actual=" +
                        std::to_string(f.at(f.actual, 0, 2, 17, 23)) + " reference=" + g0 +
                        " diff=3 tolerance=1\n  at n=1 c=0 row=0 col=0: actual=" +
                        std::to_string(f.at(f.actual, 1, 0, 0, 0)) + " reference=" + g1 + " diff=2 tolerance=1");

    // Full regions compare the whole image: the row-20 difference now shows.
    const std::vector<VexotROI> full = make_roi(f.d, Roi::Full);
    const testing::AssertionResult rf =
        compare_roi<unsigned char>(f.actual.data(), f.golden.data(), f.d, full.data(), VexotRoiType::XYWH, 1.0);
    ASSERT_FALSE(rf);
    // Now 2 x 3 x 36 x 48 = 10368 values are compared. The four failures are the two inside the
    // block and the two outside it; the overwritten slack still does not count.
    EXPECT_EQ(std::string(rf.message()).rfind("4 of 10368 values exceeded tolerance:", 0), 0u) << rf.message();
}

TEST(FrameworkCompareRoi, ReportOrderAndLimit) {
    // Thirteen failures in walk order: channel outside row outside column.
    ImageFixture f;
    const std::vector<VexotROI> partial = make_roi(f.d, Roi::Partial);
    struct Bad {
        Vexo32u c, y, x;
        unsigned char ref, act;
    };
    // Listed in the order in which the comparator visits them, so the expected lines can be built
    // in one pass. One row has the actual value below the reference, to show that diff is a
    // magnitude.
    const Bad bad[] = {{0, 0, 3, 128, 130}, {0, 0, 9, 10, 12},  {0, 1, 0, 10, 12}, {0, 1, 5, 10, 12},
                       {0, 4, 4, 10, 12},   {0, 7, 1, 10, 12},  {0, 9, 9, 10, 12}, {0, 17, 0, 10, 12},
                       {1, 0, 0, 10, 12},   {1, 2, 7, 3, 0},    {1, 5, 5, 10, 12}, {2, 0, 0, 10, 12},
                       {2, 17, 23, 10, 12}};
    std::string lines;
    for (std::size_t i = 0; i < 13; ++i) {
        const Bad& b = bad[i];
        // Sets both sides, so that each failing pair has known values whatever the input pattern
        // holds there.
        f.at(f.golden, 0, b.c, b.y, b.x) = b.ref;
        f.at(f.actual, 0, b.c, b.y, b.x) = b.act;
        // The last three rows are planted in the buffers but add no line; they appear as the "(3
        // more)" at the end.
        if (i < 10)
            lines += "\n  at " + named_coord({{"n", 0}, {"c", b.c}, {"row", b.y}, {"col", b.x}}) +
                     ": actual=" + std::to_string(b.act) + " reference=" + std::to_string(b.ref) + " diff=" +
                     std::to_string(b.act > b.ref ? b.act - b.ref : b.ref - b.act) + " tolerance=1";
    }
    const testing::AssertionResult r = compare_roi<unsigned char>(f.actual.data(), f.golden.data(), f.d,
                                                                  partial.data(), VexotRoiType::XYWH,
                                                                  kRoundingTolerance(DType::U8));
    ASSERT_FALSE(r);
    EXPECT_EQ(std::string(r.message()), "13 of 2592 values exceeded tolerance:" + lines + "\n  ... (3 more)");
    // Checks two of the composed lines against literal text, so that a fault in named_coord cannot
    // hide in both the expected and the actual report.
    EXPECT_NE(lines.find("at n=0 c=0 row=0 col=3: actual=130 reference=128 diff=2 tolerance=1"), std::string::npos);
    EXPECT_NE(lines.find("at n=0 c=1 row=2 col=7: actual=0 reference=3 diff=3 tolerance=1"), std::string::npos);
}

TEST(FrameworkCompareRoi, EmptyRegionsLtrbBlocksAndOnePlaneImages) {
    const VexotDesc d = make_descriptor({2, 1, 6, 9}, DType::F32, Layout::PLN1, true);
    std::vector<float> golden(element_count(d), 0.5f), actual(element_count(d), 0.5f);
    // One region has zero width and the other zero height; either is enough to make the region
    // empty.
    const VexotROI none[2] = {xywh(2, 2, 0, 3), xywh(2, 2, 3, 0)};
    // A difference at the very first element, which an empty region must not touch. It stays in
    // place and is counted in the check of the strip below.
    actual[0] = 7.f;
    EXPECT_TRUE(compare_roi<float>(actual.data(), golden.data(), d, none, VexotRoiType::XYWH, 0.0));

    // LTRB lt (2, 3), rb (5, 3): a block 4 wide and 1 high at the origin.
    const VexotROI strip[2] = {ltrb(2, 3, 5, 3), ltrb(2, 3, 5, 3)};
    actual[plane_index(d, plane_base(d, 1, 0), 0, 4)] = 0.25f;  // outside the 4-wide block
    actual[plane_index(d, plane_base(d, 1, 0), 1, 0)] = 0.25f;  // below it
    actual[plane_index(d, plane_base(d, 1, 0), 0, 3)] = 0.75f;  // its last element
    const testing::AssertionResult r =
        compare_roi<float>(actual.data(), golden.data(), d, strip, VexotRoiType::LTRB, 0.0);
    ASSERT_FALSE(r);
    // Both corners belong to an LTRB region, so its width is 5 - 2 + 1 = 4 and its height 3 - 3 +
    // 1 = 1: four values in each of two images, 8 in all. The 7 is the element set before the
    // first check.
    EXPECT_EQ(std::string(r.message()),
              "2 of 8 values exceeded tolerance:\n  at n=0 c=0 row=0 col=0: actual=7 reference=0.5 diff=6.5 "
              "tolerance=0\n  at n=1 c=0 row=0 col=3: actual=0.75 reference=0.5 diff=0.25 tolerance=0");
}

TEST(FrameworkCompareRoi, HalfValuesAreComparedAsStored) {
    const VexotDesc d = make_descriptor({1, 3, 2, 2}, DType::F16, Layout::PLN3, true);
    std::vector<half_float::half> golden(element_count(d)), actual(element_count(d));
    fill_input(golden.data(), golden.size(), DType::F16, 0);
    // Copies the filled buffer, so the single element changed below is the one difference.
    actual = golden;
    const std::vector<VexotROI> roi = make_roi(d, Roi::Full);
    EXPECT_TRUE(compare_roi<half_float::half>(actual.data(), golden.data(), d, roi.data(), VexotRoiType::XYWH, 0.0));
    // One unit in the last place of 11/255 (0x2985 -> 0x2986): about 1.5e-5.
    actual[0] = half_float::half(0.04315185546875f);
    const testing::AssertionResult r =
        compare_roi<half_float::half>(actual.data(), golden.data(), d, roi.data(), VexotRoiType::XYWH, 1e-5);
    ASSERT_FALSE(r);
    // The total is 3 channels x 2 x 2 pixels = 12. Both values are shown in six digits, which
    // already tell them apart.
    EXPECT_EQ(std::string(r.message()),
              "1 of 12 values exceeded tolerance:\n  at n=0 c=0 row=0 col=0: actual=0.0431519 reference=0.0431213 "
              "diff=3.05176e-05 tolerance=1e-05");
}

// ---- N-d comparison ------------------------------------------------------------

TEST(FrameworkCompareNd, LocatesByBracketCoordinate) {
    const VexotGenericDesc d = make_generic_descriptor({2, 5, 12, 19}, DType::U8, VexotLayout::NCHW, -1);
    std::vector<unsigned char> golden(generic_element_count(d)), actual;
    fill_input_nd(golden.data(), d, DType::U8, 0);
    actual = golden;
    EXPECT_TRUE(compare_nd<unsigned char>(actual.data(), golden.data(), d, 0.0));

    // The last index along every axis of {2, 5, 12, 19}, so the walk has to reach the final
    // element to find the difference.
    const std::size_t o = nd_offset(d, {1, 4, 11, 18});
    // Overwrites both sides with fixed numbers so that the expected message can be literal.
    golden[o] = 13;
    actual[o] = 12;
    const testing::AssertionResult r = compare_nd<unsigned char>(actual.data(), golden.data(), d, 0.0);
    ASSERT_FALSE(r);
    EXPECT_EQ(std::string(r.message()),
              "1 of 2280 values exceeded tolerance:\n  at [1,4,11,18]: actual=12 reference=13 diff=1 tolerance=0");
}

TEST(FrameworkCompareNd, FirstTenInRowMajorOrderAndSlackIgnored) {
    const NdDims dims{2, 3, 5, 20};
    const VexotGenericDesc d = make_generic_descriptor(dims, DType::F32, VexotLayout::NCHW, 3);  // rows of 24
    std::vector<float> golden(generic_element_count(d), 0.f), actual(generic_element_count(d), 0.f);
    fill_input_nd(golden.data(), d, DType::F32, 1);
    fill_input_nd(actual.data(), d, DType::F32, 1);
    // Each stored row has 24 elements, 20 of them logical, so elements 20 to 23 belong to no
    // coordinate and must not be compared.
    for (std::size_t i = 20; i < 24; ++i) actual[i] = 123.f;  // slack of the first row
    EXPECT_TRUE(compare_nd<float>(actual.data(), golden.data(), d, 0.0));

    // Eleven failures, planted out of order; the report lists them row-major.
    std::vector<NdDims> coords;
    // The last coordinate, 19 - i, differs for each i, so the eleven positions are distinct and
    // none is raised twice.
    for (Vexo32u i = 0; i < 11; ++i) coords.push_back({i % 2, (i * 2) % 3, i % 5, 19 - i});
    // Raises each value by 1 against a tolerance of 0.5, going backwards through the list, so that
    // the order of planting differs from the order of the report.
    for (auto it = coords.rbegin(); it != coords.rend(); ++it) actual[nd_offset(d, *it)] += 1.f;
    std::vector<NdDims> sorted = coords;
    // Sorting coordinates lexicographically puts them in row-major order, with the last axis
    // varying fastest.
    std::sort(sorted.begin(), sorted.end());
    const std::string text = compare_nd<float>(actual.data(), golden.data(), d, 0.5).message();
    EXPECT_EQ(text.rfind("11 of 600 values exceeded tolerance:", 0), 0u) << text;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < 10; ++i) {
        // Each search starts behind the previous hit, so a line that is out of order is not found
        // and the test stops there.
        const std::size_t at = text.find("\n  at " + bracket_coord(sorted[i]) + ":", pos);
        ASSERT_NE(at, std::string::npos) << bracket_coord(sorted[i]) << "\n" << text;
        pos = at + 1;
    }
    // The eleventh failure is counted in the header and in "(1 more)" but must not be located.
    EXPECT_EQ(text.find(bracket_coord(sorted[10])), std::string::npos);
    // The closing text is 15 characters long with its line break, so nothing may follow it.
    EXPECT_EQ(text.substr(text.size() - 15), "\n  ... (1 more)");

    // A NaN at a logical position fails, whichever side holds it.
    std::vector<float> nanActual = golden, nanGolden = golden;
    // Places one NaN at the first element of one copy and one at the last element of the other; a
    // bound of 1 does not hide either of them.
    nanActual[nd_offset(d, {0, 0, 0, 0})] = std::numeric_limits<float>::quiet_NaN();
    nanGolden[nd_offset(d, {1, 2, 4, 19})] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(std::string(compare_nd<float>(nanActual.data(), golden.data(), d, 1.0).message()).rfind("1 of 600", 0),
              0u);
    EXPECT_EQ(std::string(compare_nd<float>(golden.data(), nanGolden.data(), d, 1.0).message()).rfind("1 of 600", 0),
              0u);
}

// ---- voxel comparison ----------------------------------------------------------

TEST(FrameworkCompareVoxel, CountsPerLayoutAndRegion) {
    struct Row {
        VoxelSize s;
        VoxelLayout layout;
        Roi mode;
        std::size_t compared;
    };
    // Partial regions halve each extent, rounding down. {4, 12, 16} gives 2 x 6 x 8 = 96 voxels,
    // times 3 channels and 2 images = 576. {3, 10, 19} gives 1 x 5 x 9 = 45, which makes 90 with
    // one channel and 270 with three.
    const Row rows[] = {{{2, 4, 12, 16}, VoxelLayout::NCDHW3, Roi::Full, 4608},
                        {{2, 4, 12, 16}, VoxelLayout::NCDHW3, Roi::Partial, 576},
                        {{2, 3, 10, 19}, VoxelLayout::NCDHW1, Roi::Partial, 90},
                        {{2, 3, 10, 19}, VoxelLayout::NDHWC3, Roi::Partial, 270}};
    for (const Row& r : rows) {
        // Both forms describe the same region, so they must lead to the same count.
        for (Roi3D type : {Roi3D::XYZWHD, Roi3D::LTFRBB}) {
            SCOPED_TRACE(voxel_layout_name(r.layout) + " " + roi_name(r.mode) + " " + roi3d_name(type));
            const VexotGenericDesc d = make_generic_descriptor(voxel_dims(r.s, r.layout), DType::F32,
                                                               to_vexo_layout_3d(r.layout), -1);
            const std::vector<VexotROI3D> roi = make_voxel_roi(r.s, r.mode, type);
            // The whole of one buffer is 0 and of the other 1, padding included. "n of n"
            // therefore tells how many values were visited, and a stray visit to the padding would
            // raise the count.
            const std::vector<float> golden(generic_element_count(d), 0.f);
            const std::vector<float> actual(generic_element_count(d), 1.f);  // every compared value off by 1
            const testing::AssertionResult res =
                compare_voxel_roi<float>(actual.data(), golden.data(), d, roi.data(), type, 0.0);
            ASSERT_FALSE(res);
            const std::string n = std::to_string(r.compared);
            EXPECT_EQ(std::string(res.message()).rfind(n + " of " + n + " values exceeded tolerance:", 0), 0u);
        }
    }
}

TEST(FrameworkCompareVoxel, LocatesRegionRelativeAndIgnoresTheRest) {
    const VoxelSize s{2, 4, 12, 16};
    const VexotGenericDesc d =
        make_generic_descriptor(voxel_dims(s, VoxelLayout::NCDHW3), DType::U8, VexotLayout::NCDHW, -1);
    const std::vector<VexotROI3D> roi = make_voxel_roi(s, Roi::Partial, Roi3D::XYZWHD);  // origin (4, 3, 1)
    std::vector<unsigned char> golden(generic_element_count(d)), actual;
    fill_input_nd(golden.data(), d, DType::U8, 0);
    actual = golden;
    // The region's far corner where it lies in the source, outside the block
    // at the origin: ignored.
    actual[voxel_plane_index(d, voxel_plane_base(d, 1, 2), 2, 8, 11)] += 1;
    // Past the block at the origin: ignored.
    actual[voxel_plane_index(d, voxel_plane_base(d, 0, 0), 3, 11, 15)] += 1;
    // The region's far corner in the source is z = 1 + 2 - 1 = 2, y = 3 + 6 - 1 = 8, x = 4 + 8 - 1
    // = 11. The block at the origin ends at z = 1, y = 5, x = 7, so neither changed voxel lies in
    // it.
    EXPECT_TRUE(compare_voxel_roi<unsigned char>(actual.data(), golden.data(), d, roi.data(), Roi3D::XYZWHD, 0.0));

    // The first voxel of the block in the last image and channel. The report counts z, y and x
    // from the block and so gives 0 for each, not the origin of the region.
    const std::size_t first = voxel_plane_index(d, voxel_plane_base(d, 1, 2), 0, 0, 0);
    actual[first] = static_cast<unsigned char>(golden[first] + 1);
    const testing::AssertionResult r =
        compare_voxel_roi<unsigned char>(actual.data(), golden.data(), d, roi.data(), Roi3D::XYZWHD, 0.0);
    ASSERT_FALSE(r);
    EXPECT_EQ(std::string(r.message()), "1 of 576 values exceeded tolerance:\n  at n=1 c=2 z=0 y=0 x=0: actual=" +
                                            std::to_string(actual[first]) + " reference=" +
                                            std::to_string(golden[first]) + " diff=1 tolerance=0");

    // Regions that are all empty compare nothing.
    std::vector<VexotROI3D> empty(2);
    // The buffers still differ at the voxel changed above, so this success shows that nothing was
    // read and not that the values agree.
    EXPECT_TRUE(compare_voxel_roi<unsigned char>(actual.data(), golden.data(), d, empty.data(), Roi3D::XYZWHD, 0.0));
}

// ---- reductions ------------------------------------------------------------------

TEST(FrameworkReduction, SlotLayoutAndPixelCounts) {
    const VexotDesc one = make_descriptor({2, 1, 6, 9}, DType::U8, Layout::PLN1, true);
    const VexotDesc three = make_descriptor({2, 3, 6, 9}, DType::U8, Layout::PKD3, true);
    // One channel needs one slot per image. Three channels need four: one for each channel and one
    // for all three together. The length is the stride times the number of images, 2 and 8 here.
    EXPECT_EQ(reduction_stride(one), 1u);
    EXPECT_EQ(reduction_length(one), 2u);
    EXPECT_EQ(reduction_stride(three), 4u);
    EXPECT_EQ(reduction_length(three), 8u);

    const VexotROI lt[2] = {ltrb(4, 2, 7, 5), ltrb(1, 1, 0, 3)};  // 4 x 4; zero width
    // Counts pixels and not channel values: the descriptor has three channels and the 4 x 4 region
    // still counts 16. The second region has the width 0 - 1 + 1 = 0.
    EXPECT_EQ(roi_pixel_counts(three, lt, VexotRoiType::LTRB), (std::vector<std::size_t>{16, 0}));
    const VexotROI xy[2] = {xywh(4, 2, 4, 4), xywh(0, 0, 9, 6)};
    EXPECT_EQ(roi_pixel_counts(three, xy, VexotRoiType::XYWH), (std::vector<std::size_t>{16, 54}));
}

// Reductions read their source inside the region, unlike compare_roi, which looks at the block at
// the origin of an output.
TEST(FrameworkReduction, ValuesAreReadWhereTheRegionLies) {
    const VexotDesc d = make_descriptor({2, 3, 6, 9}, DType::I8, Layout::PLN3, true);
    std::vector<signed char> src(element_count(d));
    fill_input(src.data(), src.size(), DType::I8, 0);
    const VexotROI roi[2] = {xywh(4, 2, 2, 3), xywh(0, 0, 0, 5)};  // image 1: empty
    std::vector<double> seen;
    std::vector<Vexo32u> images, channels;
    // The callback receives the image, the channel and the value widened to double. Recording all
    // three lets the checks below cover the order of the visits as well as the values.
    for_each_roi_value(src.data(), d, roi, VexotRoiType::XYWH, [&](Vexo32u n, Vexo32u c, double v) {
        images.push_back(n);
        channels.push_back(c);
        seen.push_back(v);
    });
    // 3 channels x 3 rows x 2 columns from image 0, and nothing from image 1, whose region has no
    // width.
    ASSERT_EQ(seen.size(), 3u * 3u * 2u);
    std::vector<double> expected;
    for (Vexo32u c = 0; c < 3; ++c)
        for (Vexo32u y = 2; y < 5; ++y)
            for (Vexo32u x = 4; x < 6; ++x) expected.push_back(src[plane_index(d, plane_base(d, 0, c), y, x)]);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(images, std::vector<Vexo32u>(18, 0));
    // Each channel contributes 3 x 2 = 6 values, so index 5 is the last of channel 0 and index 6
    // the first of channel 1.
    EXPECT_EQ(channels[5], 0u);
    EXPECT_EQ(channels[6], 1u);
}

TEST(FrameworkReduction, CompareBySlot) {
    // The number of slots comes from the golden list; with an empty list the null pointer is never
    // read.
    EXPECT_TRUE(compare_reduction<float>(nullptr, {}, 0.0));  // reads nothing

    const std::vector<float> actual{1, 2, 3, 4, 5, 6.5f, 7, 8};
    const std::vector<double> golden{1, 2, 3, 4, 5, 6, 7, 8};
    const testing::AssertionResult r = compare_reduction<float>(actual.data(), golden, 0.25);
    ASSERT_FALSE(r);
    EXPECT_EQ(std::string(r.message()),
              "1 of 8 values exceeded tolerance:\n  at [5]: actual=6.5 reference=6 diff=0.5 tolerance=0.25");

    // Where the case notes its slot layout, a failing slot also names its image and
    // channel, or the three channels together; an array of another length keeps the
    // slots alone.
    {
        // Takes the slots per image and the array length, and holds for as long as the object
        // lives. The check after this block shows that the plain slot names return once it is
        // gone.
        const ReductionSlotNames threeChannels(4, 8);
        std::vector<float> off = actual;
        off[4] = 9;
        off[7] = 1;
        // Slot 4 is image 4 / 4 = 1, channel 4 % 4 = 0. Slot 7 has the remainder 3, one past the
        // last channel, and so names all channels together.
        EXPECT_EQ(std::string(compare_reduction<float>(off.data(), golden, 0.25).message()),
                  "3 of 8 values exceeded tolerance:\n  at [4] (image 1, channel 0): actual=9 reference=5 diff=4 "
                  "tolerance=0.25\n  at [5] (image 1, channel 1): actual=6.5 reference=6 diff=0.5 tolerance=0.25\n"
                  "  at [7] (image 1, all channels): actual=1 reference=8 diff=7 tolerance=0.25");
        // This array has 4 slots and not the 8 that were noted, so the layout does not apply and
        // the line shows the slot number alone.
        EXPECT_EQ(std::string(compare_reduction<float>(actual.data() + 4, {5, 6, 7, 8}, 0.25).message()),
                  "1 of 4 values exceeded tolerance:\n  at [1]: actual=6.5 reference=6 diff=0.5 tolerance=0.25");
        // A second note while the first is still alive: the newer one is used. With one slot per
        // image, slot 1 is image 1, channel 0.
        const ReductionSlotNames oneChannel(1, 2);
        EXPECT_EQ(std::string(compare_reduction<float>(actual.data() + 4, {5, 6}, 0.25).message()),
                  "1 of 2 values exceeded tolerance:\n  at [1] (image 1, channel 0): actual=6.5 reference=6 diff=0.5 "
                  "tolerance=0.25");
    }
    EXPECT_EQ(std::string(compare_reduction<float>(actual.data(), golden, 0.25).message()),
              "1 of 8 values exceeded tolerance:\n  at [5]: actual=6.5 reference=6 diff=0.5 tolerance=0.25");

    // 64-bit sums are compared through their nearest double.
    const unsigned long long big = (1ULL << 53) + 1;
    // 2^53 + 1 has no exact double and lies halfway between two of them; it rounds to the even
    // one, 2^53, which equals the golden value.
    EXPECT_TRUE(compare_reduction<unsigned long long>(&big, {9007199254740992.0}, 0.0));
    const long long neg = -5;
    // The sign must survive the conversion to double: -5 against 5 differs by 10.
    EXPECT_FALSE(compare_reduction<long long>(&neg, {5.0}, 0.0));
    const half_float::half h(0.5f);
    EXPECT_TRUE(compare_reduction<half_float::half>(&h, {0.5}, 0.0));
}

}  // namespace
