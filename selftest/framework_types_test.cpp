// Element types and their dispatch, intensity conversions, status printing.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <half.hpp>
#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/gtest_compat.hpp"
#include "framework/intensity.hpp"
#include "framework/status_param.hpp"
#include "selftest/support.hpp"

namespace {

using selftest::bits_of;

using namespace vexotest;

// Makes an enumeration value from any int, named or not. The bytes are copied because casting a
// number outside the range of an enumeration without a fixed underlying type is undefined; the
// copy needs both sizes to match, which the assertion enforces.
template <class E>
E enum_of(int v) {
    E e;
    static_assert(sizeof(E) == sizeof(int), "int-sized enumeration");
    std::memcpy(&e, &v, sizeof v);
    return e;
}

// ---- element types ---------------------------------------------------------

TEST(FrameworkDType, NamesSizesAndLibraryTranslations) {
    struct Row {
        DType d;
        const char* name;
        std::size_t size;
        VexotDataType lib;
    };
    // F16 and F32 are numbered the other way round in the library: a
    // translation by value would swap them.
    const Row rows[] = {{DType::U8, "U8", 1, VexotDataType::U8},
                        {DType::F16, "F16", 2, VexotDataType::F16},
                        {DType::F32, "F32", 4, VexotDataType::F32},
                        {DType::I8, "I8", 1, VexotDataType::I8},
                        {DType::I16, "I16", 2, VexotDataType::I16}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(dtype_name(r.d), r.name);
        EXPECT_EQ(dtype_size(r.d), r.size);
        EXPECT_EQ(to_vexo_dtype(r.d), r.lib);
    }
    // Pins the library's own numbers, so a renumbering there is noticed even if the translation by
    // name still holds.
    EXPECT_EQ(static_cast<int>(to_vexo_dtype(DType::F16)), 2);
    EXPECT_EQ(static_cast<int>(to_vexo_dtype(DType::F32)), 1);

    // A value outside the table gets fallbacks instead of a failure: the name UNK, one byte, and
    // U8 for the library.
    const DType unknown = static_cast<DType>(5);
    EXPECT_EQ(dtype_name(unknown), "UNK");
    EXPECT_EQ(dtype_size(unknown), 1u);
    EXPECT_EQ(to_vexo_dtype(unknown), VexotDataType::U8);
}

TEST(FrameworkDType, LayoutNamesChannelsAndLibraryLayouts) {
    EXPECT_EQ(layout_name(Layout::PKD3), "PKD3");
    EXPECT_EQ(layout_name(Layout::PLN3), "PLN3");
    EXPECT_EQ(layout_name(Layout::PLN1), "PLN1");
    EXPECT_EQ(layout_name(static_cast<Layout>(3)), "UNK");

    EXPECT_EQ(channels_of(Layout::PKD3), 3);
    EXPECT_EQ(channels_of(Layout::PLN3), 3);
    EXPECT_EQ(channels_of(Layout::PLN1), 1);
    // An unknown layout counts as three channels, and further down it translates to NCHW, so it
    // behaves like PLN3 in all but its name.
    EXPECT_EQ(channels_of(static_cast<Layout>(3)), 3);

    // Only the packed layout is NHWC.
    EXPECT_EQ(to_vexo_layout(Layout::PKD3), VexotLayout::NHWC);
    EXPECT_EQ(to_vexo_layout(Layout::PLN3), VexotLayout::NCHW);
    EXPECT_EQ(to_vexo_layout(Layout::PLN1), VexotLayout::NCHW);
    EXPECT_EQ(to_vexo_layout(static_cast<Layout>(3)), VexotLayout::NCHW);
}

// The checks happen at compile time, so a wrong mapping breaks the build and the body has nothing
// left to do at run time. signed char is a type distinct from plain char, which would not pass for
// I8.
TEST(FrameworkDType, StorageTypes) {
    static_assert(std::is_same<StorageType<DType::U8>::type, unsigned char>::value, "U8");
    static_assert(std::is_same<StorageType<DType::F16>::type, half_float::half>::value, "F16");
    static_assert(std::is_same<StorageType<DType::F32>::type, float>::value, "F32");
    static_assert(std::is_same<StorageType<DType::I8>::type, signed char>::value, "I8");
    static_assert(std::is_same<StorageType<DType::I16>::type, short>::value, "I16");
    SUCCEED();
}

TEST(FrameworkDType, DispatchRunsTheBodyOnceForTheListedType) {
    struct Case {
        DType d;
        std::size_t size;
    };
    for (const Case& c : {Case{DType::U8, 1}, Case{DType::F16, 2}, Case{DType::F32, 4}, Case{DType::I8, 1}}) {
        SCOPED_TRACE(dtype_name(c.d));
        int calls = 0;
        std::size_t seenSize = 0;
        bool isHalf = false;
        // The type is known at run time only, so the generic lambda is compiled for every listed
        // type and run for the matching one. The tag carries the storage type as its nested type.
        dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(c.d, [&](auto tag) {
            using T = typename decltype(tag)::type;
            ++calls;
            seenSize = sizeof(T);
            // Size alone cannot tell half from short, as both take 2 bytes, so the type itself is
            // checked too.
            isHalf = std::is_same<T, half_float::half>::value;
        });
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(seenSize, c.size);
        EXPECT_EQ(isHalf, c.d == DType::F16);
    }
}

// I16 is a valid element type but missing from the template list below. The body must not run, and
// the test has to fail visibly instead of passing without having checked anything.
TEST(FrameworkDType, DispatchOfAnUnlistedTypeIsOneNonFatalFailure) {
    int calls = 0;
    testing::TestPartResultArray results;
    {
        // While it lives, the reporter diverts this thread's failures into results. The inner
        // scope ends it before the checks, whose own failures must reach the real test report.
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(DType::I16, [&](auto) { ++calls; });
    }
    EXPECT_EQ(calls, 0);
    // Fatal, because the lines below read entry 0.
    ASSERT_EQ(results.size(), 1);
    EXPECT_TRUE(results.GetTestPartResult(0).nonfatally_failed());
    EXPECT_EQ(vexotest::part_text(results.GetTestPartResult(0).message()), "Failed\ndtype I16 not handled by this test");
}

// ---- intensity conversions -------------------------------------------------

TEST(FrameworkIntensity, UnitScaleConversions) {
    struct Row {
        double in;
        DType dt;
        double out;
    };
    // U8 is divided by 255 and I8 is first shifted by 128, so -128 maps to 0 and 127 to 1.
    // Floating types and I16 pass through unscaled, as 1000 shows.
    const Row toUnit[] = {{255, DType::U8, 1},    {0, DType::U8, 0},        {-128, DType::I8, 0},
                          {127, DType::I8, 1},    {0.25, DType::F32, 0.25}, {1000, DType::I16, 1000},
                          {0.75, DType::F16, 0.75}};
    for (const Row& r : toUnit) EXPECT_EQ(to_unit(r.in, r.dt), r.out) << r.in << " " << dtype_name(r.dt);

    // Rounding (ties to even) comes before the I8 shift.
    const Row fromUnit[] = {{0.5, DType::U8, 128},  {0.5, DType::I8, 0},   {1, DType::I8, 127},
                            {-0.1, DType::U8, 0},   {1.2, DType::F32, 1},  {0.3, DType::F16, 0.3},
                            {-0.5, DType::F32, 0},  {2.0, DType::I8, 127}, {-1.0, DType::I8, -128}};
    // For U8, 0.5 * 255 = 127.5 rounds to the even 128; I8 then subtracts 128 and gives 0. Input
    // outside 0 to 1 is clamped, so 2.0 becomes 127 and -1.0 becomes -128 for I8, and 1.2 becomes
    // 1 for F32.
    for (const Row& r : fromUnit) EXPECT_EQ(from_unit(r.in, r.dt), r.out) << r.in << " " << dtype_name(r.dt);

    // Going to unit scale and back must return all 256 values of either byte type exactly, in
    // spite of the division by 255.
    for (int v = 0; v <= 255; ++v) ASSERT_EQ(from_unit(to_unit(v, DType::U8), DType::U8), v);
    for (int v = -128; v <= 127; ++v) ASSERT_EQ(from_unit(to_unit(v, DType::I8), DType::I8), v);
}

TEST(FrameworkIntensity, QuantizeStoredAndBlack) {
    struct Row {
        double in;
        DType dt;
        double out;
    };
    // Byte types round ties to even and clamp to their range: 2.5 gives 2, 3.5 gives 4 and 300
    // gives 255. Floating types are clamped to 0 to 1, and I16 passes unchanged, fraction
    // included.
    const Row rows[] = {{2.5, DType::U8, 2},     {3.5, DType::U8, 4},     {300, DType::U8, 255},
                        {-3.2, DType::I8, -3},   {-200, DType::I8, -128}, {1.5, DType::F32, 1},
                        {-0.25, DType::F16, 0},  {0.3, DType::I16, 0.3},  {-2.5, DType::I8, -2}};
    for (const Row& r : rows) EXPECT_EQ(quantize_stored(r.in, r.dt), r.out) << r.in << " " << dtype_name(r.dt);

    EXPECT_EQ(dtype_black(DType::U8), 0);
    // Black is the stored value that maps to 0 on the unit scale, which for I8 is -128 and not 0.
    EXPECT_EQ(dtype_black(DType::I8), -128);
    EXPECT_EQ(dtype_black(DType::F16), 0);
    EXPECT_EQ(dtype_black(DType::F32), 0);
    EXPECT_EQ(dtype_black(DType::I16), 0);
}

// A NaN result must stay visible instead of turning into a limit that looks like a valid value.
// isnan is needed because NaN compares unequal even to itself.
TEST(FrameworkIntensity, ClampLetsNaNThrough) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(clampd(nan, 0, 1)));
    EXPECT_EQ(clampd(5, 0, 1), 1);
    EXPECT_EQ(clampd(-1, 0, 1), 0);
    EXPECT_EQ(clampd(0.5, 0, 1), 0.5);
    EXPECT_TRUE(std::isnan(quantize_stored(nan, DType::U8)));
    EXPECT_TRUE(std::isnan(from_unit(nan, DType::F32)));
    EXPECT_TRUE(std::isnan(to_unit(nan, DType::I8)));
}

TEST(FrameworkIntensity, FromDoubleTruncatesIntegers) {
    EXPECT_EQ(from_double<unsigned char>(200.9), 200);
    // The cut is toward zero, so -3.7 gives -3 where rounding down would give -4. A caller that
    // wants rounding has to do it first, as quantize_stored does.
    EXPECT_EQ(from_double<signed char>(-3.7), -3);
    EXPECT_EQ(from_double<short>(-32768.0), -32768);
    EXPECT_EQ(from_double<short>(1234.99), 1234);
    EXPECT_EQ(from_double<float>(1.0 / 3.0), 1.0f / 3.0f);
    // Out-of-contract inputs stay defined.
    EXPECT_EQ(from_double<unsigned char>(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(FrameworkIntensity, HalfConversionsTruncate) {
    struct Row {
        double in;
        std::uint16_t bits;
    };
    const Row rows[] = {
        {11.0 / 255.0, 0x2985},  // rounding to nearest would give 0x2986
        {0.7, 0x3999},           // 0.69970703125, not 0.7001953125
        {1.0 / 255.0, 0x1C04},
        {-1.0, 0xBC00},
        {65504.0, 0x7BFF},
        {65535.0, 0x7BFF},       // between the largest half and 65536: 65504
        {65536.0, 0x7C00},       // and above: infinity
        {-70000.0, 0xFC00},
        {1e-8, 0x0000},          // below 2^-24: zero of the same sign
        {-1e-8, 0x8000},
    };
    // Bits are compared and not values, because 0x0000 and 0x8000 are equal as numbers and the
    // sign of a zero would go unchecked.
    for (const Row& r : rows) EXPECT_EQ(bits_of(from_double<half_float::half>(r.in)), r.bits) << r.in;
    EXPECT_TRUE(std::isnan(to_double(from_double<half_float::half>(std::numeric_limits<double>::quiet_NaN()))));

    const half_float::half h = from_double<half_float::half>(11.0 / 255.0);
    // The bits 0x2985 stand for (1 + 389 / 1024) / 32. The scaled fraction is about 389.5, and
    // truncation keeps 389.
    EXPECT_EQ(to_double(h), 0.043121337890625);
    EXPECT_EQ(kPi, 3.141592653589793);
}

// ---- status printing ---------------------------------------------------------

VexoStatus returns_invalid_arguments() { return VEXO_ERROR_INVALID_ARGUMENTS; }

TEST(FrameworkStatusPrinting, StatusesPrintByName) {
    EXPECT_EQ(testing::PrintToString(VEXO_SUCCESS), "VEXO_SUCCESS");
    EXPECT_EQ(testing::PrintToString(VEXO_ERROR), "VEXO_ERROR");
    EXPECT_EQ(testing::PrintToString(VEXO_ERROR_OUT_OF_BOUND_SRC_ROI), "VEXO_ERROR_OUT_OF_BOUND_SRC_ROI");
    EXPECT_EQ(testing::PrintToString(VEXO_ERROR_TAVU_RUNTIME), "VEXO_ERROR_TAVU_RUNTIME");
    // The named codes run from 0 down to -29, so these lie just above, just below and far outside
    // that range.
    for (int code : {1, -30, 1000}) EXPECT_EQ(testing::PrintToString(enum_of<VexoStatus>(code)), "VEXO_STATUS_UNKNOWN");

    // Every code in range prints its own distinct name.
    std::vector<std::string> names;
    for (int code = 0; code >= -29; --code) {
        const std::string name = testing::PrintToString(enum_of<VexoStatus>(code));
        // rfind with position 0 can match only at the start, which makes it a prefix test. The
        // fallback name has the same prefix, so the next line rules it out separately.
        EXPECT_EQ(name.rfind("VEXO_", 0), 0u) << code;
        EXPECT_NE(name, "VEXO_STATUS_UNKNOWN") << code;
        for (const std::string& other : names) EXPECT_NE(name, other) << code;
        names.push_back(name);
    }
}

TEST(FrameworkStatusPrinting, FailedStatusAssertionNamesTheStatus) {
    // The call goes through a function so that the source text quoted in the failure message does
    // not contain the status name. The match must then come from the printed value.
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(returns_invalid_arguments(), VEXO_SUCCESS), "VEXO_ERROR_INVALID_ARGUMENTS");
    // The handle calls' status has no printer: an integer.
    EXPECT_EQ(testing::PrintToString(vexoStatusBadParm), "-1");
}

}  // namespace
