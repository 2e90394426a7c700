// Self-tests of the console report and the program entry: the text helpers in process, and
// whole outputs of the suite's entry point run as a child process over synthetic cases
// (selftest/programs/reporter_demo, no_cases) and of the vexotest program itself.
//
// Expected texts are written with colour markers ({G} green, {R} red, {Y} yellow, {D} grey,
// {0} reset). Each scenario runs twice, with --gtest_color=no against the text without the
// markers and with --gtest_color=yes against the text with the escape sequences, and the
// whole standard output must match byte for byte. The one thing normalised is elapsed
// time: every "<digits>.<2 digits>s" of the concise report becomes "#.##s" and GoogleTest's
// "(<digits> ms" becomes "(# ms" (normalize_times in run_program.hpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <regex>
#include <string>
#include <vector>

#include <dirent.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/report_file.hpp"
#include "framework/reporter.hpp"
#include "framework/stop_signals.hpp"
#include "selftest/run_program.hpp"

namespace {

using vexotest_selftest::ansi;
using vexotest_selftest::absolute_temp_folder;
using vexotest_selftest::EnvChanges;
using vexotest_selftest::normalize_times;
using vexotest_selftest::plain;
using vexotest_selftest::ProgramRun;
using vexotest_selftest::run_program;
using vexotest_selftest::run_program_on_terminal;

const std::string kDemo = std::string(VEXOTEST_PROGRAM_DIR) + "/reporter_demo";
const std::string kNoCases = std::string(VEXOTEST_PROGRAM_DIR) + "/no_cases";
const std::string kCrash = std::string(VEXOTEST_PROGRAM_DIR) + "/crash_demo";
const std::string kShards = std::string(VEXOTEST_PROGRAM_DIR) + "/shard_demo";
const std::string kSuite = VEXOTEST_BINARY;


struct Scenario {
    std::vector<std::string> args;
    std::string expected;  // standard output, with colour markers
    int status;
    std::string err;       // standard error
};

// Runs the scenario without and with colour and compares whole outputs.
// Standard output without the notes newer GoogleTest releases print of their own (1.12
// prints neither): a filter that selects no case after the run, a program without cases
// before it. The program's own lines stay as they are.
std::string without_googletest_notes(const std::string& out) {
    static const std::regex notes(
        "(\x1b\\[0;31m)?(WARNING: filter \"[^\n]*\" did not match any test; no tests were run|"
        "This test program does NOT link in any test case\\. Please make sure this is intended\\.)\n(\x1b\\[m)?");
    return std::regex_replace(out, notes, "");
}

void check_scenario(const std::string& program, const Scenario& s, const EnvChanges& env = {}) {
    for (const bool colour : {false, true}) {
        std::vector<std::string> args = s.args;
        args.push_back(colour ? "--gtest_color=yes" : "--gtest_color=no");
        SCOPED_TRACE(testing::Message() << program << " " << testing::PrintToString(args));
        const ProgramRun run = run_program(program, args, env);
        EXPECT_EQ(normalize_times(without_googletest_notes(run.out)), colour ? ansi(s.expected) : plain(s.expected));
        EXPECT_EQ(run.err, s.err);
        EXPECT_EQ(run.status, s.status);
    }
}

// ---- text helpers ----------------------------------------------------------------------

TEST(ReporterText, Seconds) {
    const struct {
        testing::TimeInMillis ms;
        const char* text;
    } cases[] = {{0, "0.00s"}, {1234, "1.23s"}, {60000, "60.00s"}, {999, "1.00s"}, {10, "0.01s"}, {3600000, "3600.00s"}};
    for (const auto& c : cases) EXPECT_EQ(vexotest::seconds(c.ms), c.text) << c.ms << " ms";
}

TEST(ReporterText, Plural) {
    EXPECT_EQ(vexotest::plural(1, "case"), "1 case");
    EXPECT_EQ(vexotest::plural(0, "test"), "0 tests");
    EXPECT_EQ(vexotest::plural(2, "suite"), "2 suites");
    EXPECT_EQ(vexotest::plural(11, "case"), "11 cases");
}

TEST(ReporterText, FirstLine) {
    EXPECT_EQ(vexotest::first_line("no line feed"), "no line feed");
    EXPECT_EQ(vexotest::first_line("\nstarts with a line feed"), "");
    EXPECT_EQ(vexotest::first_line("one\ntwo\nthree"), "one");
    EXPECT_EQ(vexotest::first_line("carriage return\r\nstays"), "carriage return\r");
    EXPECT_EQ(vexotest::first_line(""), "");
}

// ---- the report file's texts ----------------------------------------------------------

// The report as a GoogleTest that adds a line feed to every message writes it loses that
// line feed where it wrote one of the parts, and nothing else: not a property's, not one in
// a failure's own text, not one of a text it did not write for one of the parts.
TEST(ReportFileText, OnlyTheAddedLineFeedsComeOff) {
    using vexotest::ReportedPart;
    const std::string markup = "a.cpp:5\n<failure message=\"x&#x0A;\" type=\"\"> ]]> \x01\n";
    // A message that holds "\nStack trace:\n" of its own: its summary ends there.
    const std::string marker = "a.cpp:6\nbefore\nStack trace:\nafter\n";
    const std::vector<ReportedPart> parts{{false, "a.cpp:3\nFailed\n", "a.cpp:3\nFailed\n"},
                                          {true, "a.cpp:4\nnot here\n", "a.cpp:4\nnot here\n"},
                                          {false, markup, markup},
                                          {false, marker, "a.cpp:6\nbefore"}};
    const std::string xmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n  <testsuite name=\"S\">\n"
                                "    <testcase name=\"T\">\n";
    const std::string xmlTail = "    </testcase>\n  </testsuite>\n</testsuites>\n";
    const std::string jsonHead = "{\n  \"testsuites\": [\n    {\n      \"testsuite\": [\n        {\n          \"name\": \"T\"";
    const std::string jsonTail = "\n        }\n      ]\n    }\n  ]\n}\n";
    const struct {
        const char* what;
        const char* format;
        std::string report;
        std::string expected;
    } cases[] = {
        {"a failure and a skip", "xml",
         xmlHead + "      <failure message=\"a.cpp:3&#x0A;Failed&#x0A;\" type=\"\"><![CDATA[a.cpp:3\nFailed\n]]></failure>\n"
                   "      <skipped message=\"a.cpp:4&#x0A;not here&#x0A;\"><![CDATA[a.cpp:4\nnot here\n]]></skipped>\n" +
             xmlTail,
         xmlHead + "      <failure message=\"a.cpp:3&#x0A;Failed\" type=\"\"><![CDATA[a.cpp:3\nFailed]]></failure>\n"
                   "      <skipped message=\"a.cpp:4&#x0A;not here\"><![CDATA[a.cpp:4\nnot here]]></skipped>\n" +
             xmlTail},
        // Markup and "]]>" in the text, split into two sections; a byte XML does not allow left out.
        {"markup in a failure's text", "xml",
         xmlHead + "      <failure message=\"a.cpp:5&#x0A;&lt;failure message=&quot;x&amp;#x0A;&quot; type=&quot;&quot;&gt; "
                   "]]&gt; &#x0A;\" type=\"\"><![CDATA[a.cpp:5\n<failure message=\"x&#x0A;\" type=\"\"> ]]>]]&gt;"
                   "<![CDATA[ \n]]></failure>\n" +
             xmlTail,
         xmlHead + "      <failure message=\"a.cpp:5&#x0A;&lt;failure message=&quot;x&amp;#x0A;&quot; type=&quot;&quot;&gt; "
                   "]]&gt; \" type=\"\"><![CDATA[a.cpp:5\n<failure message=\"x&#x0A;\" type=\"\"> ]]>]]&gt;"
                   "<![CDATA[ ]]></failure>\n" +
             xmlTail},
        // The summary in the attribute has no line feed of GoogleTest's; the text has.
        {"a message that holds a stack trace's marker", "xml",
         xmlHead + "      <failure message=\"a.cpp:6&#x0A;before\" type=\"\"><![CDATA[a.cpp:6\nbefore\nStack trace:\n"
                   "after\n]]></failure>\n" +
             xmlTail,
         xmlHead + "      <failure message=\"a.cpp:6&#x0A;before\" type=\"\"><![CDATA[a.cpp:6\nbefore\nStack trace:\n"
                   "after]]></failure>\n" +
             xmlTail},
        {"properties under a part's keys", "xml",
         xmlHead + "      <properties>\n        <property name=\"message\" value=\"a.cpp:3&#x0A;Failed&#x0A;\"/>\n"
                   "      </properties>\n" + xmlTail,
         ""},
        // Another text than the part's (as a part followed by a stack trace is).
        {"a text that is no part's", "xml",
         xmlHead + "      <failure message=\"a.cpp:3&#x0A;Failed&#x0A;\" type=\"\"><![CDATA[a.cpp:3\nFailed\n\n]]></failure>\n" +
             xmlTail,
         ""},
        {"not XML as GoogleTest writes it", "xml",
         xmlHead + "      <failure message=\"a.cpp:3&#x0A;Failed&#x0A;\" type=\"\"><![CDATA[a.cpp:3\nFailed\n]]>\n", ""},
        {"a failure and a skip", "json",
         jsonHead + ",\n          \"failures\": [\n            {\n              \"failure\": \"a.cpp:3\\nFailed\\n\",\n"
                    "              \"type\": \"\"\n            }\n          ],\n          \"skipped\": [\n            {\n"
                    "              \"message\": \"a.cpp:4\\nnot here\\n\"\n            }\n          ]" +
             jsonTail,
         jsonHead + ",\n          \"failures\": [\n            {\n              \"failure\": \"a.cpp:3\\nFailed\",\n"
                    "              \"type\": \"\"\n            }\n          ],\n          \"skipped\": [\n            {\n"
                    "              \"message\": \"a.cpp:4\\nnot here\"\n            }\n          ]" +
             jsonTail},
        {"markup in a failure's text", "json",
         jsonHead + ",\n          \"failures\": [\n            {\n              \"failure\": \"a.cpp:5\\n<failure message=\\\"x&#x0A;\\\" "
                    "type=\\\"\\\"> ]]> \\u0001\\n\",\n              \"type\": \"\"\n            }\n          ]" +
             jsonTail,
         jsonHead + ",\n          \"failures\": [\n            {\n              \"failure\": \"a.cpp:5\\n<failure message=\\\"x&#x0A;\\\" "
                    "type=\\\"\\\"> ]]> \\u0001\",\n              \"type\": \"\"\n            }\n          ]" +
             jsonTail},
        {"a message that holds a stack trace's marker", "json",
         jsonHead + ",\n          \"failures\": [\n            {\n              \"failure\": \"a.cpp:6\\nbefore\\nStack trace:\\n"
                    "after\\n\",\n              \"type\": \"\"\n            }\n          ]" +
             jsonTail,
         jsonHead + ",\n          \"failures\": [\n            {\n              \"failure\": \"a.cpp:6\\nbefore\\nStack trace:\\n"
                    "after\",\n              \"type\": \"\"\n            }\n          ]" +
             jsonTail},
        {"properties under a part's keys", "json",
         jsonHead + ",\n          \"failure\": \"a.cpp:3\\nFailed\\n\",\n          \"message\": \"a.cpp:4\\nnot here\\n\"" +
             jsonTail,
         ""},
        {"not JSON", "json", jsonHead + ",\n          \"failures\": [\n            {\n              \"failure\": \"a.cpp:3\\nFailed\\n\"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + ": " + c.what);
        EXPECT_EQ(vexotest::report_without_added_line_feeds(c.report, c.format, parts),
                  c.expected.empty() ? c.report : c.expected);
    }
}

// ---- one selected case -----------------------------------------------------------------

TEST(ConciseReport, SingleCaseShowsOnlyItsResult) {
    const Scenario scenarios[] = {
        {{"--gtest_filter=Basic.Pass"}, "{G}[  PASSED  ]{0} Basic.Pass {D}(#.##s){0}\n", 0, ""},
        // A skip shows the first line of its message, then the all-skipped verdict.
        {{"--gtest_filter=Basic.Skip"},
         "{Y}[  SKIPPED ]{0} Basic.Skip\n"
         "             {D}needs the Tavu backend{0}\n"
         "{Y}[  SKIPPED ] no cases ran (1 case skipped){0}\n",
         0, ""},
        {{"--gtest_filter=Basic.SkipNoMessage"},
         "{Y}[  SKIPPED ]{0} Basic.SkipNoMessage\n"
         "             {D}(no reason given){0}\n"
         "{Y}[  SKIPPED ] no cases ran (1 case skipped){0}\n",
         0, ""},
        // Skip parts with only the prefix or an empty first line are passed over.
        {{"--gtest_filter=Basic.SkipPartsPassedOver"},
         "{Y}[  SKIPPED ]{0} Basic.SkipPartsPassedOver\n"
         "             {D}Image_Color/ColorCastTest.Correctness/*{0}\n"
         "{Y}[  SKIPPED ] no cases ran (1 case skipped){0}\n",
         0, ""},
        {{"--gtest_filter=Basic.SkipPrefixNotAtStart"},
         "{Y}[  SKIPPED ]{0} Basic.SkipPrefixNotAtStart\n"
         "             {D}see skip_list: entry 3{0}\n"
         "{Y}[  SKIPPED ] no cases ran (1 case skipped){0}\n",
         0, ""},
        // A failure prints its block and nothing else: no header, suite line or verdict.
        {{"--gtest_filter=Basic.Fail"},
         "\n"
         "{R}[  FAILED  ]{0} Basic.Fail\n"
         "     {D}tests/image/color/brightness_test.cpp:87{0}\n"
         "     Failed\n"
         "     2 of 10368 values exceeded tolerance:\n"
         "       n=0 c=1 row=3 col=4: expected 17, got 19\n"
         "       n=1 c=2 row=0 col=0: expected 0, got 255\n"
         "\n",
         1, ""},
        // A skip after a failure: the case counts as failed; the skip is not shown.
        {{"--gtest_filter=Basic.FailThenSkip"},
         "\n"
         "{R}[  FAILED  ]{0} Basic.FailThenSkip\n"
         "     {D}demo.cpp:5{0}\n"
         "     Failed\n"
         "     first a failure\n"
         "\n",
         1, ""},
    };
    for (const Scenario& s : scenarios) check_scenario(kDemo, s);
}

// ---- several selected cases ------------------------------------------------------------

// Failure blocks: several parts under one badge (success parts hidden, line -1 as is), an
// exception without location, and the 14-line clipping with and without the note.
TEST(ConciseReport, FailureBlocksAndClipping) {
    check_scenario(kDemo, {{"--gtest_filter=Failures.*"},
                           R"(Running 7 tests from 1 suite{D}  (--gtest_filter=Failures.*){0}

{R}[  FAILED  ]{0} Failures.TwoParts
     {D}demo/first.cpp:10{0}
     Failed
     first problem
     {D}demo/second.cpp:-1{0}
     Failed
     second problem


{R}[  FAILED  ]{0} Failures.Exception
     C++ exception with description "TAVU error: out of memory" thrown in the test body.


{R}[  FAILED  ]{0} Failures.TwentyLines
     {D}demo.cpp:20{0}
     Failed
     line 2
     line 3
     line 4
     line 5
     line 6
     line 7
     line 8
     line 9
     line 10
     line 11
     line 12
     line 13
     {D}... (truncated){0}
     line 20


{R}[  FAILED  ]{0} Failures.FourteenLines
     {D}demo.cpp:14{0}
     Failed
     line 2
     line 3
     line 4
     line 5
     line 6
     line 7
     line 8
     line 9
     line 10
     line 11
     line 12
     line 13
     line 14


{R}[  FAILED  ]{0} Failures.FourteenLinesAndLineFeed
     {D}demo.cpp:15{0}
     Failed
     line 2
     line 3
     line 4
     line 5
     line 6
     line 7
     line 8
     line 9
     line 10
     line 11
     line 12
     line 13
     line 14


{R}[  FAILED  ]{0} Failures.FourteenLinesThenBlankLines
     {D}demo.cpp:16{0}
     Failed
     line 2
     line 3
     line 4
     line 5
     line 6
     line 7
     line 8
     line 9
     line 10
     line 11
     line 12
     line 13
     line 14
     {D}... (truncated){0}


{R}[  FAILED  ]{0} Failures.BlankLinesInside
     {D}demo.cpp:17{0}
     Failed
     line 2
     line 3
     line 4
     line 5
     line 6
     line 7
     line 8
     line 9
     line 10
     line 11
     line 12
     line 13
     line 14

{R}[  FAILED  ]{0} Failures                                                   0 OK, 7 FAILED                 {D}#.##s{0}

------------------------------------------------------------------------------
  7 tests in 1 suite: {R}0 OK, 7 FAILED{0}  {D}#.##s{0}

  {R}FAILED (7 cases in 1 suite):{0}
        7  Failures
           {D}TwoParts{0}
           {D}Exception{0}
           {D}TwentyLines{0}
           {D}FourteenLines{0}
           {D}FourteenLinesAndLineFeed{0}
           {D}+2 more{0}

{R}[  FAILED  ]{0}
)",
                           1, ""});
}

// Suite lines (passes with a skip, only skips, failures, a name longer than its column)
// and the failure report: suites in byte order of their names whatever the run order, at
// most five names per suite, the unlisted ones counted.
TEST(ConciseReport, SuiteLinesAndFailureReport) {
    check_scenario(kDemo, {{"--gtest_filter=Mixed.*:OnlySkips.*:*FailTest*:alpha*:*Long*"},
                           R"(Running 26 tests from 7 suites{D}  (--gtest_filter=Mixed.*:OnlySkips.*:*FailTest*:alpha*:*Long*){0}
{G}[  PASSED  ]{0} Mixed                                                      3 OK, 1 SKIPPED                {D}#.##s{0}
{Y}[  SKIPPED ]{0} OnlySkips                                                  0 OK, 2 SKIPPED                {D}#.##s{0}

{R}[  FAILED  ]{0} Voxel_Arithmetic/SevenFailTest.Correctness/c0
     {D}synthetic.cpp:1{0}
     Failed
     case 1 failed


{R}[  FAILED  ]{0} Voxel_Arithmetic/SevenFailTest.Correctness/c1
     {D}synthetic.cpp:1{0}
     Failed
     case 2 failed


{R}[  FAILED  ]{0} Voxel_Arithmetic/SevenFailTest.Correctness/c2
     {D}synthetic.cpp:1{0}
     Failed
     case 3 failed


{R}[  FAILED  ]{0} Voxel_Arithmetic/SevenFailTest.Correctness/c3
     {D}synthetic.cpp:1{0}
     Failed
     case 4 failed


{R}[  FAILED  ]{0} Voxel_Arithmetic/SevenFailTest.Correctness/c4
     {D}synthetic.cpp:1{0}
     Failed
     case 5 failed


{R}[  FAILED  ]{0} Voxel_Arithmetic/SevenFailTest.Correctness/c5
     {D}synthetic.cpp:1{0}
     Failed
     case 6 failed


{R}[  FAILED  ]{0} Voxel_Arithmetic/SevenFailTest.Correctness/c6
     {D}synthetic.cpp:1{0}
     Failed
     case 7 failed

{R}[  FAILED  ]{0} Voxel_Arithmetic/SevenFailTest                             0 OK, 7 FAILED                 {D}#.##s{0}

{R}[  FAILED  ]{0} Image_Filter/FiveFailTest.Correctness/c0
     {D}synthetic.cpp:1{0}
     Failed
     case 1 failed


{R}[  FAILED  ]{0} Image_Filter/FiveFailTest.Correctness/c1
     {D}synthetic.cpp:1{0}
     Failed
     case 2 failed


{R}[  FAILED  ]{0} Image_Filter/FiveFailTest.Correctness/c2
     {D}synthetic.cpp:1{0}
     Failed
     case 3 failed


{R}[  FAILED  ]{0} Image_Filter/FiveFailTest.Correctness/c3
     {D}synthetic.cpp:1{0}
     Failed
     case 4 failed


{R}[  FAILED  ]{0} Image_Filter/FiveFailTest.Correctness/c4
     {D}synthetic.cpp:1{0}
     Failed
     case 5 failed

{R}[  FAILED  ]{0} Image_Filter/FiveFailTest                                  0 OK, 5 FAILED                 {D}#.##s{0}

{R}[  FAILED  ]{0} Misc_Statistical/OneFailTest.Correctness/c3
     {D}synthetic.cpp:1{0}
     Failed
     case 4 failed

{R}[  FAILED  ]{0} Misc_Statistical/OneFailTest                               5 OK, 1 FAILED                 {D}#.##s{0}

{R}[  FAILED  ]{0} alpha_Lower/LowerPrefixTest.Correctness/c0
     {D}synthetic.cpp:1{0}
     Failed
     case 1 failed

{R}[  FAILED  ]{0} alpha_Lower/LowerPrefixTest                                0 OK, 1 FAILED                 {D}#.##s{0}
{G}[  PASSED  ]{0} Image_Geometric/ResizeMirrorNormalizeWithAnExceptionallyLongFixtureNameTest 1 OK                           {D}#.##s{0}

------------------------------------------------------------------------------
  26 tests in 7 suites: {R}9 OK, 3 SKIPPED, 14 FAILED{0}  {D}#.##s{0}

  {R}FAILED (14 cases in 4 suites):{0}
        5  Image_Filter/FiveFailTest
           {D}Correctness/c0{0}
           {D}Correctness/c1{0}
           {D}Correctness/c2{0}
           {D}Correctness/c3{0}
           {D}Correctness/c4{0}
        1  Misc_Statistical/OneFailTest
           {D}Correctness/c3{0}
        7  Voxel_Arithmetic/SevenFailTest
           {D}Correctness/c0{0}
           {D}Correctness/c1{0}
           {D}Correctness/c2{0}
           {D}Correctness/c3{0}
           {D}Correctness/c4{0}
           {D}+2 more{0}
        1  alpha_Lower/LowerPrefixTest
           {D}Correctness/c0{0}

{R}[  FAILED  ]{0}
)",
                           1, ""});
}

// Runs without failures exit 0: green totals that show the skips and "0 FAILED", then the
// PASSED verdict, or the yellow all-skipped verdict when nothing passed.
TEST(ConciseReport, RunsWithoutFailures) {
    check_scenario(kDemo, {{"--gtest_filter=Mixed.*"},
                           R"(Running 4 tests from 1 suite{D}  (--gtest_filter=Mixed.*){0}
{G}[  PASSED  ]{0} Mixed                                                      3 OK, 1 SKIPPED                {D}#.##s{0}

------------------------------------------------------------------------------
  4 tests in 1 suite: {G}3 OK, 1 SKIPPED, 0 FAILED{0}  {D}#.##s{0}

{G}[  PASSED  ]{0}
)",
                           0, ""});
    check_scenario(kDemo, {{"--gtest_filter=OnlySkips.*"},
                           R"(Running 2 tests from 1 suite{D}  (--gtest_filter=OnlySkips.*){0}
{Y}[  SKIPPED ]{0} OnlySkips                                                  0 OK, 2 SKIPPED                {D}#.##s{0}

------------------------------------------------------------------------------
  2 tests in 1 suite: {G}0 OK, 2 SKIPPED, 0 FAILED{0}  {D}#.##s{0}

{Y}[  SKIPPED ] no cases ran (2 cases skipped){0}
)",
                           0, ""});
}

// With --gtest_repeat the header comes once and every iteration reports on its own: a
// failure of the first iteration does not leak into the second one's totals or list.
TEST(ConciseReport, RepeatedRuns) {
    check_scenario(kDemo, {{"--gtest_filter=Repeat.*:Mixed.*", "--gtest_repeat=2"},
                           R"(Running 5 tests from 2 suites{D}  (--gtest_filter=Repeat.*:Mixed.*){0}
{G}[  PASSED  ]{0} Mixed                                                      3 OK, 1 SKIPPED                {D}#.##s{0}

{R}[  FAILED  ]{0} Repeat.FailsInFirstIterationOnly
     {D}demo.cpp:30{0}
     Failed
     first iteration

{R}[  FAILED  ]{0} Repeat                                                     0 OK, 1 FAILED                 {D}#.##s{0}

------------------------------------------------------------------------------
  5 tests in 2 suites: {R}3 OK, 1 SKIPPED, 1 FAILED{0}  {D}#.##s{0}

  {R}FAILED (1 case in 1 suite):{0}
        1  Repeat
           {D}FailsInFirstIterationOnly{0}

{R}[  FAILED  ]{0}
{G}[  PASSED  ]{0} Mixed                                                      3 OK, 1 SKIPPED                {D}#.##s{0}
{G}[  PASSED  ]{0} Repeat                                                     1 OK                           {D}#.##s{0}

------------------------------------------------------------------------------
  5 tests in 2 suites: {G}4 OK, 1 SKIPPED, 0 FAILED{0}  {D}#.##s{0}

{G}[  PASSED  ]{0}
)",
                           1, ""});
    // A single case keeps its single-case output in every iteration.
    check_scenario(kDemo, {{"--gtest_filter=Basic.Skip", "--gtest_repeat=2"},
                           "{Y}[  SKIPPED ]{0} Basic.Skip\n"
                           "             {D}needs the Tavu backend{0}\n"
                           "{Y}[  SKIPPED ] no cases ran (1 case skipped){0}\n"
                           "{Y}[  SKIPPED ]{0} Basic.Skip\n"
                           "             {D}needs the Tavu backend{0}\n"
                           "{Y}[  SKIPPED ] no cases ran (1 case skipped){0}\n",
                           0, ""});
    check_scenario(kDemo, {{"--gtest_filter=Basic.Pass", "--gtest_repeat=3"},
                           "{G}[  PASSED  ]{0} Basic.Pass {D}(#.##s){0}\n"
                           "{G}[  PASSED  ]{0} Basic.Pass {D}(#.##s){0}\n"
                           "{G}[  PASSED  ]{0} Basic.Pass {D}(#.##s){0}\n",
                           0, ""});
}

// ---- the program entry -----------------------------------------------------------------

const char* const kEmptyReportTail = R"(
------------------------------------------------------------------------------
  0 tests in 0 suites: {G}0 OK, 0 FAILED{0}  {D}#.##s{0}

{G}[  PASSED  ]{0}
)";

// A filter that selects nothing: the empty report, then the error line on standard error
// and exit status 1, although GoogleTest itself calls the run a success.
TEST(ProgramEntry, FilterSelectingNothingIsAnError) {
    check_scenario(kDemo, {{"--gtest_filter=NoSuchCase"},
                           std::string("Running 0 tests from 0 suites{D}  (--gtest_filter=NoSuchCase){0}\n") +
                               kEmptyReportTail,
                           1, "error: --gtest_filter=NoSuchCase selected no tests\n"});
    check_scenario(kSuite, {{"--gtest_filter=NoSuchCase"},
                            std::string("Running 0 tests from 0 suites{D}  (--gtest_filter=NoSuchCase){0}\n") +
                                kEmptyReportTail,
                            1, "error: --gtest_filter=NoSuchCase selected no tests\n"});
    // No filter given and nothing registered: the filter is echoed as "*" in the error
    // only; the header leaves it out.
    check_scenario(kNoCases, {{}, std::string("Running 0 tests from 0 suites\n") + kEmptyReportTail, 1,
                              "error: --gtest_filter=* selected no tests\n"});
}

// The header and the error name the setting the filter came from: the flag, a flag file's
// line, or the environment variable GoogleTest took it from; of the flag and the flag
// files, the one given last.
TEST(ProgramEntry, FilterNamedWhereItCameFrom) {
    const std::string flagFile = absolute_temp_folder() + "vexotest_flags_" + std::to_string(getpid()) + ".txt";
    {
        std::ofstream out(flagFile);
        out << "--gtest_color=no\n--gtest_filter=NoSuchCase\n";
    }
    const std::string inFile = "--gtest_filter=NoSuchCase in the flag file " + flagFile;
    const struct {
        std::vector<std::string> args;
        EnvChanges env;
        std::string setting;
    } cases[] = {
        {{}, {{"GTEST_FILTER", std::string("NoSuchCase")}}, "GTEST_FILTER=NoSuchCase"},
        {{}, {{"TESTBRIDGE_TEST_ONLY", std::string("NoSuchCase")}}, "TESTBRIDGE_TEST_ONLY=NoSuchCase"},
        {{"--gtest_flagfile=" + flagFile}, {{"GTEST_FILTER", std::string("Basic.*")}}, inFile},
        {{"--gtest_filter=Basic.*", "--gtest_flagfile=" + flagFile}, {}, inFile},
        {{"--gtest_flagfile=" + flagFile, "--gtest_filter=NoSuchCase"}, {}, "--gtest_filter=NoSuchCase"},
        {{"--gtest_filter=NoSuchCase"}, {{"GTEST_FILTER", std::string("Basic.*")}}, "--gtest_filter=NoSuchCase"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        check_scenario(kDemo, {c.args,
                               "Running 0 tests from 0 suites{D}  (" + c.setting + "){0}\n" + kEmptyReportTail, 1,
                               "error: " + c.setting + " selected no tests\n"},
                       c.env);
    }
    std::remove(flagFile.c_str());
}

// A sharded run (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX) whose shard gets none of the cases
// the filter selects passes with the empty report, as GoogleTest's own runs do; a filter
// that selects no case in any shard (a disabled case counts only when disabled cases run)
// is the error above.
TEST(ProgramEntry, ShardWithoutCasesPasses) {
    const auto shard = [](const char* index, const char* total) {
        return EnvChanges{{"GTEST_SHARD_INDEX", std::string(index)}, {"GTEST_TOTAL_SHARDS", std::string(total)}};
    };
    const auto empty_run = [](const std::string& filter) {
        return "Running 0 tests from 0 suites{D}  (--gtest_filter=" + filter + "){0}\n" + kEmptyReportTail;
    };
    // Shard.First and Shard.Second are the filter's cases 0 and 1: shard 2 of 3 gets none.
    check_scenario(kShards, {{"--gtest_filter=Shard.*"}, empty_run("Shard.*"), 0, ""}, shard("2", "3"));
    check_scenario(kShards, {{"--gtest_filter=Shard.*"}, "{G}[  PASSED  ]{0} Shard.Second {D}(#.##s){0}\n", 0, ""},
                   shard("1", "3"));
    check_scenario(kShards, {{"--gtest_filter=Shard.Second"}, empty_run("Shard.Second"), 0, ""}, shard("1", "2"));
    check_scenario(kShards, {{"--gtest_filter=NoSuchCase"}, empty_run("NoSuchCase"), 1,
                             "error: --gtest_filter=NoSuchCase selected no tests\n"},
                   shard("1", "2"));
    // Negative patterns and '?' as GoogleTest reads them: the filter's only case (case 0)
    // goes to shard 0, so shard 1 passes; a filter whose negative patterns take every case
    // back selects none.
    for (const std::string filter : {"-Shard.First", "*-Shard.First:NoSuch*", "Shard.F?rst", "NoSuch:Shard.*-*Second"}) {
        check_scenario(kShards, {{"--gtest_filter=" + filter}, empty_run(filter), 0, ""}, shard("1", "2"));
    }
    for (const std::string filter : {"Shard.*-Shard.First:Shard.Second", "Shard.?irst-Shard.F*", "Shard.First?"}) {
        check_scenario(kShards, {{"--gtest_filter=" + filter}, empty_run(filter), 1,
                                 "error: --gtest_filter=" + filter + " selected no tests\n"},
                       shard("1", "2"));
    }
    check_scenario(kShards, {{"--gtest_filter=Shard.DISABLED_Third"}, empty_run("Shard.DISABLED_Third"), 1,
                             "error: --gtest_filter=Shard.DISABLED_Third selected no tests\n"},
                   shard("1", "2"));
    check_scenario(kShards,
                   {{"--gtest_filter=Shard.DISABLED_Third", "--gtest_also_run_disabled_tests"},
                    empty_run("Shard.DISABLED_Third"), 0, ""},
                   shard("1", "2"));
    // The suite itself: far more shards than cases, the last one gets none.
    check_scenario(kSuite, {{}, std::string("Running 0 tests from 0 suites\n") + kEmptyReportTail, 0, ""},
                   shard("999999", "1000000"));
}

// --help is GoogleTest's help and a success; a --gtest_ flag GoogleTest does not know gets
// its help too, and fails, also beside a valid filter. Neither runs a case.
TEST(ProgramEntry, HelpAndUnknownFlags) {
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"--help"}, 0},
        {{"--gtest_fliter=Basic.Pass"}, 1},
        {{"--gtest_filter=Basic.Pass", "-gtest_colour=no"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.args.back());
        const ProgramRun run = run_program(kDemo, c.args);
        EXPECT_NE(run.out.find("This program contains tests written using Google Test."), std::string::npos)
            << run.out;
        EXPECT_EQ(run.out.find("Running"), std::string::npos) << run.out;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, c.status);
    }
}

// Arguments GoogleTest does not know, other than --gtest_ flags, are left as they are and
// ignored, beside a report file too.
TEST(ProgramEntry, OtherArgumentsStayIgnored) {
    const std::string report = absolute_temp_folder() + "vexotest_other_args_" + std::to_string(getpid()) + ".xml";
    check_scenario(kDemo, {{"--gtest_filter=Basic.Pass", "positional", "--verbose", "-x", "--gtest_output=xml:" + report},
                           "{G}[  PASSED  ]{0} Basic.Pass {D}(#.##s){0}\n",
                           0,
                           ""});
    EXPECT_EQ(std::remove(report.c_str()), 0) << "no report written to " << report;
}

// A shuffled run names its seed on the line after the header, in every repetition; the seed
// given back repeats the order.
TEST(ProgramEntry, ShuffledRunNamesItsSeed) {
    const std::vector<std::string> args{"--gtest_filter=Basic.Pass:Basic.Skip", "--gtest_color=no", "--gtest_shuffle",
                                        "--gtest_random_seed=4242"};
    const ProgramRun run = run_program(kDemo, args);
    const std::string header = "Running 2 tests from 1 suite  (--gtest_filter=Basic.Pass:Basic.Skip)\n";
    EXPECT_EQ(run.out.rfind(header + "Shuffled with --gtest_random_seed=4242\n", 0), 0u) << run.out;
    EXPECT_EQ(run.status, 0);
    const ProgramRun plain = run_program(kDemo, {"--gtest_filter=Basic.Pass:Basic.Skip", "--gtest_color=no"});
    EXPECT_EQ(plain.out.find("Shuffled"), std::string::npos) << plain.out;
}

// A case that ends the process with a fatal signal is named on standard error, and the
// process still ends with that signal (a sanitizer's own handler may take it over).
TEST(ProgramEntry, FatalSignalNamesTheRunningCase) {
    const struct {
        const char* filter;
        const char* line;
        int signal;
    } cases[] = {
        {"Crash.Segfault", "\nfatal SIGSEGV while running Crash.Segfault\n", SIGSEGV},
        {"Crash.Abort", "\nfatal SIGABRT while running Crash.Abort\n", SIGABRT},
        {"Image_Demo/CrashParam.Sent/0", "\nfatal SIGBUS while running Image_Demo/CrashParam.Sent/0\n", SIGBUS},
    };
    for (const auto& c : cases) {
        for (const char* plainOutput : {static_cast<const char*>(""), static_cast<const char*>(nullptr)}) {
            SCOPED_TRACE(testing::Message() << c.filter << (plainOutput ? " plain output" : ""));
            EnvChanges env;
            if (plainOutput) env["VEXO_TEST_PLAIN_OUTPUT"] = std::string(plainOutput);
            const ProgramRun run = run_program(kCrash, {std::string("--gtest_filter=Crash.Pass:") + c.filter}, env);
            EXPECT_NE(run.err.find(c.line), std::string::npos) << run.err;
            EXPECT_EQ(run.err.find("Crash.Pass"), std::string::npos) << run.err;
#if !defined(__SANITIZE_ADDRESS__)
            EXPECT_EQ(run.signal, c.signal);
#endif
            EXPECT_NE(run.status, 0);
        }
    }
}

// The line names the call that was running after the case: the case's own call (its first
// call through its handle, until the handle's stream is waited for) by its entry point, or
// a further call by its name and the suite's line, on the host backend where the call
// faults and on the Tavu backend where the wait for the stream does. A crash after the own
// call and outside every further call names none.
TEST(ProgramEntry, FatalSignalNamesTheRunningCall) {
    const std::string further = ", in further call \"every image with k5\" (";
    // A library run that the further call's expected output is made of.
    const std::string expectedRun = ", in further call \"alternating factors\" (";
    const std::string inTheRun = ", in the run of its expected output with image 1's values given to every image\n";
    struct Case {
        const char* test;
        std::string after;             // what follows the case's name on the line
        std::string afterLine = "\n";  // in a further call, what follows the suite's line
    };
    std::vector<Case> cases = {
        {"Image_Demo/DilateTest.OwnCall/HOST_case", ", in its own call vexot_dilate_host\n"},
        {"Image_Demo/DilateTest.OwnCall/TAVU_case", ", in its own call vexot_dilate\n"},
        {"Image_Demo/DilateTest.FurtherCall/HOST_case", further},
        {"Image_Demo/DilateTest.FurtherCall/TAVU_case", further},
        {"Image_Demo/DilateTest.AfterOwnCall/HOST_case", "\n"},
        {"Image_Demo/DilateTest.AfterOwnCall/TAVU_case", "\n"},
        {"Image_Demo/DilateTest.RefusedOwnCallThenFaultAtBodyEnd/HOST_case", "\n"},
        {"Image_Demo/DilateTest.RefusedOwnCallThenFaultAtBodyEnd/TAVU_case", "\n"},
        {"Image_Demo/DilateTest.CrashInExpectedRun/HOST_case", expectedRun, inTheRun},
        {"Image_Demo/DilateTest.CrashInExpectedRun/TAVU_case", expectedRun, inTheRun},
    };
#if defined(VEXOTEST_STANDIN_RUNTIME)
    // Work the refused call queued faults when the stand-in runtime destroys the stream.
    cases.push_back({"Image_Demo/DilateTest.RefusedOwnCallFaultsInDestroy/TAVU_case", ", in the suite's call vexoDestroy\n"});
    // A copy to or from Tavu memory, through host memory the stand-in runtime takes on trust:
    // before the own call, after its wait, and inside the own call or a further call, named
    // after that call.
    const std::string copy = ", in the suite's call tavuMemcpy\n";
    cases.push_back({"Image_Demo/DilateTest.CrashInCopyToDevice/TAVU_case", copy});
    cases.push_back({"Image_Demo/DilateTest.CrashInCopyBack/TAVU_case", copy});
    cases.push_back({"Image_Demo/DilateTest.CrashInCopyInOwnCall/TAVU_case", ", in its own call vexot_dilate" + copy});
    cases.push_back({"Image_Demo/DilateTest.CrashInCopyInFurtherCall/TAVU_case", further, copy});
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.test);
        const ProgramRun run = run_program(kCrash, {std::string("--gtest_filter=") + c.test});
        const std::string line = "\nfatal SIGSEGV while running " + std::string(c.test) + c.after;
        const std::size_t at = run.err.find(line);
        ASSERT_NE(at, std::string::npos) << run.err;
        const std::string rest = run.err.substr(at + line.size());
        if (c.after == further || c.after == expectedRun) {
            // The suite's line that makes the call, then what follows it.
            std::smatch suiteLine;
            const bool found = std::regex_search(rest, suiteLine, std::regex(R"(^[^\n]*crash_demo\.cpp:[0-9]+\))"));
            EXPECT_TRUE(found) << rest;
            if (found) {
                const std::size_t end = static_cast<std::size_t>(suiteLine.length(0));
                EXPECT_EQ(rest.substr(end, c.afterLine.size()), c.afterLine) << rest;
            }
        }
#if !defined(__SANITIZE_ADDRESS__)
        EXPECT_EQ(run.signal, SIGSEGV);
#endif
    }
    // A stop signal names the further call that hangs, as a crash does.
    using vexotest_selftest::Interrupt;
    const ProgramRun run = run_program(kCrash, {"--gtest_filter=Image_Demo/DilateTest.FurtherCallHangs/HOST_case"}, {},
                                       Interrupt{"hanging\n", {SIGTERM}});
    EXPECT_NE(run.err.find("\nfatal SIGTERM while running Image_Demo/DilateTest.FurtherCallHangs/HOST_case" + further),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.signal, SIGTERM);
}

// The signals that stop a run, by name.
// The signals that stop a run, by name: those whose default action ends a process, but for
// the faults of the running code, and SIGKILL and SIGSTOP, which no program can catch.
const struct StopSignal {
    int number;
    const char* name;
} kStopSignalRows[] = {{SIGTERM, "SIGTERM"},     {SIGINT, "SIGINT"},   {SIGHUP, "SIGHUP"},   {SIGQUIT, "SIGQUIT"},
                       {SIGALRM, "SIGALRM"},     {SIGUSR1, "SIGUSR1"}, {SIGUSR2, "SIGUSR2"}, {SIGVTALRM, "SIGVTALRM"},
                       {SIGPROF, "SIGPROF"},     {SIGXCPU, "SIGXCPU"}, {SIGXFSZ, "SIGXFSZ"}, {SIGPIPE, "SIGPIPE"},
                       {SIGTRAP, "SIGTRAP"},     {SIGSYS, "SIGSYS"},   {SIGIO, "SIGIO"},     {SIGPWR, "SIGPWR"}};

// A run stopped by a stop signal (CI stopping a hanging library call, Ctrl-C, a closed
// terminal, Ctrl-\, a timer, a user signal, a limit) names the running case as a crash does,
// and still ends with that signal. A stop signal the run was started with ignored, or that
// the program handles itself, stays so.
TEST(ProgramEntry, StopSignalNamesTheRunningCase) {
    using vexotest_selftest::Interrupt;
    for (const auto& [sig, signalName] : kStopSignalRows) {
        for (const char* plainOutput : {static_cast<const char*>(""), static_cast<const char*>(nullptr)}) {
            const std::string name = signalName;
            SCOPED_TRACE(testing::Message() << name << (plainOutput ? " plain output" : ""));
            EnvChanges env;
            if (plainOutput) env["VEXO_TEST_PLAIN_OUTPUT"] = std::string(plainOutput);
            const ProgramRun run =
                run_program(kCrash, {"--gtest_filter=Crash.Pass:Crash.Hang"}, env, Interrupt{"hanging\n", {sig}});
            EXPECT_NE(run.err.find("hanging\n\nfatal " + name + " while running Crash.Hang\n"), std::string::npos)
                << run.err;
            EXPECT_EQ(run.signal, sig);
        }
    }
    // Ctrl-C at the terminal: the SIGINT comes from the kernel, not from another process.
    const ProgramRun typed = vexotest_selftest::run_program_interrupted_on_terminal(
        kCrash, {"--gtest_filter=Crash.Hang", "--gtest_color=no"}, "hanging\n");
    EXPECT_NE(typed.out.find("\nfatal SIGINT while running Crash.Hang\n"), std::string::npos) << typed.out;
    EXPECT_EQ(typed.signal, SIGINT);

    // Started with SIGINT ignored, as a shell without job control starts a background job,
    // or with SIGHUP ignored, as nohup starts a program: that signal does nothing, SIGTERM
    // still stops the run and names the case.
    const struct {
        const char* trap;
        int signal;
        const char* name;
    } ignored[] = {{"INT", SIGINT, "SIGINT"}, {"HUP", SIGHUP, "SIGHUP"}};
    for (const auto& [trap, sig, name] : ignored) {
        SCOPED_TRACE(name);
        const ProgramRun run =
            run_program("/bin/sh", {"-c", std::string("trap '' ") + trap + "; exec \"$0\" \"$@\"", kCrash,
                                    "--gtest_filter=Crash.Hang"},
                        {}, Interrupt{"hanging\n", {sig, SIGTERM}});
        EXPECT_EQ(run.err.find(name), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("\nfatal SIGTERM while running Crash.Hang\n"), std::string::npos) << run.err;
        EXPECT_EQ(run.signal, SIGTERM);
    }
    // Handled by the program itself from before its start, as a profiler's SIGPROF is.
    const ProgramRun handled =
        run_program(kDemo, {"--gtest_filter=Basic.Pass"}, {{"DEMO_OWN_SIGUSR1", "1"}, {"DEMO_PAUSE_AFTER_ITERATION", "1"}},
                    Interrupt{"iteration ended\n", {SIGUSR1}, {{"the demo's own SIGUSR1\n", SIGTERM}}});
    EXPECT_EQ(handled.err, "iteration ended\nthe demo's own SIGUSR1\n\nfatal SIGTERM outside any case\n");
    EXPECT_EQ(handled.signal, SIGTERM);
}

// A run that a fatal signal ends writes no XML report: GoogleTest writes it only when the
// whole run is over.
TEST(ProgramEntry, FatalSignalLeavesNoXmlReport) {
    const std::string report = absolute_temp_folder() + "vexotest_crash_report_" + std::to_string(getpid()) + ".xml";
    std::remove(report.c_str());
    ProgramRun run = run_program(kCrash, {"--gtest_filter=Crash.Pass", "--gtest_output=xml:" + report});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(std::remove(report.c_str()), 0) << "a run that ends normally wrote no " << report;
    run = run_program(kCrash, {"--gtest_filter=Crash.Pass:Crash.Segfault", "--gtest_output=xml:" + report});
    EXPECT_NE(run.err.find("fatal SIGSEGV while running Crash.Segfault"), std::string::npos) << run.err;
    EXPECT_NE(std::remove(report.c_str()), 0) << "a run ended by a signal wrote " << report;
}

bool file_exists(const std::string& path);

// Starts crash_demo with `args` and its standard output and error on `out` and `err` (-1:
// /dev/null), with `close` closed in it, and returns at once: the pid, or -1.
pid_t start_crash_demo(const std::vector<std::string>& args, int out, int err, const std::vector<int>& close) {
    std::vector<std::string> argStore{kCrash};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<std::string> envStore = vexotest_selftest::child_environment({});
    std::vector<char*> argv = vexotest_selftest::c_strings(argStore);
    std::vector<char*> envp = vexotest_selftest::c_strings(envStore);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const auto& [fd, to] : {std::pair<int, int>{out, 1}, std::pair<int, int>{err, 2}}) {
        if (fd < 0) {
            posix_spawn_file_actions_addopen(&actions, to, "/dev/null", O_WRONLY, 0);
        } else {
            posix_spawn_file_actions_adddup2(&actions, fd, to);
            posix_spawn_file_actions_addclose(&actions, fd);
        }
    }
    for (const int fd : close) posix_spawn_file_actions_addclose(&actions, fd);
    // The stop signals take their default action in the child, also where this process was
    // started with some ignored (a background job of a shell without job control ignores
    // SIGINT and SIGQUIT): a signal sent to stop it would be dropped, and the test wait for ever.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults = vexotest::stop_signal_set();
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, kCrash.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// The failures a case recorded before a fatal signal ended it come before the signal's line,
// as the report gives them at a case's end: the refused own call's assertion, whose queued
// work then faults in the handle's destruction; a further call's mismatch, then a crash in
// the next one. Standard error goes where standard output goes, to see the order.
TEST(ProgramEntry, FatalSignalKeepsTheCaseFailuresBeforeIt) {
    const std::string location = R"(\n     [^\n]*crash_demo\.cpp:[0-9]+\n)";
    struct Case {
        const char* test;
        std::string failures;  // a pattern, after the badge line
        std::string after;     // what follows the case's name on the signal's line
    };
    std::vector<Case> cases = {
        {"Image_Demo/DilateTest.MismatchThenCrashInFurtherCall/HOST_case",
         location + R"(     Failed\n     further call "every image with k5": \n\n)", ", in further call"},
        {"Image_Demo/DilateTest.MismatchThenCrashInFurtherCall/TAVU_case",
         location + R"(     Failed\n     further call "every image with k5": \n\n)", ", in further call"},
        {"Image_Demo/DilateTest.RefusedOwnCallThenFaultAtBodyEnd/HOST_case",
         location + R"(     Expected equality of these values:\n[^]*         Which is: VEXO_ERROR_INVALID_ARGUMENTS\n)"
                    R"(       VEXO_SUCCESS\n\n)",
         "\n"},
    };
#if defined(VEXOTEST_STANDIN_RUNTIME)
    cases.push_back({"Image_Demo/DilateTest.RefusedOwnCallFaultsInDestroy/TAVU_case",
                     location + R"(     Expected equality of these values:\n       refusing_call_that_queues_a_fault\(handle\)\n)"
                                R"(         Which is: VEXO_ERROR_INVALID_ARGUMENTS\n       VEXO_SUCCESS\n\n)",
                     ", in the suite's call vexoDestroy\n"});
#endif
    for (const auto& c : cases) {
        for (const char* others : {"", ":Crash.Pass"}) {
            SCOPED_TRACE(testing::Message() << c.test << others);
            const ProgramRun run =
                run_program("/bin/sh", {"-c", "exec \"$0\" \"$@\" 2>&1", kCrash,
                                        std::string("--gtest_filter=") + c.test + others, "--gtest_color=no"});
            const std::string badge = std::string("\n[  FAILED  ] ") + c.test;
            const std::string line = std::string("\nfatal SIGSEGV while running ") + c.test + c.after;
            const std::size_t at = run.out.find(badge);
            ASSERT_NE(at, std::string::npos) << run.out;
            EXPECT_EQ(run.out.find(badge, at + 1), std::string::npos) << run.out;
            const std::string rest = run.out.substr(at + badge.size());
            EXPECT_TRUE(std::regex_search(rest, std::regex("^" + c.failures + std::regex_replace(
                                                    line, std::regex(R"([.()/\[\]])"), R"(\$&)"))))
                << rest;
        }
    }
}

// Eight threads that fault together write one whole line, the first fault's.
TEST(ProgramEntry, FaultsOfSeveralThreadsWriteOneLine) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        SCOPED_TRACE(attempt);
        const ProgramRun run = run_program(kCrash, {"--gtest_filter=Crash.ThreadsFaultTogether"});
        const std::string line = "\nfatal SIGSEGV while running Crash.ThreadsFaultTogether\n";
        EXPECT_EQ(run.err.substr(0, line.size()), line);
        EXPECT_EQ(run.err.find("fatal", line.size()), std::string::npos) << run.err;
#if !defined(__SANITIZE_ADDRESS__)
        EXPECT_EQ(run.err, line);
        EXPECT_EQ(run.signal, SIGSEGV);
#endif
    }
}

// Whether the process `pid`, of one thread, is in a write to its standard error, as its
// /proc/PID/syscall shows it (the call's number, then its first argument); waits for it
// while the process runs. False once it has ended.
bool wait_until_writing_to_stderr(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
    const std::string writing = std::to_string(SYS_write) + " 0x2 ";
    for (;;) {
        std::ifstream in(path);
        std::string call;
        if (!std::getline(in, call)) return false;
        if (call.rfind(writing, 0) == 0) return true;
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) {
            return false;
        }
        sched_yield();
    }
}

// A stop signal that arrives while a fault's notice waits for a full standard error adds
// nothing: once the reader drains the pipe, the one line is there and the process ends with
// the fault's signal.
TEST(ProgramEntry, StopSignalDuringAFaultsNoticeKeepsTheFault) {
    for (const auto& [sig, name] : kStopSignalRows) {
        SCOPED_TRACE(name);
        int outPipe[2];
        int errPipe[2];
        ASSERT_EQ(pipe(outPipe), 0);
        ASSERT_EQ(pipe(errPipe), 0);
        const pid_t pid = start_crash_demo({"--gtest_filter=Crash.SegfaultWithStderrFull"}, outPipe[1], errPipe[1],
                                           {outPipe[0], errPipe[0]});
        close(outPipe[1]);
        close(errPipe[1]);
        ASSERT_GT(pid, 0);
        std::string out;
        char buf[4096];
        for (ssize_t n; out.find("full\n") == std::string::npos && (n = read(outPipe[0], buf, sizeof(buf))) > 0;)
            out.append(buf, static_cast<std::size_t>(n));
        EXPECT_NE(out.find("full\n"), std::string::npos) << out;
        // Once the fault's notice waits in its write to the full standard error, the signal
        // finds it there (and, held back meanwhile, is pending when kill returns).
        ASSERT_TRUE(wait_until_writing_to_stderr(pid));
        kill(pid, sig);
        std::string err;
        for (ssize_t n; (n = read(errPipe[0], buf, sizeof(buf))) > 0;) err.append(buf, static_cast<std::size_t>(n));
        close(outPipe[0]);
        close(errPipe[0]);
        int wstatus = 0;
        while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
        }
        err.erase(std::remove(err.begin(), err.end(), '\0'), err.end());
        const std::string line = "\nfatal SIGSEGV while running Crash.SegfaultWithStderrFull\n";
        EXPECT_EQ(err.substr(0, line.size()), line);
        EXPECT_EQ(err.find("fatal", line.size()), std::string::npos) << err;
#if !defined(__SANITIZE_ADDRESS__)
        EXPECT_EQ(err, line);
        EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGSEGV) << wstatus;
#endif
    }
}

// A repeated run stopped at any moment, before its first case and between two iterations
// too, leaves no report: the one an earlier iteration wrote goes when the signal arrives.
// The moment is a random amount of the run's output (none: as it starts), read before the
// signal is sent.
TEST(ProgramEntry, StoppedRepeatedRunLeavesNoReport) {
    std::srand(static_cast<unsigned>(getpid()));
    for (const char* format : {"xml", "json"}) {
        const std::string report = absolute_temp_folder() + "vexotest_stopped_" + std::to_string(getpid()) + "." +
                                   format;
        for (int attempt = 0; attempt < 10 * static_cast<int>(std::size(kStopSignalRows)); ++attempt) {
            const StopSignal& sig = kStopSignalRows[attempt % std::size(kStopSignalRows)];
            SCOPED_TRACE(testing::Message() << format << " " << sig.name << " attempt " << attempt);
            std::remove(report.c_str());
            int outPipe[2];
            ASSERT_EQ(pipe(outPipe), 0);
            const pid_t pid = start_crash_demo({"--gtest_filter=Crash.Pass", "--gtest_repeat=-1",
                                                std::string("--gtest_output=") + format + ":" + report},
                                               outPipe[1], -1, {outPipe[0]});
            close(outPipe[1]);
            ASSERT_GT(pid, 0);
            const std::size_t moment = std::rand() % 4 == 0 ? 0 : static_cast<std::size_t>(std::rand() % 40000);
            char buf[4096];
            std::size_t read_ = 0;
            for (ssize_t n; read_ < moment && (n = read(outPipe[0], buf, sizeof(buf))) > 0;)
                read_ += static_cast<std::size_t>(n);
            kill(pid, sig.number);
            int wstatus = 0;
            while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
            }
            close(outPipe[0]);  // after the end: a closed pipe would stop the run itself
            EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == sig.number) << wstatus;
            EXPECT_FALSE(file_exists(report)) << "a report stayed after a stopped run";
        }
        std::remove(report.c_str());
    }
}

// ---- the report file ------------------------------------------------------------------


std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool file_exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

void write_file(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// A repeated run (--gtest_repeat) writes its report at the end of each iteration: an
// iteration stopped by a signal or a crash leaves none, not the complete report of the
// iteration before it.
TEST(ProgramEntry, StoppedIterationLeavesNoEarlierIterationsReport) {
    using vexotest_selftest::Interrupt;
    const std::string report = absolute_temp_folder() + "vexotest_repeat_" + std::to_string(getpid()) + ".xml";
    const struct {
        const char* filter;
        std::optional<Interrupt> interrupt;
        int signal;
    } cases[] = {
        {"Crash.Pass:Crash.HangFromSecondRun", Interrupt{"hanging\n", {SIGTERM}}, SIGTERM},
        {"Crash.Pass:Crash.HangFromSecondRun", Interrupt{"hanging\n", {SIGHUP}}, SIGHUP},
        {"Crash.Pass:Crash.HangFromSecondRun", Interrupt{"hanging\n", {SIGQUIT}}, SIGQUIT},
        {"Crash.Pass:Crash.SegfaultFromSecondRun", std::nullopt, SIGSEGV},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.filter << " " << c.signal);
        for (const char* how : {"flag", "GTEST_REPEAT"}) {
            SCOPED_TRACE(how);
            std::remove(report.c_str());
            std::vector<std::string> args{std::string("--gtest_filter=") + c.filter, "--gtest_output=xml:" + report};
            EnvChanges env;
            if (std::string(how) == "flag") {
                args.push_back("--gtest_repeat=3");
            } else {
                env["GTEST_REPEAT"] = "3";
            }
            const ProgramRun run = run_program(kCrash, args, env, c.interrupt);
#if defined(__SANITIZE_ADDRESS__)
            // A sanitizer's own handler may take the fault over, and abort or exit.
            EXPECT_TRUE(run.signal != 0 || run.status != 0) << run.err;
#else
            EXPECT_EQ(run.signal, c.signal) << run.err;
#endif
            EXPECT_FALSE(file_exists(report)) << file_text(report);
        }
    }
    // Only the last iteration's report outlives its iteration: killed (SIGKILL, which no
    // handler hears) or stopped once every listener has heard of the first iteration's end,
    // a run of three leaves no report, a run of one leaves its own.
    for (const int sig : {SIGKILL, SIGUSR1}) {
        for (const char* repeat : {"3", "-1", "1"}) {
            SCOPED_TRACE(testing::Message() << "signal " << sig << " after the first of --gtest_repeat=" << repeat);
            std::remove(report.c_str());
            const ProgramRun run = run_program(
                kDemo, {"--gtest_filter=Basic.Pass", std::string("--gtest_repeat=") + repeat, "--gtest_output=xml:" + report},
                {{"DEMO_PAUSE_AFTER_ITERATION", "1"}}, Interrupt{"iteration ended\n", {sig}});
            EXPECT_EQ(run.signal, sig) << run.err;
            if (std::string(repeat) == "1") {
                EXPECT_NE(file_text(report).find("name=\"Pass\""), std::string::npos) << file_text(report);
            } else {
                EXPECT_FALSE(file_exists(report)) << file_text(report);
            }
        }
    }
    // Each iteration that ends writes its report, the last one staying.
    std::remove(report.c_str());
    const ProgramRun run =
        run_program(kCrash, {"--gtest_filter=Crash.Pass", "--gtest_repeat=2", "--gtest_output=xml:" + report});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(file_text(report).find("name=\"Pass\""), std::string::npos) << file_text(report);
    std::remove(report.c_str());
}

// A report left by an earlier run is gone before any case runs, so a run that a crash ends
// leaves no report that reads as the earlier pass; a run that completes writes its own. The
// path comes from the flag or from GTEST_OUTPUT, for both formats; through a link, the file
// it names is emptied and the link stays.
TEST(ProgramEntry, EarlierReportGoneBeforeTheRun) {
    const std::string base = absolute_temp_folder() + "vexotest_stale_" + std::to_string(getpid());
    const struct {
        const char* how;
        std::string path;
        const char* variable;  // the environment variable that names it; the flag when null
        const char* format;
    } cases[] = {
        {"xml flag", base + ".xml", nullptr, "xml"},
        {"json flag", base + ".json", nullptr, "json"},
        {"GTEST_OUTPUT", base + "_env.xml", "GTEST_OUTPUT", "xml"},
        {"XML_OUTPUT_FILE", base + "_xml_output_file.xml", "XML_OUTPUT_FILE", "xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const std::string output = std::string(c.format) + ":" + c.path;
        EnvChanges env;
        std::vector<std::string> args;
        if (c.variable != nullptr) {
            env[c.variable] = std::string(c.variable) == "XML_OUTPUT_FILE" ? c.path : output;
        } else {
            args.push_back("--gtest_output=" + output);
        }
        const auto run_with = [&](const std::string& filter) {
            std::vector<std::string> all = args;
            all.push_back("--gtest_filter=" + filter);
            return run_program(kCrash, all, env);
        };
        write_file(c.path, "an earlier run's report: everything passed\n");
        ProgramRun run = run_with("Crash.Pass:Crash.Segfault");
        EXPECT_NE(run.err.find("fatal SIGSEGV while running Crash.Segfault"), std::string::npos) << run.err;
        EXPECT_FALSE(file_exists(c.path)) << file_text(c.path);
        run = run_with("Crash.Pass");
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string report = file_text(c.path);
        EXPECT_NE(report.find("Pass"), std::string::npos) << report;
        EXPECT_EQ(report.find("earlier"), std::string::npos) << report;
        std::remove(c.path.c_str());
    }

    const std::string target = base + "_target.xml";
    const std::string link = base + "_link.xml";
    write_file(target, "an earlier run's report\n");
    std::remove(link.c_str());
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    const ProgramRun run = run_program(kCrash, {"--gtest_filter=Crash.Segfault", "--gtest_output=xml:" + link});
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(file_text(target), "");
    struct stat st;
    EXPECT_TRUE(lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode));
    std::remove(link.c_str());
    std::remove(target.c_str());
}

// The report file holds each failure's and skip's message as the case wrote it, under every
// GoogleTest release (newer ones add a line feed at the end of every message, which the
// program takes off again): a message without a final line feed ends without one, one with
// its own final line feed or blank lines keeps exactly those, in both formats.
TEST(ProgramEntry, ReportFileMessagesAsTheCasesWroteThem) {
    const std::string base = testing::TempDir() + "vexotest_messages_" + std::to_string(getpid());
    const std::string filter = "--gtest_filter=Failures.FourteenLines*:Basic.Skip";
    const std::string lines = "Failed&#x0A;line 2&#x0A;line 3&#x0A;line 4&#x0A;line 5&#x0A;line 6&#x0A;line 7&#x0A;"
                              "line 8&#x0A;line 9&#x0A;line 10&#x0A;line 11&#x0A;line 12&#x0A;line 13&#x0A;line 14";
    const std::string xml = base + ".xml";
    ProgramRun run = run_program(kDemo, {filter, "--gtest_output=xml:" + xml});
    EXPECT_EQ(run.status, 1) << run.err;
    std::string report = file_text(xml);
    EXPECT_NE(report.find("<failure message=\"demo.cpp:14&#x0A;" + lines + "\" type=\"\">"), std::string::npos)
        << report;
    EXPECT_NE(report.find("<failure message=\"demo.cpp:15&#x0A;" + lines + "&#x0A;\" type=\"\">"), std::string::npos)
        << report;
    EXPECT_NE(report.find("<failure message=\"demo.cpp:16&#x0A;" + lines + "&#x0A;&#x0A;&#x0A;\" type=\"\">"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("line 14]]></failure>"), std::string::npos) << report;
    EXPECT_NE(report.find("line 14\n]]></failure>"), std::string::npos) << report;
    EXPECT_NE(report.find("line 14\n\n\n]]></failure>"), std::string::npos) << report;
    EXPECT_EQ(report.find("line 14\n\n\n\n]]>"), std::string::npos) << report;
    EXPECT_NE(report.find("this second line is not shown\">"), std::string::npos) << report;
    EXPECT_NE(report.find("this second line is not shown]]></skipped>"), std::string::npos) << report;
    std::remove(xml.c_str());

    const std::string json = base + ".json";
    run = run_program(kDemo, {filter, "--gtest_output=json:" + json});
    EXPECT_EQ(run.status, 1) << run.err;
    report = file_text(json);
    EXPECT_NE(report.find("\"failure\": \"demo.cpp:14\\nFailed\\nline 2\\n"), std::string::npos) << report;
    EXPECT_NE(report.find("line 14\",\n"), std::string::npos) << report;
    EXPECT_NE(report.find("line 14\\n\",\n"), std::string::npos) << report;
    EXPECT_NE(report.find("line 14\\n\\n\\n\",\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("line 14\\n\\n\\n\\n"), std::string::npos) << report;
    // GoogleTest 1.12 writes no skips into the JSON report, 1.18 does: where they are, as written.
    EXPECT_EQ(report.find("this second line is not shown\\n"), std::string::npos) << report;
    std::remove(json.c_str());
}

// Only the line feed GoogleTest adds to a failure's or a skip's message comes off: a
// property recorded under the key of such a text keeps its own, and a failure's or a skip's
// text that holds the report's own markup stays as the case wrote it.
TEST(ProgramEntry, ReportFileKeepsEveryOtherText) {
    const std::string base = absolute_temp_folder() + "vexotest_other_texts_" + std::to_string(getpid());
    const std::string filter = "--gtest_filter=ReportText.*:Failures.FourteenLines";
    const std::string xml = base + ".xml";
    ProgramRun run = run_program(kDemo, {filter, "--gtest_output=xml:" + xml});
    EXPECT_EQ(run.status, 1) << run.err;
    std::string report = file_text(xml);
    for (const std::string& text : {
             std::string("<property name=\"failure\" value=\"recorded under failure&#x0A;\"/>"),
             std::string("<property name=\"message\" value=\"recorded under message&#x0A;\"/>"),
             std::string("&quot;failure&quot;: &quot;a quoted entry\\n&quot;,\" type=\"\"><![CDATA[demo.cpp:41\nFailed\n"
                         "it holds <failure message=\"a quoted failure&#x0A;\" type=\"\">, <![CDATA[a section]]>]]&gt;"
                         "<![CDATA[ and \"failure\": \"a quoted entry\\n\",]]></failure>"),
             std::string("a quoted skip&amp;#x0A;&quot;&gt;\"><![CDATA["),
             std::string("it holds <skipped message=\"a quoted skip&#x0A;\">]]></skipped>"),
             std::string("line 14\" type=\"\">"),
             std::string("line 14]]></failure>"),
             std::string("<failure message=\"demo.cpp:43&#x0A;Failed&#x0A;before\" type=\"\"><![CDATA[demo.cpp:43\nFailed\n"
                         "before\nStack trace:\nafter]]></failure>"),
         }) {
        EXPECT_NE(report.find(text), std::string::npos) << text << "\nin\n" << report;
    }
    std::remove(xml.c_str());

    const std::string json = base + ".json";
    run = run_program(kDemo, {filter, "--gtest_output=json:" + json});
    EXPECT_EQ(run.status, 1) << run.err;
    report = file_text(json);
    for (const std::string& text : {
             std::string("\"failure\": \"recorded under failure\\n\",\n"),
             std::string("\"message\": \"recorded under message\\n\"\n"),
             std::string("\"failure\": \"demo.cpp:41\\nFailed\\nit holds <failure message=\\\"a quoted failure&#x0A;\\\" "
                         "type=\\\"\\\">, <![CDATA[a section]]> and \\\"failure\\\": \\\"a quoted entry\\\\n\\\",\",\n"),
             std::string("line 14\",\n"),
             std::string("\"failure\": \"demo.cpp:43\\nFailed\\nbefore\\nStack trace:\\nafter\",\n"),
         }) {
        EXPECT_NE(report.find(text), std::string::npos) << text << "\nin\n" << report;
    }
    // GoogleTest 1.12 writes no skips into the JSON report, 1.18 does: where they are, as written.
    EXPECT_EQ(report.find("a quoted skip&#x0A;\\\">\\n"), std::string::npos) << report;
    std::remove(json.c_str());
}

// The names in `folder`, sorted.
std::vector<std::string> folder_names(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A new folder for one test's files, as an absolute path ending in "/".
std::string new_folder(const std::string& name) {
    std::string path = absolute_temp_folder() + name + "_XXXXXX";
    if (mkdtemp(&path[0]) == nullptr) return "";
    return path + "/";
}

// The report without its times, which differ from run to run.
std::string without_times(const std::string& report) {
    static const std::regex times("( (time|timestamp)=\"[^\"]*\")|(\"(time|timestamp)\": \"[^\"]*\")");
    return std::regex_replace(report, times, " $2$4=#");
}

// Whether what comes before `at` on its line in `text` is blanks only.
bool first_on_its_line(const std::string& text, std::size_t at) {
    const std::size_t start = at == 0 ? std::string::npos : text.rfind('\n', at - 1);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    return text.find_first_not_of(' ', from) == at;
}

// The places in a report without GoogleTest's added line feeds where GoogleTest 1.16 and
// later put one, with the text it puts there: the end of a failure's or a skip's text
// (XML: the character data before "]]></failure>" or "]]></skipped>", and the element's
// message attribute; JSON: the message of an entry of "failures" or "skipped", the entry's
// first member). In position order.
std::vector<std::pair<std::size_t, std::string>> part_ends(const std::string& report, const std::string& format) {
    std::vector<std::pair<std::size_t, std::string>> ends;
    const auto each = [&report](const std::string& what, auto&& take) {
        for (std::size_t at = report.find(what); at != std::string::npos; at = report.find(what, at + 1)) take(at);
    };
    if (format == "xml") {
        for (const std::string end : {"]]></failure>", "]]></skipped>"}) {
            each(end, [&](std::size_t at) { ends.emplace_back(at, "\n"); });
        }
        for (const std::string start : {"<failure message=\"", "<skipped message=\""}) {
            each(start, [&](std::size_t at) {
                const std::size_t quote = report.find('"', at + start.size());
                if (first_on_its_line(report, at) && quote != std::string::npos) ends.emplace_back(quote, "&#x0A;");
            });
        }
    } else {
        for (const std::string start : {"\"failure\": \"", "\"message\": \""}) {
            each(start, [&](std::size_t at) {
                const std::size_t line = report.rfind('\n', at);
                if (!first_on_its_line(report, at) || line == std::string::npos || line == 0) return;
                const std::size_t before = report.find_last_not_of(' ', line - 1);
                if (before == std::string::npos || report[before] != '{') return;
                std::size_t quote = at + start.size();
                while (quote < report.size() && report[quote] != '"') quote += report[quote] == '\\' ? 2 : 1;
                if (quote < report.size()) ends.emplace_back(quote, "\\n");
            });
        }
    }
    std::sort(ends.begin(), ends.end());
    return ends;
}

// Whether `own`, the report as GoogleTest 1.16 or later wrote it, is `rewritten`, the
// program's report of the same run without the line feeds GoogleTest adds, with those line
// feeds: at most one at the end of each failure's and skip's text, at least one in all, and
// nothing else different but the times.
testing::AssertionResult is_report_with_added_line_feeds(const std::string& own, const std::string& rewritten,
                                                          const std::string& format) {
    const std::string a = without_times(rewritten);
    const std::string b = without_times(own);
    std::size_t i = 0;  // in a
    std::size_t j = 0;  // in b
    const auto difference = [&] {
        std::size_t k = 0;
        while (i + k < a.size() && j + k < b.size() && a[i + k] == b[j + k]) ++k;
        return testing::AssertionFailure() << "GoogleTest's report differs from the rewritten one, times left out, at byte "
                                           << j + k << " of " << b.size() << ":\n  GoogleTest's: "
                                           << testing::PrintToString(b.substr(j + k, 80)) << "\n  rewritten:    "
                                           << testing::PrintToString(a.substr(i + k, 80));
    };
    int added = 0;
    for (const auto& [at, lineFeed] : part_ends(a, format)) {
        if (b.compare(j, at - i, a, i, at - i) != 0) return difference();
        j += at - i;
        i = at;
        if (b.compare(j, lineFeed.size(), lineFeed) == 0) {
            j += lineFeed.size();
            ++added;
        }
    }
    if (b.compare(j, std::string::npos, a, i, std::string::npos) != 0) return difference();
    if (added == 0) return testing::AssertionFailure() << "GoogleTest's report holds none of the line feeds it adds:\n" << own;
    return testing::AssertionSuccess();
}

// The readers of the reports take out times of every length, as a busy machine gives them,
// and the reading of GoogleTest's own report takes its added line feeds and nothing else.
TEST(ReportReading, TimesOfEveryLengthAndOnlyTheAddedLineFeeds) {
    EXPECT_EQ(normalize_times("[  PASSED  ] Basic.Pass (0.00s)\n  7 tests in 1 suite: 7 OK  1234.56s\n"
                              "[       OK ] Basic.Pass (12345 ms)\n[==========] 1 test ran. (0 ms total)\n"),
              "[  PASSED  ] Basic.Pass (#.##s)\n  7 tests in 1 suite: 7 OK  #.##s\n"
              "[       OK ] Basic.Pass (# ms)\n[==========] 1 test ran. (# ms total)\n");
    const std::string xml =
        "<testsuites tests=\"1\" time=\"{T}\" timestamp=\"{S}\" name=\"AllTests\">\n"
        "    <testcase name=\"Fail\" time=\"{T}\" timestamp=\"{S}\" classname=\"Basic\">\n"
        "      <properties>\n        <property name=\"message\" value=\"kept{P}\"/>\n      </properties>\n"
        "      <failure message=\"a.cpp:3&#x0A;it holds &lt;failure message=&quot;x{P}&quot;&gt;{A}\" type=\"\">"
        "<![CDATA[a.cpp:3\nit holds <failure message=\"x{P}\">{L}]]></failure>\n"
        "      <skipped message=\"a.cpp:4&#x0A;not here{A}\"><![CDATA[a.cpp:4\nnot here{L}]]></skipped>\n"
        "    </testcase>\n</testsuites>\n";
    const std::string json =
        "{\n  \"timestamp\": \"{S}\",\n  \"time\": \"{T}s\",\n  \"testsuites\": [\n    {\n"
        "          \"message\": \"kept{P}\",\n          \"failures\": [\n            {\n"
        "              \"failure\": \"a.cpp:3\\nit holds \\\"message\\\": \\\"x{P}\\\"{A}\",\n"
        "              \"type\": \"\"\n            }\n          ],\n          \"skipped\": [\n            {\n"
        "              \"message\": \"a.cpp:4\\nnot here{A}\"\n            }\n          ]\n    }\n  ]\n}\n";
    const auto fill = [](std::string text, const char* format, const std::string& time, const std::string& stamp,
                         const std::vector<std::pair<std::string, std::string>>& marks) {
        const std::string lineFeed = std::string(format) == "xml" ? "&#x0A;" : "\\n";
        std::vector<std::pair<std::string, std::string>> all = {{"{T}", time}, {"{S}", stamp}};
        for (const auto& [mark, count] : marks) {
            std::string feeds;
            for (const char c : count) feeds += c == 'L' && std::string(format) == "xml" ? "\n" : lineFeed;
            all.emplace_back(mark, feeds);
        }
        for (const auto& [mark, value] : all) {
            for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size())) {
                text.replace(at, mark.size(), value);
            }
        }
        return text;
    };
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> own;  // line feeds at each mark of GoogleTest's report
        bool xml;   // whether the XML report reads as GoogleTest's own
        bool json;  // the JSON report (which has no {L}: its parts' texts are the messages)
    } cases[] = {
        {"a line feed at the end of every part", {{"{A}", "A"}, {"{L}", "L"}, {"{P}", ""}}, true, true},
        {"only in the texts, not in the messages", {{"{A}", ""}, {"{L}", "L"}, {"{P}", ""}}, true, false},
        {"none", {{"{A}", ""}, {"{L}", ""}, {"{P}", ""}}, false, false},
        {"two at a part's end", {{"{A}", "AA"}, {"{L}", "LL"}, {"{P}", ""}}, false, false},
        {"one at the end of another text", {{"{A}", "A"}, {"{L}", "L"}, {"{P}", "A"}}, false, false},
    };
    for (const char* format : {"xml", "json"}) {
        const std::string& text = std::string(format) == "xml" ? xml : json;
        const std::string rewritten =
            fill(text, format, "0", "2026-12-29T13:18:13", {{"{A}", ""}, {"{L}", ""}, {"{P}", ""}});
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(format) + ": " + c.what);
            const std::string own = fill(text, format, "123.456", "2026-12-29T13:18:13.526", c.own);
            const testing::AssertionResult read = is_report_with_added_line_feeds(own, rewritten, format);
            EXPECT_EQ(static_cast<bool>(read), std::string(format) == "xml" ? c.xml : c.json) << read.message();
        }
    }
}

// Where GoogleTest adds a line feed to every message, the program writes the report again
// after GoogleTest wrote it, through a new file beside it renamed over it. The demo waits
// once the new file is written, before the rename, and the run is stopped there:
// - by a stop signal (SIGTERM, SIGINT, SIGHUP, SIGQUIT), which waits for the rename: the run
//   still ends with the signal and leaves the whole new report, and nothing beside it;
// - by SIGKILL, which nothing can hold back: the whole report GoogleTest wrote stays, the
//   new one beside it.
// Under a GoogleTest that adds no line feed there is no rewrite and the run is not stopped.
TEST(ProgramEntry, ReportRewriteStoppedLeavesAWholeReport) {
    using vexotest_selftest::Interrupt;
    const bool rewrites = vexotest::gtest_ends_parts_with_line_feed();
    const std::string folder = new_folder("vexotest_stopped_rewrite");
    ASSERT_FALSE(folder.empty());
    for (const std::string format : {"xml", "json"}) {
        SCOPED_TRACE(format);
        const std::string name = "report." + format;
        const std::string report = folder + name;
        const std::string end = format == "xml" ? "</testsuites>\n" : "\n  ]\n}\n";
        const std::vector<std::string> args{"--gtest_filter=Failures.FourteenLines*:Basic.Skip:ReportText.*",
                                            "--gtest_output=" + format + ":" + report};
        ProgramRun run = run_program(kDemo, args);
        EXPECT_EQ(run.status, 1) << run.err;
        const std::string whole = file_text(report);
        EXPECT_NE(whole.find(format == "xml" ? "line 14]]></failure>" : "line 14\",\n"), std::string::npos) << whole;
        std::remove(report.c_str());

        const EnvChanges pause{{"DEMO_PAUSE_BEFORE_REPORT_RENAME", "1"}};
        for (const auto& [sig, signalName] : kStopSignalRows) {
            SCOPED_TRACE(signalName);
            run = run_program(kDemo, args, pause, Interrupt{"rewriting the report\n", {sig}});
            if (rewrites) {
                EXPECT_EQ(run.signal, sig) << run.err;
                EXPECT_EQ(run.err, "rewriting the report\n\nfatal " + std::string(signalName) + " outside any case\n");
            } else {
                EXPECT_EQ(run.status, 1) << run.err;
                EXPECT_EQ(run.err, "");
            }
            EXPECT_EQ(without_times(file_text(report)), without_times(whole));
            EXPECT_EQ(folder_names(folder), std::vector<std::string>{name});
            std::remove(report.c_str());
        }

        // A fault there removes the new file: GoogleTest's own report stays, alone.
        run = run_program(kDemo, args, {{"DEMO_PAUSE_BEFORE_REPORT_RENAME", "1"}, {"DEMO_FAULT_BEFORE_REPORT_RENAME", "1"}});
        if (rewrites) {
#if !defined(__SANITIZE_ADDRESS__)
            EXPECT_EQ(run.signal, SIGSEGV) << run.err;
            EXPECT_EQ(run.err, "rewriting the report\n\nfatal SIGSEGV outside any case\n");
#endif
            const std::string own = file_text(report);
            EXPECT_TRUE(is_report_with_added_line_feeds(own, whole, format));
            EXPECT_EQ(own.substr(own.size() - std::min(own.size(), end.size())), end) << own;
        }
        EXPECT_EQ(folder_names(folder), std::vector<std::string>{name});
        std::remove(report.c_str());

        run = run_program(kDemo, args, pause, Interrupt{"rewriting the report\n", {SIGKILL}});
        const std::vector<std::string> names = folder_names(folder);
        if (rewrites) {
            EXPECT_EQ(run.signal, SIGKILL) << run.err;
            // GoogleTest's own report, whole, with the line feeds it added.
            const std::string own = file_text(report);
            EXPECT_TRUE(is_report_with_added_line_feeds(own, whole, format));
            EXPECT_EQ(own.substr(own.size() - std::min(own.size(), end.size())), end) << own;
            ASSERT_EQ(names.size(), 2u);
            EXPECT_EQ(names[0], name);
            EXPECT_EQ(names[1].rfind(name + ".", 0), 0u) << names[1];
            EXPECT_EQ(without_times(file_text(folder + names[1])), without_times(whole));
        } else {
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_EQ(names, std::vector<std::string>{name});
        }
        for (const std::string& left : names) std::remove((folder + left).c_str());
    }
    rmdir(folder.c_str());
}

// Through a link (here a link to a link), the report is the file the links finally name:
// the rewrite replaces that file, with its permissions, in its own folder, and the links stay.
TEST(ProgramEntry, ReportRewriteThroughALink) {
    const std::string links = new_folder("vexotest_report_links");
    const std::string files = new_folder("vexotest_report_files");
    ASSERT_FALSE(links.empty());
    ASSERT_FALSE(files.empty());
    const std::string target = files + "report.xml";
    const std::string middle = links + "middle.xml";
    const std::string link = links + "link.xml";
    write_file(target, "an earlier run's report\n");
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(symlink(target.c_str(), middle.c_str()), 0);
    ASSERT_EQ(symlink(middle.c_str(), link.c_str()), 0);
    const ProgramRun run =
        run_program(kDemo, {"--gtest_filter=Failures.FourteenLines:Basic.Skip", "--gtest_output=xml:" + link});
    EXPECT_EQ(run.status, 1) << run.err;
    const std::string report = file_text(target);
    EXPECT_NE(report.find("line 14]]></failure>"), std::string::npos) << report;
    EXPECT_NE(report.find("this second line is not shown]]></skipped>"), std::string::npos) << report;
    EXPECT_EQ(report.find("earlier"), std::string::npos) << report;
    struct stat st;
    ASSERT_EQ(lstat(target.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    for (const auto& named : {std::make_pair(link, middle), std::make_pair(middle, target)}) {
        char to[4096] = {};
        EXPECT_EQ(readlink(named.first.c_str(), to, sizeof(to) - 1), static_cast<ssize_t>(named.second.size()));
        EXPECT_EQ(std::string(to), named.second);
    }
    EXPECT_EQ(folder_names(links), (std::vector<std::string>{"link.xml", "middle.xml"}));
    EXPECT_EQ(folder_names(files), std::vector<std::string>{"report.xml"});
    for (const std::string& path : {link, middle, target}) std::remove(path.c_str());
    rmdir(links.c_str());
    rmdir(files.c_str());
}

// A report the program cannot write again, under a GoogleTest that adds a line feed to every
// message, keeps GoogleTest's text, and standard error says why, once in a run of several
// iterations: one whose name leaves no room for the new file's name beside it (seven bytes
// longer), one that is no regular file. Under a GoogleTest that adds none there is nothing to
// write again, and nothing is said.
TEST(ProgramEntry, ReportThatCannotBeRewrittenSaysWhy) {
    const bool rewrites = vexotest::gtest_ends_parts_with_line_feed();
    const std::string folder = new_folder("vexotest_unrewritable");
    ASSERT_FALSE(folder.empty());
    const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
    ASSERT_GT(longest, 8);
    const std::string report = folder + std::string(static_cast<std::size_t>(longest) - 4, 'r') + ".xml";
    const std::string keeps = " keeps the line feeds GoogleTest 1.16 and later add to failure and skip messages: ";
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {report, "cannot write beside it in " + folder.substr(0, folder.size() - 1) + ": File name too long"},
        {"/dev/stdout", "it is not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const ProgramRun run = run_program(kDemo, {"--gtest_filter=Failures.FourteenLines:Basic.Skip",
                                                   "--gtest_repeat=2", "--gtest_output=xml:" + c.path});
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.err, rewrites ? "warning: the report file " + c.path + keeps + c.reason + "\n" : "");
    }
    const std::string text = file_text(report);
    EXPECT_NE(text.find(rewrites ? "line 14\n]]></failure>" : "line 14]]></failure>"), std::string::npos) << text;
    EXPECT_EQ(folder_names(folder), std::vector<std::string>{report.substr(folder.size())});
    std::remove(report.c_str());
    rmdir(folder.c_str());
}

// A path ending in "/" is a folder: GoogleTest writes a new file there, named after the
// program and numbered when that name is taken, and no earlier file in it is touched.
TEST(ProgramEntry, ReportFolderGetsANewFile) {
    const std::string folder = absolute_temp_folder() + "vexotest_reports_" + std::to_string(getpid()) + "/";
    const std::string first = folder + "crash_demo.xml";
    const std::string second = folder + "crash_demo_1.xml";
    std::remove(first.c_str());
    std::remove(second.c_str());
    rmdir(folder.c_str());
    ProgramRun run = run_program(kCrash, {"--gtest_filter=Crash.Pass", "--gtest_output=xml:" + folder});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(file_text(first).find("Pass"), std::string::npos);
    run = run_program(kCrash, {"--gtest_filter=Crash.Segfault", "--gtest_output=xml:" + folder});
    EXPECT_NE(run.status, 0);
    EXPECT_NE(file_text(first).find("Pass"), std::string::npos);
    EXPECT_FALSE(file_exists(second));
    run = run_program(kCrash, {"--gtest_filter=Crash.Pass", "--gtest_output=xml:" + folder});
    EXPECT_TRUE(file_exists(second));
    std::remove(first.c_str());
    std::remove(second.c_str());
    rmdir(folder.c_str());
}

// A report path that cannot be written stops the program before any case runs (nothing on
// standard output, not even the header), with the path and the reason on standard error
// and exit status 1: GoogleTest would find out only after the whole run, and abort.
TEST(ProgramEntry, UnwritableReportPathStopsTheRun) {
    const std::string file = absolute_temp_folder() + "vexotest_not_a_folder_" + std::to_string(getpid());
    const std::string folder = file + "_folder";
    write_file(file, "");
    mkdir(folder.c_str(), 0777);
    const struct {
        std::string output;
        std::string message;
    } cases[] = {
        {"xml:" + file + "/report.xml",
         "error: cannot write the report file " + file + "/report.xml (--gtest_output=xml:" + file +
             "/report.xml): " + file + " is not a folder\n"},
        {"json:" + file + "/deeper/report.json",
         "error: cannot write the report file " + file + "/deeper/report.json (--gtest_output=json:" + file +
             "/deeper/report.json): " + file + " is not a folder\n"},
        {"xml:" + folder, "error: cannot write the report file " + folder + " (--gtest_output=xml:" + folder +
                              "): it is a folder\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        for (const std::string& program : {kDemo, kSuite}) {
            const ProgramRun run = run_program(program, {"--gtest_filter=Basic.Pass", "--gtest_output=" + c.output});
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, c.message);
            EXPECT_EQ(run.status, 1);
        }
    }
    // Given by GTEST_OUTPUT, the message names the variable; a flag given as well wins over
    // it, and is named.
    ProgramRun run = run_program(kDemo, {"--gtest_filter=Basic.Pass"}, {{"GTEST_OUTPUT", "xml:" + folder}});
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "error: cannot write the report file " + folder + " (GTEST_OUTPUT=xml:" + folder +
                           "): it is a folder\n");
    EXPECT_EQ(run.status, 1);
    // XML_OUTPUT_FILE names the report when neither the flag nor GTEST_OUTPUT does.
    run = run_program(kDemo, {"--gtest_filter=Basic.Pass"}, {{"XML_OUTPUT_FILE", folder}});
    EXPECT_EQ(run.err, "error: cannot write the report file " + folder + " (XML_OUTPUT_FILE=" + folder +
                           "): it is a folder\n");
    EXPECT_EQ(run.status, 1);
    const std::string good = file + "_good.xml";
    run = run_program(kDemo, {"--gtest_filter=Basic.Pass"}, {{"XML_OUTPUT_FILE", folder}, {"GTEST_OUTPUT", "xml:" + good}});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    std::remove(good.c_str());
    run = run_program(kDemo, {"--gtest_filter=Basic.Pass", "--gtest_output=xml:" + folder},
                      {{"GTEST_OUTPUT", "xml:" + good}});
    EXPECT_EQ(run.err, "error: cannot write the report file " + folder + " (--gtest_output=xml:" + folder +
                           "): it is a folder\n");
    EXPECT_EQ(run.status, 1);
    run = run_program(kDemo, {"--gtest_filter=Basic.Pass", "--gtest_output=xml:" + good},
                      {{"GTEST_OUTPUT", "xml:" + folder}});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    std::remove(good.c_str());
    std::remove(file.c_str());
    rmdir(folder.c_str());
}

// VEXO_TEST_PLAIN_OUTPUT, set to any value and also to the empty string, keeps
// GoogleTest's own printer; the selection check and the exit status stay.
TEST(ProgramEntry, PlainOutputKeepsGoogleTestPrinter) {
    for (const char* value : {"", "1"}) {
        SCOPED_TRACE(testing::Message() << "VEXO_TEST_PLAIN_OUTPUT=\"" << value << "\"");
        const EnvChanges env{{"VEXO_TEST_PLAIN_OUTPUT", std::string(value)}};

        ProgramRun run = run_program(kSuite, {"--gtest_filter=NoSuchCase", "--gtest_color=no"}, env);
        EXPECT_EQ(normalize_times(without_googletest_notes(run.out)),
                  "Note: Google Test filter = NoSuchCase\n"
                  "[==========] Running 0 tests from 0 test suites.\n"
                  "[==========] 0 tests from 0 test suites ran. (# ms total)\n"
                  "[  PASSED  ] 0 tests.\n");
        EXPECT_EQ(run.err, "error: --gtest_filter=NoSuchCase selected no tests\n");
        EXPECT_EQ(run.status, 1);

        run = run_program(kDemo, {"--gtest_filter=Basic.Pass", "--gtest_color=no"}, env);
        EXPECT_EQ(normalize_times(run.out),
                  "Note: Google Test filter = Basic.Pass\n"
                  "[==========] Running 1 test from 1 test suite.\n"
                  "[----------] Global test environment set-up.\n"
                  "[----------] 1 test from Basic\n"
                  "[ RUN      ] Basic.Pass\n"
                  "[       OK ] Basic.Pass (# ms)\n"
                  "[----------] 1 test from Basic (# ms total)\n"
                  "\n"
                  "[----------] Global test environment tear-down\n"
                  "[==========] 1 test from 1 test suite ran. (# ms total)\n"
                  "[  PASSED  ] 1 test.\n");
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 0);
    }
}

// ---- the colour decision ---------------------------------------------------------------

// The explicit flag words decide alone; every other flag value (GoogleTest's default
// "auto", other spellings) falls to the terminal rule: TERM set, not "dumb", and standard
// output a terminal.
TEST(ReporterColour, FlagWordsThenTerminalRule) {
    const std::string coloured = ansi("{G}[  PASSED  ]{0} Basic.Pass {D}(#.##s){0}\n");
    const std::string uncoloured = plain("{G}[  PASSED  ]{0} Basic.Pass {D}(#.##s){0}\n");
    const std::optional<std::string> unset;
    const struct {
        const char* flag;  // nullptr: no --gtest_color argument
        std::optional<std::string> term;
        bool terminal;
        bool colour;
    } cases[] = {
        {"yes", unset, false, true},
        {"true", std::string("dumb"), false, true},
        {"1", unset, false, true},
        {"no", std::string("xterm"), true, false},
        {"false", std::string("xterm"), true, false},
        {"0", std::string("xterm"), true, false},
        {nullptr, std::string("xterm"), true, true},
        {nullptr, std::string("xterm"), false, false},
        {nullptr, unset, true, false},
        {nullptr, std::string("dumb"), true, false},
        {nullptr, std::string(""), true, true},
        {nullptr, std::string("xterm-256color"), true, true},
        {"auto", std::string("xterm"), true, true},
        {"YES", std::string("xterm"), false, false},
        {"YES", std::string("xterm"), true, true},
        {"True", std::string("dumb"), true, false},
        {"on", std::string("xterm"), true, true},
        {"", std::string("xterm"), false, false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"--gtest_filter=Basic.Pass"};
        if (c.flag != nullptr) args.push_back(std::string("--gtest_color=") + c.flag);
        const EnvChanges env{{"TERM", c.term}};
        SCOPED_TRACE(testing::Message() << "flag " << (c.flag ? c.flag : "(none)") << ", TERM "
                                        << (c.term ? "\"" + *c.term + "\"" : "unset") << ", "
                                        << (c.terminal ? "terminal" : "pipe"));
        const ProgramRun run = c.terminal ? run_program_on_terminal(kDemo, args, env) : run_program(kDemo, args, env);
        EXPECT_EQ(normalize_times(run.out), c.colour ? coloured : uncoloured);
        EXPECT_EQ(run.status, 0);
    }
}

}  // namespace
