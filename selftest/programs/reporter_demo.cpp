// Synthetic cases for the console-report self-tests: the suite's own entry point (included
// below, so the demo starts exactly like the suite) over cases that pass, fail in various
// ways and skip. The self-tests select among them with --gtest_filter.
//
// Failure locations are given explicitly (ADD_FAILURE_AT, GTEST_FAIL_AT) so that the
// expected reports do not depend on this file's path or line numbers.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <signal.h>
#include <unistd.h>

#include "main.cpp"

namespace {

// With DEMO_PAUSE_BEFORE_REPORT_RENAME set, a run that rewrites its report says so on
// standard error once the new text is written, before the rename, and waits there for a stop
// signal to be sent (the rewrite holds it back), as one sent at that moment finds it. With
// DEMO_FAULT_BEFORE_REPORT_RENAME set, it faults there instead.
__attribute__((no_sanitize("undefined"))) void fault() {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

void pause_before_report_rename() {
    static const char note[] = "rewriting the report\n";
    if (write(STDERR_FILENO, note, sizeof(note) - 1) < 0) return;
    if (std::getenv("DEMO_FAULT_BEFORE_REPORT_RENAME") != nullptr) fault();
    const sigset_t stop = vexotest::stop_signal_set();
    for (;;) {
        sigset_t pending;
        sigpending(&pending);
        for (const vexotest::EndingSignal& sig : vexotest::kEndingSignals) {
            if (sigismember(&stop, sig.number) && sigismember(&pending, sig.number)) return;
        }
        usleep(1000);
    }
}

// With DEMO_PAUSE_AFTER_ITERATION set, the run says so on standard error once every other
// listener has heard of its first iteration's end, and waits there until a signal ends it.
class PauseAfterIteration : public testing::EmptyTestEventListener {
    void OnTestIterationEnd(const testing::UnitTest&, int iteration) override {
        static const char note[] = "iteration ended\n";
        if (iteration != 0 || write(STDERR_FILENO, note, sizeof(note) - 1) < 0) return;
        for (;;) pause();
    }
};

// With DEMO_OWN_SIGUSR1 set, the program handles SIGUSR1 itself from before its start, as a
// profiler's library handles SIGPROF: the handler says so on standard error.
void own_sigusr1(int) {
    static const char note[] = "the demo's own SIGUSR1\n";
    if (write(STDERR_FILENO, note, sizeof(note) - 1) < 0) return;
}

[[maybe_unused]] const bool pauseBeforeReportRename = [] {
    if (std::getenv("DEMO_OWN_SIGUSR1") != nullptr) std::signal(SIGUSR1, own_sigusr1);
    if (std::getenv("DEMO_PAUSE_BEFORE_REPORT_RENAME") != nullptr) {
        vexotest::before_report_rename = pause_before_report_rename;
    }
    // First in the list of listeners, it hears of an iteration's end last.
    if (std::getenv("DEMO_PAUSE_AFTER_ITERATION") != nullptr) {
        testing::UnitTest::GetInstance()->listeners().Append(new PauseAfterIteration);
    }
    return true;
}();

std::string numbered_lines(int first, int last) {
    std::string text;
    for (int i = first; i <= last; ++i) text += "line " + std::to_string(i) + (i < last ? "\n" : "");
    return text;
}

// Records a skip and returns to the caller, so a test body can record several.
void record_skip(const char* message) { GTEST_SKIP() << message; }

}  // namespace

// ---- single cases ----------------------------------------------------------------------

TEST(Basic, Pass) {}

TEST(Basic, Skip) { GTEST_SKIP() << "needs the Tavu backend\nthis second line is not shown"; }

TEST(Basic, SkipNoMessage) { GTEST_SKIP(); }

// The first two skip parts give no usable reason (only the skip-list prefix, an empty first
// line); the third does, and its prefix is removed.
TEST(Basic, SkipPartsPassedOver) {
    record_skip("skip_list: ");
    record_skip("\nhidden");
    record_skip("skip_list: Image_Color/ColorCastTest.Correctness/*");
}

// The prefix counts only at the first character.
TEST(Basic, SkipPrefixNotAtStart) { GTEST_SKIP() << "see skip_list: entry 3"; }

TEST(Basic, Fail) {
    ADD_FAILURE_AT("tests/image/color/brightness_test.cpp", 87)
        << "2 of 10368 values exceeded tolerance:\n  n=0 c=1 row=3 col=4: expected 17, got 19\n"
           "  n=1 c=2 row=0 col=0: expected 0, got 255";
}

// A skip recorded after a failure: the case still counts as failed.
TEST(Basic, FailThenSkip) {
    ADD_FAILURE_AT("demo.cpp", 5) << "first a failure";
    GTEST_SKIP() << "then a skip";
}

// ---- failure blocks --------------------------------------------------------------------

// Two failing parts with their own locations under one badge; the success part between
// them is not shown; a line number of -1 is printed as it stands.
TEST(Failures, TwoParts) {
    ADD_FAILURE_AT("demo/first.cpp", 10) << "first problem";
    SUCCEED();
    GTEST_FAIL_AT("demo/second.cpp", -1) << "second problem";
}

// An exception escaping the body is recorded without a location.
TEST(Failures, Exception) { throw std::runtime_error("TAVU error: out of memory"); }

// "Failed" is the first line of every ADD_FAILURE text, so a message of n lines makes a
// failure text of n + 1 lines.
TEST(Failures, TwentyLines) { ADD_FAILURE_AT("demo.cpp", 20) << numbered_lines(2, 20); }

TEST(Failures, FourteenLines) { ADD_FAILURE_AT("demo.cpp", 14) << numbered_lines(2, 14); }

TEST(Failures, FourteenLinesAndLineFeed) { ADD_FAILURE_AT("demo.cpp", 15) << numbered_lines(2, 14) << "\n"; }

// Only line feeds follow the fourteenth line: still text left over, so the note appears.
TEST(Failures, FourteenLinesThenBlankLines) { ADD_FAILURE_AT("demo.cpp", 16) << numbered_lines(2, 14) << "\n\n\n"; }

// Blank lines are dropped and do not count: 14 non-empty lines in all, no note.
TEST(Failures, BlankLinesInside) {
    ADD_FAILURE_AT("demo.cpp", 17) << "\n\nline 2\n\n\nline 3\n" << numbered_lines(4, 14) << "\n";
}

// ---- texts of the report file --------------------------------------------------------

// Properties under the keys of a failure's and a skip's text, each ending with a line feed
// of its own.
TEST(ReportText, Properties) {
    RecordProperty("failure", "recorded under failure\n");
    RecordProperty("message", "recorded under message\n");
}

// Texts that hold the report's own markup, a line feed written as the XML report writes it
// included.
TEST(ReportText, MarkupInFailure) {
    ADD_FAILURE_AT("demo.cpp", 41) << "it holds <failure message=\"a quoted failure&#x0A;\" type=\"\">, "
                                      "<![CDATA[a section]]> and \"failure\": \"a quoted entry\\n\",";
}

// A message that holds, of its own, the text GoogleTest puts before a stack trace.
TEST(ReportText, StackTraceMarkerInFailure) { ADD_FAILURE_AT("demo.cpp", 43) << "before\nStack trace:\nafter"; }

TEST(ReportText, MarkupInSkip) { GTEST_SKIP() << "it holds <skipped message=\"a quoted skip&#x0A;\">"; }

// ---- suite lines and the failure report ------------------------------------------------

TEST(Mixed, PassA) {}
TEST(Mixed, PassB) {}
TEST(Mixed, Skipped) { GTEST_SKIP() << "not on this backend"; }
TEST(Mixed, PassC) {}

TEST(OnlySkips, First) { GTEST_SKIP() << "first"; }
TEST(OnlySkips, Second) { GTEST_SKIP(); }

// Parameterised suites under instantiation prefixes; each case fails when its parameter
// says so. They are registered out of byte order on purpose: the failure report sorts them
// by bytes, so the lower-case prefix comes after every upper-case one.
class CaseTest : public testing::TestWithParam<int> {
protected:
    void check_case() {
        if (GetParam() < 0) ADD_FAILURE_AT("synthetic.cpp", 1) << "case " << -GetParam() << " failed";
    }
};

std::string case_name(const testing::TestParamInfo<int>& info) { return "c" + std::to_string(info.index); }

using SevenFailTest = CaseTest;
using FiveFailTest = CaseTest;
using OneFailTest = CaseTest;
using LowerPrefixTest = CaseTest;
using ResizeMirrorNormalizeWithAnExceptionallyLongFixtureNameTest = CaseTest;

TEST_P(SevenFailTest, Correctness) { check_case(); }
TEST_P(FiveFailTest, Correctness) { check_case(); }
TEST_P(OneFailTest, Correctness) { check_case(); }
TEST_P(LowerPrefixTest, Correctness) { check_case(); }
TEST_P(ResizeMirrorNormalizeWithAnExceptionallyLongFixtureNameTest, Correctness) { check_case(); }

INSTANTIATE_TEST_SUITE_P(alpha_Lower, LowerPrefixTest, testing::Values(-1), case_name);
INSTANTIATE_TEST_SUITE_P(Voxel_Arithmetic, SevenFailTest, testing::Values(-1, -2, -3, -4, -5, -6, -7), case_name);
INSTANTIATE_TEST_SUITE_P(Misc_Statistical, OneFailTest, testing::Values(1, 2, 3, -4, 5, 6), case_name);
INSTANTIATE_TEST_SUITE_P(Image_Filter, FiveFailTest, testing::Values(-1, -2, -3, -4, -5), case_name);
INSTANTIATE_TEST_SUITE_P(Image_Geometric, ResizeMirrorNormalizeWithAnExceptionallyLongFixtureNameTest,
                         testing::Values(1), case_name);

// ---- repeated runs ---------------------------------------------------------------------

TEST(Repeat, FailsInFirstIterationOnly) {
    static int runs = 0;
    if (runs++ == 0) ADD_FAILURE_AT("demo.cpp", 30) << "first iteration";
}
