// Self-tests of the further-call machinery: the skip list asked for the case
// a further call resembles, the destination start apart from the expected
// block, the regions that differ per image and the per-image expected output.
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <half.hpp>
#include <vexo.h>
#if defined(VEXOTEST_STANDIN_RUNTIME)
#include <tavu_standin.h>
#endif

#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/effects_driver.hpp"
#include "framework/further_call.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/backend_memory.hpp"
#include "framework/voxel_driver.hpp"
#include "selftest/support.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// Fixtures named after two suites of the suite proper, registered under the
// same prefix with some of the case names of those suites, so that the names
// behaviour_listed builds are the names the skip list holds. The questions
// are asked from the case named "Asking"; the other cases are only there to
// be asked about.
class NoiseShotTest : public testing::TestWithParam<std::string> {};
class SpatterTest : public testing::TestWithParam<std::string> {};

const char* const kTavuSeed = "TAVU_U8toU8_PKD3_FullRoi_2x36x48_Seed";
const char* const kHostSeed = "HOST_U8toU8_PKD3_FullRoi_2x36x48_Seed";
const char* const kTavuValidRange = "TAVU_U8toU8_PKD3_FullRoi_2x36x48_ValidRange";

bool asking() {
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    return name.size() >= 7 && name.compare(name.size() - 7, 7, "/Asking") == 0;
}

TEST_P(NoiseShotTest, Correctness) {
    if (!asking()) return;
    EXPECT_EQ(sibling_case_full_name(kTavuSeed),
              "Image_Effects/NoiseShotTest.Correctness/TAVU_U8toU8_PKD3_FullRoi_2x36x48_Seed");
    if (!skip_list_enabled()) {
        EXPECT_FALSE(behaviour_listed(kTavuSeed)) << "nothing is listed with the list off";
        return;
    }
    // The Tavu seed case is listed, the host one and the valid-range case are not.
    EXPECT_TRUE(behaviour_listed(kTavuSeed));
    EXPECT_FALSE(behaviour_listed(kHostSeed));
    EXPECT_FALSE(behaviour_listed(kTavuValidRange));
    EXPECT_EQ(any_behaviour_listed({kHostSeed, kTavuSeed}), true);
    EXPECT_EQ(any_behaviour_listed({kHostSeed, kTavuValidRange}), false);
}

// A question about a name the suite does not register, or about the running
// case itself, can never be answered "listed": it fails the running case,
// list on or off.
TEST_P(NoiseShotTest, Questions) {
    if (!asking()) return;
    EXPECT_NONFATAL_FAILURE(behaviour_listed("TAVU_U8toU8_PKD3_FullRoi_2x36x48_Seeds"),
                            "the skip list is asked about a case the suite does not register: "
                            "Image_Effects/NoiseShotTest.Questions/TAVU_U8toU8_PKD3_FullRoi_2x36x48_Seeds");
    EXPECT_NONFATAL_FAILURE(behaviour_listed("Asking"),
                            "the skip list is asked about the running case itself: "
                            "Image_Effects/NoiseShotTest.Questions/Asking");
    EXPECT_NONFATAL_FAILURE(any_behaviour_listed({"TAVU_U8toU8_PKD3_FullRoi_2x36x48_Seed", "Unregistered"}),
                            "does not register: Image_Effects/NoiseShotTest.Questions/Unregistered");
}

TEST_P(SpatterTest, Correctness) {
    if (!asking()) return;
    // A suite listed whole lists every case it registers.
    EXPECT_EQ(behaviour_listed(kHostSeed), skip_list_enabled());
}

std::string param_name(const testing::TestParamInfo<std::string>& info) { return info.param; }

INSTANTIATE_TEST_SUITE_P(Image_Effects, NoiseShotTest,
                         testing::Values(std::string("Asking"), std::string(kTavuSeed), std::string(kHostSeed),
                                         std::string(kTavuValidRange)),
                         param_name);
INSTANTIATE_TEST_SUITE_P(Image_Effects, SpatterTest, testing::Values(std::string("Asking"), std::string(kHostSeed)),
                         param_name);

TEST(FurtherCallNames, CaseNameOfBuildsTheSuitesName) {
    struct Op {
        std::string tag;
        std::string name() const { return tag; }
    };
    TestConfig cfg{VEXO_HOST_BACKEND, DType::U8, Layout::PKD3, Layout::PLN3, Roi::Partial, Size{2, 36, 55}};
    EXPECT_EQ(case_name_of(cfg, Op{"rot30_NN"}), "HOST_U8toU8_PKD3toPLN3_PartialRoi_2x36x55_rot30_NN");
    EXPECT_EQ(case_name_of(cfg, Op{""}), "HOST_U8toU8_PKD3toPLN3_PartialRoi_2x36x55");
}

// Every element of the compared block moves by far more than any tolerance,
// whatever its value; nothing outside the block changes.
template <typename T>
void expect_apart(DType dt, const std::vector<double>& values) {
    const VexotDesc d = make_descriptor(TensorShape{2, 1, 4, 5}, dt, Layout::PLN1, true);
    std::vector<T> expected(element_count(d));
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = from_double<T>(values[i % values.size()]);
    std::vector<VexotROI> rois = make_roi(d, Roi::Full);
    rois[1].xywhROI.roiWidth = 2;
    rois[1].xywhROI.roiHeight = 3;
    const std::vector<T> start = start_apart_from(expected, d, rois.data(), XYWH, dt);
    const double scale = dt == DType::F16 || dt == DType::F32 ? 1.0 : 255.0;
    std::vector<bool> inBlock(expected.size(), false);
    for_each_roi_io(d, rois.data(), XYWH, [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t, std::size_t i) {
        inBlock[i] = true;
        EXPECT_GE(std::fabs(to_double(start[i]) - to_double(expected[i])), 0.45 * scale)
            << dtype_name(dt) << " element " << i << " value " << to_double(expected[i]);
    });
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (!inBlock[i]) {
            EXPECT_EQ(to_double(start[i]), to_double(expected[i])) << dtype_name(dt) << " element " << i;
        }
}

TEST(FurtherCallDestination, StartsApartFromEveryExpectedValue) {
    expect_apart<unsigned char>(DType::U8, {0, 1, 127, 128, 200, 255});
    expect_apart<signed char>(DType::I8, {-128, -1, 0, 1, 127});
    expect_apart<float>(DType::F32, {0.0, 0.25, 0.5, 0.5001, 1.0, -0.5, 1.5});
    expect_apart<half_float::half>(DType::F16, {0.0, 0.25, 0.5, 0.75, 1.0});
}

// Large floats, which a move by 0.5 would leave where they are within the
// type's rounding or a relative bound, move by twice themselves; an infinity
// or a value that is not a number starts finite.
TEST(FurtherCallDestination, LargeAndNonFiniteFloatsMoveToo) {
    for (const double v : {3.0e4, -3.0e4, 1.0e7, 1.5, -2.0}) {
        const double moved = to_double(value_apart_from(static_cast<float>(v), DType::F32));
        EXPECT_GE(std::fabs(moved - v), 2.0 * std::fabs(v)) << v;
        EXPECT_GE(std::fabs(to_double(value_apart_from(half_float::half(static_cast<float>(v)), DType::F16)) -
                            to_double(half_float::half(static_cast<float>(v)))),
                  std::fabs(v))
            << v;
    }
    for (const float v : {INFINITY, -INFINITY, NAN}) EXPECT_EQ(value_apart_from(v, DType::F32), 0.5f) << v;
}

// The step's own guards, on a host pinned result array of four values: what
// the call is handed, and whether it is made at all.
int gCalls = 0;

VexoStatus counted_call() {
    ++gCalls;
    return VEXO_SUCCESS;
}

// A target on a pinned array of `size` whose comparison passes once the call
// is made, or always where `startPasses`.
void step_on_target(std::size_t size, std::size_t expectedSize, bool startPasses) {
    PinnedArray<float> results(VEXO_HOST_BACKEND, size);
    VexoHandle handle(VEXO_HOST_BACKEND, 1);
    const CallTarget<float> target{
        nullptr, results, handle, [](const std::vector<float>& e) { return e; },
        [startPasses](const std::vector<float>&, const std::vector<float>&) {
            return startPasses || gCalls > 0 ? testing::AssertionSuccess() : testing::AssertionFailure();
        }};
    further_call<float>(
        Resembled::no_case(), target, [expectedSize] { return std::vector<float>(expectedSize, 1.0f); },
        counted_call, "guarded call");
}

TEST(FurtherCallStep, StartThatPassesTheComparisonFailsTheCase) {
    gCalls = 0;
    EXPECT_NONFATAL_FAILURE(step_on_target(4, 4, true),
                            "further call \"guarded call\": the destination start already passes its comparison");
    EXPECT_EQ(gCalls, 0);
}

TEST(FurtherCallStep, PinnedArrayOfAnotherCountCopiesNothing) {
    gCalls = 0;
    EXPECT_NONFATAL_FAILURE(step_on_target(3, 4, false), "a result array of 3 values is handed 4");
    EXPECT_EQ(gCalls, 0);
    // The same count copies and calls.
    step_on_target(4, 4, false);
    EXPECT_EQ(gCalls, 1);
}

// What the step reports about a call on a host pinned array of one value
// whose comparison always fails with `mismatch` and whose status is
// `status`, made from the line of the caller (the suite's line).
std::vector<testing::TestPartResult> report_of_failing_call(VexoStatus status, const std::string& mismatch,
                                                            CallSite site = CallSite()) {
    PinnedArray<float> results(VEXO_HOST_BACKEND, 1);
    VexoHandle handle(VEXO_HOST_BACKEND, 1);
    const CallTarget<float> target{nullptr, results, handle, [](const std::vector<float>& e) { return e; },
                                   [mismatch](const std::vector<float>&, const std::vector<float>&) {
                                       return testing::AssertionResult(testing::AssertionFailure() << mismatch);
                                   }};
    testing::TestPartResultArray parts;
    {
        const testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &parts);
        further_call<float>(
            Resembled::no_case(), target, [] { return std::vector<float>(1, 1.0f); }, [status] { return status; },
            CallName("odd images turned by 90 degrees", site));
    }
    std::vector<testing::TestPartResult> out;
    for (int i = 0; i < parts.size(); ++i) out.push_back(parts.GetTestPartResult(i));
    return out;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// The lines of a failure's summary that the concise report prints: the
// non-empty ones.
std::vector<std::string> printed_lines(const std::string& summary) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from <= summary.size()) {
        const std::size_t nl = summary.find('\n', from);
        const std::string line = summary.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
        if (!line.empty()) lines.push_back(line);
        if (nl == std::string::npos) break;
        from = nl + 1;
    }
    return lines;
}

// A comparison that fails with more mismatch lines than the report prints:
// the failure sits at the line that makes the call, and the call's name
// comes before the mismatches, within the report's first two lines, once.
TEST(FurtherCallReport, FailedComparisonNamesTheCallFirst) {
    std::string mismatch = "40 of 40 values exceeded tolerance:";
    for (int k = 0; k < 20; ++k) mismatch += "\n  at n=0 c=0 row=0 col=" + std::to_string(k) + ": actual=1 reference=2";
    const int line = __LINE__ + 1;
    const std::vector<testing::TestPartResult> parts = report_of_failing_call(VEXO_SUCCESS, mismatch);
    ASSERT_EQ(parts.size(), 1u);
    const testing::TestPartResult& part = parts[0];
    EXPECT_TRUE(part.nonfatally_failed());
    EXPECT_STREQ(part.file_name(), __FILE__);
    EXPECT_EQ(part.line_number(), line);
    const std::vector<std::string> lines = printed_lines(part.summary());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "further call \"odd images turned by 90 degrees\": 40 of 40 values exceeded tolerance:")
        << part.summary();
    EXPECT_EQ(occurrences(part.message(), "odd images turned by 90 degrees"), 1u) << part.message();
}

// A call the library refuses: one fatal failure at the line that makes the
// call, naming the call once and the status, with no text of the step's own
// code; a suite the entry-point table does not hold names "the library".
TEST(FurtherCallReport, RefusedCallNamesItOnce) {
    const int line = __LINE__ + 1;
    const std::vector<testing::TestPartResult> parts = report_of_failing_call(VEXO_ERROR_INVALID_ARGUMENTS, "");
    ASSERT_EQ(parts.size(), 1u);
    const testing::TestPartResult& part = parts[0];
    EXPECT_TRUE(part.fatally_failed());
    EXPECT_STREQ(part.file_name(), __FILE__);
    EXPECT_EQ(part.line_number(), line);
    EXPECT_EQ(printed_lines(part.summary()),
              (std::vector<std::string>{"Failed", "further call \"odd images turned by 90 degrees\": the library "
                                                  "returned VEXO_ERROR_INVALID_ARGUMENTS, not VEXO_SUCCESS"}));
}

// A call that hands a layout no case hands (layout_beyond_cases), or values
// beyond the cases' and the contract's (values_beyond_cases), may be refused,
// as long as the destination is left as it was; nothing else changes. Each row: the call's name, the line that names it, the status the
// call returns, what it writes into the four results first (the start is 0
// in each, the expected value 1), and the failure the step reports ("" for
// none).
struct RefusalRow {
    CallName what;
    int line;
    VexoStatus status;
    std::vector<float> written;
    const char* failure;
    bool fatal;
};

TEST(FurtherCallStep, RefusalOfALayoutNoCaseGivesKeepsTheDestination) {
    const VexoStatus refused = VEXO_ERROR_INVALID_ARGUMENTS;
    const std::vector<RefusalRow> rows{
        // Refused with the destination untouched: passes, no comparison made.
        {layout_beyond_cases("padded tables"), __LINE__, refused, {}, "", false},
        // Refused after writing one element: fails, naming the element.
        {layout_beyond_cases("padded tables"), __LINE__, refused, {0.0f, 0.0f, 7.0f},
         "further call \"padded tables\": the library returned VEXO_ERROR_INVALID_ARGUMENTS but changed 1 of 4 "
         "destination values (the first at element 2); a refused call leaves its destination as it was",
         false},
        // Taken and right: passes; taken and wrong: the comparison fails.
        {layout_beyond_cases("padded tables"), __LINE__, VEXO_SUCCESS, {1.0f, 1.0f, 1.0f, 1.0f}, "", false},
        {layout_beyond_cases("padded tables"), __LINE__, VEXO_SUCCESS, {1.0f, 1.0f, 2.0f, 1.0f},
         "further call \"padded tables\": element 2 differs", false},
        // The same for values beyond the cases'.
        {values_beyond_cases("rain percentage 50"), __LINE__, refused, {}, "", false},
        {values_beyond_cases("rain percentage 50"), __LINE__, refused, {7.0f},
         "further call \"rain percentage 50\": the library returned VEXO_ERROR_INVALID_ARGUMENTS but changed 1 of 4 "
         "destination values (the first at element 0); a refused call leaves its destination as it was",
         false},
        {values_beyond_cases("rain percentage 50"), __LINE__, VEXO_SUCCESS, {1.0f, 1.0f, 1.0f, 0.0f},
         "further call \"rain percentage 50\": element 3 differs", false},
        // Any other further call refused, its destination untouched: fails.
        {CallName("odd images with tables of their own"), __LINE__, refused, {},
         "further call \"odd images with tables of their own\": the library returned "
         "VEXO_ERROR_INVALID_ARGUMENTS, not VEXO_SUCCESS",
         true},
    };
    for (const RefusalRow& row : rows) {
        PinnedArray<float> results(VEXO_HOST_BACKEND, 4);
        VexoHandle handle(VEXO_HOST_BACKEND, 1);
        bool called = false;
        int comparedAfterCall = 0;
        const CallTarget<float> target{
            nullptr, results, handle, [](const std::vector<float>& e) { return std::vector<float>(e.size(), 0.0f); },
            [&](const std::vector<float>& actual, const std::vector<float>& expected) {
                if (called) ++comparedAfterCall;
                for (std::size_t i = 0; i < actual.size(); ++i)
                    if (actual[i] != expected[i])
                        return testing::AssertionResult(testing::AssertionFailure() << "element " << i << " differs");
                return testing::AssertionSuccess();
            }};
        testing::TestPartResultArray parts;
        bool returned = false;
        {
            const testing::ScopedFakeTestPartResultReporter reporter(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &parts);
            returned = further_call<float>(
                           Resembled::no_case(), target, [] { return std::vector<float>(4, 1.0f); },
                           [&] {
                               called = true;
                               for (std::size_t i = 0; i < row.written.size(); ++i) results[i] = row.written[i];
                               return row.status;
                           },
                           row.what)
                           .has_value();
        }
        // Traced only after the step, so that the failures it reports carry none.
        SCOPED_TRACE(testing::Message() << "row at line " << row.line);
        EXPECT_TRUE(called);
        EXPECT_EQ(returned, row.status == VEXO_SUCCESS);
        EXPECT_EQ(comparedAfterCall, row.status == VEXO_SUCCESS ? 1 : 0);
        if (std::string(row.failure).empty()) {
            EXPECT_EQ(parts.size(), 0);
            continue;
        }
        ASSERT_EQ(parts.size(), 1);
        const testing::TestPartResult& part = parts.GetTestPartResult(0);
        EXPECT_EQ(part.fatally_failed(), row.fatal);
        EXPECT_STREQ(part.file_name(), __FILE__);
        EXPECT_EQ(part.line_number(), row.line);
        EXPECT_EQ(printed_lines(part.summary()), (std::vector<std::string>{"Failed", row.failure}))
            << part.summary();
    }
}

// An expected output made of library runs (an effect with no CPU reference)
// whose run for image 1 the library refuses: one fatal failure at the line
// that makes the further call, in the form of a refused call, naming the call,
// the entry point and the run; no later run and not the call itself is made.
TEST(FurtherCallReport, RefusedRunOfTheExpectedOutputNamesTheCall) {
    const TestConfig cfg{VEXO_HOST_BACKEND, DType::U8, Layout::PKD3, Layout::PKD3, Roi::Full, Size{3, 2, 2}};
    ImageCase<unsigned char> c(cfg, 0, DstStart::CopyOfSource);
    std::vector<Vexo32u> runs;
    Vexo32u uniformImage = 0;
    int calls = 0;
    const auto libraryRun = [&] {
        runs.push_back(uniformImage);
        return uniformImage == 1 ? VEXO_ERROR_INVALID_ARGUMENTS : VEXO_SUCCESS;
    };
    testing::TestPartResultArray parts;
    const int line = __LINE__ + 1;
    const CallName what("intensityFactor 0 in place of 0.4");
    {
        const testing::ScopedFakeTestPartResultReporter reporter(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &parts);
        effect_further_call(
            c, Resembled::no_case(), blocks_within(c, cfg.dtype, 0.0),
            [&] {
                return library_per_image_expected(
                    c, c.roiVec, [&](Vexo32u i) { uniformImage = i; }, libraryRun,
                    [](Vexo32u) -> const std::vector<unsigned char>* { return nullptr; });
            },
            [&] {
                ++calls;
                return VEXO_SUCCESS;
            },
            what);
    }
    EXPECT_EQ(runs, (std::vector<Vexo32u>{0, 1}));
    EXPECT_EQ(calls, 0);
    ASSERT_EQ(parts.size(), 1);
    const testing::TestPartResult& part = parts.GetTestPartResult(0);
    EXPECT_TRUE(part.fatally_failed());
    EXPECT_STREQ(part.file_name(), __FILE__);
    EXPECT_EQ(part.line_number(), line);
    EXPECT_EQ(printed_lines(part.summary()),
              (std::vector<std::string>{"Failed", "further call \"intensityFactor 0 in place of 0.4\": the library "
                                                  "returned VEXO_ERROR_INVALID_ARGUMENTS, not VEXO_SUCCESS, in the run "
                                                  "of its expected output with image 1's values given to every image"}))
        << part.summary();
}

// An expected output that ends in an exception (a reference that throws)
// leaves no step behind: a refused library run made outside every further
// call afterwards fails the case where it is made.
TEST(FurtherCallReport, RefusedRunAfterAThrowingExpectedOutputFailsWhereItIsMade) {
    const TestConfig cfg{VEXO_HOST_BACKEND, DType::U8, Layout::PKD3, Layout::PKD3, Roi::Full, Size{1, 2, 2}};
    ImageCase<unsigned char> c(cfg, 0, DstStart::CopyOfSource);
    EXPECT_THROW(effect_further_call(
                     c, Resembled::no_case(), blocks_within(c, cfg.dtype, 0.0),
                     []() -> std::vector<unsigned char> { throw std::invalid_argument("no reference"); },
                     [] { return VEXO_SUCCESS; }, "a call whose expected output throws"),
                 std::invalid_argument);
    EXPECT_NONFATAL_FAILURE(expected_run_refused(VEXO_ERROR_INVALID_ARGUMENTS, "a run outside every further call"),
                            "a run outside every further call: the library returned "
                            "VEXO_ERROR_INVALID_ARGUMENTS, not VEXO_SUCCESS");
}

// A call that must be refused and is accepted: one non-fatal failure at the
// line that makes it, in the step's form; a refusal passes.
TEST(FurtherCallReport, RefusalNotMadeNamesTheCall) {
    const TestConfig cfg{VEXO_HOST_BACKEND, DType::U8, Layout::PKD3, Layout::PKD3, Roi::Full, Size{2, 2, 2}};
    CallArguments args(cfg);
    VexoHandle handle(VEXO_HOST_BACKEND, 2);
    testing::TestPartResultArray parts;
    const int line = __LINE__ + 1;
    const CallName last("stdDevSpace 0 / stdDevRange 25 in the last image alone");
    {
        const testing::ScopedFakeTestPartResultReporter reporter(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &parts);
        refused_further_call(Resembled::no_case(), args, handle, [] { return VEXO_SUCCESS; }, last);
        refused_further_call(Resembled::no_case(), args, handle, [] { return VEXO_ERROR_INVALID_ARGUMENTS; },
                             "stdDevSpace 0 / stdDevRange 25 in the first image alone");
    }
    ASSERT_EQ(parts.size(), 1);
    const testing::TestPartResult& part = parts.GetTestPartResult(0);
    EXPECT_TRUE(part.nonfatally_failed());
    EXPECT_STREQ(part.file_name(), __FILE__);
    EXPECT_EQ(part.line_number(), line);
    EXPECT_EQ(printed_lines(part.summary()),
              (std::vector<std::string>{"Failed", "further call \"stdDevSpace 0 / stdDevRange 25 in the last image "
                                                  "alone\": the library returned VEXO_SUCCESS, not a refusal"}))
        << part.summary();
}

// A helper that names its call itself is given the suite's line by default.
void helper_naming_its_call(std::vector<testing::TestPartResult>& parts, CallSite site = CallSite()) {
    parts = report_of_failing_call(VEXO_ERROR, "", site);
}

TEST(FurtherCallReport, HelperPassesTheSuitesLineOn) {
    std::vector<testing::TestPartResult> parts;
    const int line = __LINE__ + 1;
    helper_naming_its_call(parts);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_STREQ(parts[0].file_name(), __FILE__);
    EXPECT_EQ(parts[0].line_number(), line);
}

#if defined(VEXOTEST_STANDIN_RUNTIME)
using selftest::runtime_error_of;

std::string at_line(const char* prefix, int line) {
    return prefix + std::string(__FILE__) + ":" + std::to_string(line) + ")";
}

// A Tavu copy that fails names, after the runtime's text, the calls it was made in (the
// further call with the suite's line), the copy, which way it went and the bytes of both
// sides: a copy of the step (the destination start, into a buffer too small for it), and
// the copy of a further call's own input to the device, which work the library queued
// still uses.
TEST(FurtherCallReport, FailedCopyNamesTheCallTheCopyAndTheLine) {
    const std::string range = std::string("TAVU error: ") + tavuGetErrorString(tavuErrorInvalidMemoryRange);
    const std::string pending = std::string("TAVU error: ") + tavuGetErrorString(tavuErrorPendingWork);
    {
        VexoHandle handle(VEXO_TAVU_BACKEND, 1);
        DeviceTensor dst(VEXO_TAVU_BACKEND, 2);
        const CallTarget<unsigned char> target{
            nullptr, dst, handle, [](const std::vector<unsigned char>& e) { return std::vector<unsigned char>(e.size(), 9); },
            [](const std::vector<unsigned char>& a, const std::vector<unsigned char>& e) {
                return a == e ? testing::AssertionSuccess() : testing::AssertionFailure();
            }};
        const auto input = [] { return std::vector<unsigned char>(4, 1); };
        const auto step = [] { return VEXO_SUCCESS; };
        const int line = __LINE__ + 2;
        const std::string message = runtime_error_of([&] {
            further_call<unsigned char>(Resembled::no_case(), target, input, step, "four values into two");
        });
        EXPECT_EQ(message, range + at_line(", in further call \"four values into two\" (", line) +
                               ", in the suite's call tavuMemcpy of 4 bytes to a Tavu buffer of 2 bytes");
    }
    const TestConfig cfg{VEXO_TAVU_BACKEND, DType::U8, Layout::PKD3, Layout::PKD3, Roi::Full, Size{1, 2, 2}};
    ImageCase<unsigned char> c(cfg, 0, DstStart::CopyOfSource);
    // Work on the runtime's default stream that uses the case's source buffer.
    const void* uses[] = {c.srcDev.ptr()};
    ASSERT_EQ(tavuLaunchHostFuncUsing(nullptr, [](void*) {}, nullptr, uses, 1), tavuSuccess);
    const std::vector<unsigned char> input(c.count, 7);
    int calls = 0;
    const auto within = blocks_within(c, cfg.dtype, 0.0);
    const auto expected = [&] { return c.golden; };
    const auto step = [&] {
        ++calls;
        return VEXO_SUCCESS;
    };
    const int line = __LINE__ + 2;
    const std::string message = runtime_error_of([&] {
        effect_further_call(c, Resembled::no_case(), within, expected, step, "another input", &input);
    });
    EXPECT_EQ(message,
              pending + at_line(", for further call \"another input\" (", line) +
                  ", in the suite's call tavuMemcpy of " + std::to_string(c.src.size()) + " bytes to a Tavu buffer of " +
                  std::to_string(c.src.size()) + " bytes");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(tavuStreamSynchronize(nullptr), tavuSuccess);
}
#endif

// The refused call's entry point, in a suite the table holds: the Tavu
// backend's cases and the host backend's call entry points of their own.
class DilateTest : public testing::TestWithParam<std::string> {};

TEST_P(DilateTest, Correctness) {
    const bool host = GetParam().compare(0, 5, "HOST_") == 0;
    EXPECT_EQ(running_entry_point(), host ? "vexot_dilate_host" : "vexot_dilate");
    const std::vector<testing::TestPartResult> parts = report_of_failing_call(VEXO_ERROR, "");
    ASSERT_EQ(parts.size(), 1u);
    const std::string message = parts[0].message();
    EXPECT_EQ(occurrences(message, host ? "vexot_dilate_host returned VEXO_ERROR," : "vexot_dilate returned VEXO_ERROR,"),
              1u)
        << message;
}

INSTANTIATE_TEST_SUITE_P(Image_Morphological, DilateTest,
                         testing::Values(std::string("TAVU_U8toU8_PKD3_FullRoi_2x36x48_k3"),
                                         std::string("HOST_U8toU8_PKD3_FullRoi_2x36x48_k3")),
                         param_name);

TEST(FurtherCallRegions, OddImagesMoveInsideTheImage) {
    for (const Size s : {Size{2, 36, 48}, Size{2, 36, 55}, Size{3, 137, 167}, Size{2, 160, 160}}) {
        const VexotDesc d = make_descriptor(TensorShape{s.n, 3, s.h, s.w}, DType::U8, Layout::PKD3, true);
        EXPECT_EQ(varied_roi(d, Roi::Full).size(), s.n);
        for (const VexotROI& r : varied_roi(d, Roi::Full)) {
            EXPECT_EQ(r.xywhROI.roiWidth, static_cast<int>(s.w));
            EXPECT_EQ(r.xywhROI.roiHeight, static_cast<int>(s.h));
        }
        const std::vector<VexotROI> base = make_roi(d, Roi::Partial);
        const std::vector<VexotROI> v = varied_roi(d, Roi::Partial);
        for (Vexo32u i = 0; i < s.n; ++i) {
            const RoiBounds a = roi_bounds(base[i], XYWH), b = roi_bounds(v[i], XYWH);
            EXPECT_LE(b.x0 + b.w, s.w);
            EXPECT_LE(b.y0 + b.h, s.h);
            EXPECT_GT(b.w, 0u);
            EXPECT_GT(b.h, 0u);
            if (i % 2 == 0) {
                EXPECT_TRUE(a.x0 == b.x0 && a.y0 == b.y0 && a.w == b.w && a.h == b.h) << "image " << i;
            } else {
                EXPECT_TRUE(a.x0 != b.x0 && a.y0 != b.y0 && a.w != b.w && a.h != b.h) << "image " << i;
            }
        }
    }
}

TEST(FurtherCallRegions, LeftEdgeRegionsLieFartherFromTheTopThanFromTheLeftEdge) {
    for (const Size s : {Size{2, 36, 48}, Size{2, 36, 55}, Size{3, 137, 167}}) {
        const VexotDesc d = make_descriptor(TensorShape{s.n, 3, s.h, s.w}, DType::U8, Layout::PKD3, true);
        const std::vector<VexotROI> v = left_edge_roi(d);
        ASSERT_EQ(v.size(), s.n);
        for (const VexotROI& r : v) {
            const RoiBounds b = roi_bounds(r, XYWH);
            EXPECT_EQ(b.x0, 0u);
            EXPECT_GT(b.y0, b.x0 + 1);
            EXPECT_LE(b.x0 + b.w, s.w);
            EXPECT_LE(b.y0 + b.h, s.h);
            EXPECT_GT(b.w, b.y0);
            EXPECT_GT(b.h, 0u);
        }
    }
}

TEST(FurtherCallRegions, OddSamplesMoveInsideTheVolume) {
    for (const VoxelSize s : {VoxelSize{2, 4, 12, 16}, VoxelSize{2, 3, 10, 19}})
        for (const Roi3D type : {Roi3D::XYZWHD, Roi3D::LTFRBB}) {
            const std::vector<VexotROI3D> base = make_voxel_roi(s, Roi::Partial, type);
            const std::vector<VexotROI3D> v = varied_voxel_roi(s, Roi::Partial, type);
            const VoxelBox a = voxel_box(base[1], type), b = voxel_box(v[1], type);
            EXPECT_LE(b.x0 + b.w, s.w);
            EXPECT_LE(b.y0 + b.h, s.h);
            EXPECT_LE(b.z0 + b.d, s.d);
            EXPECT_TRUE(a.x0 != b.x0 && a.y0 != b.y0 && a.w != b.w && a.h != b.h);
            EXPECT_TRUE(a.z0 == b.z0 && a.d == b.d) << "the box keeps its depth and z origin";
            const VoxelBox a0 = voxel_box(base[0], type), b0 = voxel_box(v[0], type);
            EXPECT_TRUE(a0.x0 == b0.x0 && a0.y0 == b0.y0 && a0.z0 == b0.z0 && a0.w == b0.w && a0.h == b0.h &&
                        a0.d == b0.d);
        }
}

// Each image keeps what the run with its own values wrote, and only that:
// a reference that writes value 10 + i into every element of every image in
// run i leaves image 0 with 10, image 1 with 11 and image 2 with 12. Slices
// count from the buffer's first element, as every reference and comparison
// does: a byte offset in the descriptor moves nothing.
TEST(FurtherCallExpected, EachImageKeepsItsOwnRun) {
    for (const Vexo32u offsetBytes : {0u, 2u * static_cast<Vexo32u>(sizeof(float))}) {
        VexotDesc d = make_descriptor(TensorShape{3, 1, 2, 3}, DType::F32, Layout::PLN1, true);
        d.offsetInBytes = offsetBytes;
        const std::size_t per = d.strides.nStride;
        const std::vector<float> start(3 * per, -1.0f);
        std::vector<Vexo32u> runs;
        const std::vector<float> golden = per_image_expected(start, d, [&](Vexo32u i, float* out) {
            runs.push_back(i);
            for (std::size_t k = 0; k < start.size(); ++k) out[k] = 10.0f + static_cast<float>(i);
        });
        EXPECT_EQ(runs, (std::vector<Vexo32u>{0, 1, 2}));
        for (std::size_t k = 0; k < golden.size(); ++k)
            EXPECT_EQ(golden[k], 10.0f + static_cast<float>(k / per)) << "offset " << offsetBytes << " element " << k;
    }
}

}  // namespace
