// Self-tests of the skip list: the glob matcher, the table lookup, the table's form, and
// the fixture base run in a child process (selftest/programs/skip_list_demo, which starts
// through the suite's own entry point). Elapsed times in compared outputs are normalised
// to "#.##s" (normalize_times in run_program.hpp); everything else is compared whole.
#include <fnmatch.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>

#include "framework/skip_list.hpp"
#include "selftest/run_program.hpp"

namespace {

using vexotest::kSkipList;
using vexotest::kSkipListSize;
using vexotest::matches_pattern;
using vexotest::skip_pattern_for;

// ---- the matcher -----------------------------------------------------------------------

TEST(SkipListMatcher, Table) {
    const struct {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        // whole-name anchoring
        {"HandleTest.CreateDestroy/HOST", "HandleTest.CreateDestroy/HOST", true},
        {"Image_Color/HistogramEqualizeTest.Correctness/TAVU_U8toU8_PKD3_FullRoi_2x36x55",
         "Image_Color/HistogramEqualizeTest.Correctness/TAVU_U8toU8_PKD3_FullRoi_2x36x55", true},
        {"Image_Color/HistogramEqualizeTest.Correctness/TAVU_U8toU8_PKD3_FullRoi_2x36x55",
         "Image_Color/HistogramEqualizeTest.Correctness/TAVU_U8toU8_PKD3_FullRoi_2x36x55_x", false},
        {"Image_Color/HistogramEqualizeTest.Correctness/TAVU_U8toU8_PKD3_FullRoi_2x36x55",
         "Image_Color/HistogramEqualizeTest.Correctness/TAVU_U8toU8_PKD3_FullRoi_2x36x5", false},
        {"Image_Filter/PrewittFilterTest.Correctness/TAVU_*", "X_Image_Filter/PrewittFilterTest.Correctness/TAVU_U8", false},
        // '?' is exactly one character
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"a?c", "abbc", false},
        {"?", "", false},
        {"Image_Color/ExposureTest.Correctness/HOST_I8toI8_????_FullRoi_1x45x13_*",
         "Image_Color/ExposureTest.Correctness/HOST_I8toI8_PLN1_FullRoi_1x45x13_e1p5", true},
        {"Image_Color/ExposureTest.Correctness/HOST_I8toI8_????_FullRoi_1x45x13_*",
         "Image_Color/ExposureTest.Correctness/HOST_I8toI8_PKD3toPLN3_FullRoi_1x45x13_e1p5", false},
        // '*' also matches the empty run, also at the ends
        {"a*c", "ac", true},
        {"*", "", true},
        {"**", "", true},
        {"abc**", "abc", true},
        {"abc*?", "abc", false},
        {"*a", "ba", true},
        {"*a", "ab", false},
        {"a*", "a", true},
        // empty pattern and empty name
        {"", "", true},
        {"", "a", false},
        {"a", "", false},
        // backtracking to the last star
        {"*abc", "ababc", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"Image_Effects/CutoutDropoutTest.Correctness/*_PartialRoi_*",
         "Image_Effects/CutoutDropoutTest.Correctness/HOST_U8toU8_PLN3_PartialRoi_2x36x55_w4", true},
        {"Image_Effects/CutoutDropoutTest.Correctness/*_PartialRoi_*",
         "Image_Effects/CutoutDropoutTest.Correctness/HOST_U8toU8_PLN3_FullRoi_2x36x55_w4", false},
        {"Image_Filter/EmbossTest.Correctness/TAVU_*_PKD3toPLN3_PartialRoi_*_k3_*",
         "Image_Filter/EmbossTest.Correctness/TAVU_I8toI8_PKD3toPLN3_PartialRoi_2x36x55_k3", false},
        // the whole-suite entry covers test and case names, nothing beside the suite
        {"Image_Effects/SpatterTest.*", "Image_Effects/SpatterTest.Correctness/HOST_U8toU8_PKD3_FullRoi_2x36x55_m0", true},
        {"Image_Effects/SpatterTest.*", "Image_Effects/SpatterTest.Other", true},
        {"Image_Effects/SpatterTest.*", "Image_Effects/SpatterTestX.Correctness/HOST", false},
        {"Image_Effects/SpatterTest.*", "Image_Effects/SpatterTest", false},
        // every other character is literal and case-sensitive
        {"a.b", "aXb", false},
        {"a/b", "a_b", false},
        {"[ab]", "a", false},
        {"[ab]", "[ab]", true},
        {"Image_Filter/PrewittFilterTest.Correctness/tavu_*", "Image_Filter/PrewittFilterTest.Correctness/TAVU_U8toU8", false},
        // the literal comparison comes before the star rule: a '*' of the name is taken by
        // a '*' of the pattern as a plain character, which leaves no point of return
        {"*a", "*ba", false},
        {"*a", "x*ba", true},
        // a suite without instantiation prefix is reached only by a pattern starting with
        // its fixture name
        {"*/HandleTest.*", "HandleTest.CreateDestroy/HOST", false},
        {"HandleTest.*", "HandleTest.CreateDestroy/HOST", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(matches_pattern(c.pattern, c.name), c.match) << "pattern \"" << c.pattern << "\", name \"" << c.name << "\"";
    }
}

// Against the C library's fnmatch, which has the same semantics for patterns without '['
// or '\\' (flags 0: '/' and '.' are ordinary characters), over many short patterns and
// names from a small alphabet so that stars must backtrack often.
TEST(SkipListMatcher, AgreesWithFnmatch) {
    std::mt19937 rng(20240611u);
    const char patternChars[] = "ab*?_";
    const char nameChars[] = "ab_";
    int mismatches = 0;
    for (int i = 0; i < 20000 && mismatches < 10; ++i) {
        std::string pattern;
        std::string name;
        for (int k = static_cast<int>(rng() % 8); k > 0; --k) pattern += patternChars[rng() % 5];
        for (int k = static_cast<int>(rng() % 10); k > 0; --k) name += nameChars[rng() % 3];
        const bool expected = fnmatch(pattern.c_str(), name.c_str(), 0) == 0;
        if (matches_pattern(pattern.c_str(), name) != expected) {
            ++mismatches;
            ADD_FAILURE() << "pattern \"" << pattern << "\", name \"" << name << "\": fnmatch says " << expected;
        }
    }
}

// ---- the table -------------------------------------------------------------------------

// Which entry a full case name is reported with (-1: none). The returned pointer must be
// the table's own.
TEST(SkipListTable, FirstMatchingEntry) {
    const struct {
        const char* name;
        int entry;
    } cases[] = {
        {"Image_Effects/SpatterTest.Correctness/TAVU_F32toF32_PLN1_PartialRoi_1x45x13_m1", 0},
        {"Image_Filter/PrewittFilterTest.Correctness/TAVU_U8toU8_PKD3_FullRoi_2x36x55_k3", 1},
        // matches entries 84 and 85: the earlier wins
        {"Image_Filter/EmbossTest.Correctness/TAVU_I8toI8_PKD3toPLN3_PartialRoi_2x36x55_k3_d1", 84},
        {"Image_Filter/EmbossTest.Correctness/TAVU_I8toI8_PKD3_PartialRoi_2x36x55_k3_d1", 85},
        // also matches entry 83 (F16), which comes first
        {"Image_Filter/EmbossTest.Correctness/TAVU_F16toF16_PKD3toPLN3_PartialRoi_2x36x55_k3_d1", 83},
        // the remap identity cases: each backend by its own entry
        {"Image_Geometric/RemapTest.Correctness/HOST_U8toU8_PKD3_FullRoi_2x36x55_identity_BILINEAR", 146},
        {"Image_Geometric/RemapTest.Correctness/TAVU_U8toU8_PKD3_FullRoi_2x36x55_identity_BILINEAR", 259},
        {"Image_Geometric/RemapTest.Correctness/TAVU_U8toU8_PKD3_FullRoi_2x36x55_identity_NEAREST_NEIGHBOR", -1},
        {"Image_Geometric/WarpPerspectiveTest.Correctness/TAVU_F32toF32_PLN3_FullRoi_1x45x13_identity_BILINEAR", 262},
        {"Image_Color/ExposureTest.Correctness/HOST_I8toI8_PKD3_FullRoi_1x45x13_e1p5", 10},
        {"Image_Color/ExposureTest.Correctness/HOST_I8toI8_PKD3toPLN3_FullRoi_1x45x13_e1p5", -1},
        {"Image_Color/ExposureTest.Correctness/HOST_I8toI8_PKD3toPLN3_PartialRoi_1x45x13_e1p5", -1},
        {"Image_Color/ExposureTest.Correctness/HOST_I8toI8_PLN3_PartialRoi_1x45x13_e1p5", 12},
        {"Image_Color/HistogramEqualizeTest.Correctness/TAVU_U8toU8_PKD3_FullRoi_2x36x55", 18},
        {"Image_Color/HistogramEqualizeTest.Correctness/TAVU_U8toU8_PKD3_FullRoi_2x36x48", -1},
        {"Image_Effects/FogNegativeTest.Negative/HOST_U8toU8_PKD3_FullRoi_2x36x55_neg", 28},
        {"Voxel_Effects/GaussianNoiseVoxelNegativeTest.Negative/TAVU_F32toF32_NCDHW1_FullRoi_XYZWHD_2x3x10x19_m0", 243},
        {"Voxel_Geometric/FlipVoxelTest.Correctness/HOST_F32toF32_NCDHW1_PartialRoi_XYZWHD_2x3x10x19_h0_v0_d1", 257},
        {"Voxel_Geometric/FlipVoxelTest.Correctness/HOST_F32toF32_NCDHW1_PartialRoi_XYZWHD_2x3x10x19_h1_v0_d1", 258},
        {"Misc_Statistical/NormalizeTest.Correctness/TAVU_F32toF32_3D_axis4_cms1_2x5x12x19", 217},
        // suites the skip list leaves alone
        {"HandleTest.CreateDestroy/HOST", -1},
        {"HandleTest.SetBatchSize/TAVU", -1},
        {"Image_Arithmetic/MagnitudeTest.Correctness/HOST_U8toU8_PKD3_FullRoi_2x36x55", -1},
        {"Image_Color/BrightnessTest.Correctness/HOST_U8toU8_PKD3_FullRoi_2x36x48_a1p75_b50", -1},
        {"", -1},
    };
    for (const auto& c : cases) {
        const char* expected = c.entry < 0 ? nullptr : kSkipList[c.entry];
        const char* got = skip_pattern_for(c.name);
        EXPECT_EQ(got, expected) << "name \"" << c.name << "\": got " << (got ? got : "(none)") << ", expected "
                                 << (expected ? expected : "(none)");
    }
}

// Distinct entries; every entry but the whole-suite one spells out prefix, fixture and test
// ("Correctness" or "Negative") and has wildcards only in the case-name part.
TEST(SkipListTable, EntriesAreWellFormed) {
    EXPECT_STREQ(kSkipList[0], "Image_Effects/SpatterTest.*");
    EXPECT_STREQ(kSkipList[kSkipListSize - 1],
                 "Image_Geometric/WarpPerspectiveTest.Correctness/TAVU_*_FullRoi_*_identity_BILINEAR");
    std::set<std::string> seen;
    for (std::size_t i = 0; i < kSkipListSize; ++i) {
        const std::string entry = kSkipList[i];
        EXPECT_TRUE(seen.insert(entry).second) << "entry " << i << " repeats " << entry;
        if (i == 0) continue;
        const std::size_t slash = entry.find('/');
        const std::size_t dot = entry.find('.');
        const std::size_t caseStart = entry.find('/', dot);
        ASSERT_TRUE(slash != std::string::npos && dot != std::string::npos && caseStart != std::string::npos)
            << "entry " << i << ": " << entry;
        const std::string test = entry.substr(dot + 1, caseStart - dot - 1);
        EXPECT_TRUE(test == "Correctness" || test == "Negative") << "entry " << i << ": " << entry;
        EXPECT_EQ(entry.find_first_of("*?"), entry.find_first_of("*?", caseStart + 1)) << "entry " << i << ": " << entry;
        EXPECT_EQ(entry.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_/.*?"),
                  std::string::npos)
            << "entry " << i << ": " << entry;
    }
}

// ---- the fixture base ------------------------------------------------------------------

using vexotest_selftest::normalize_times;
using vexotest_selftest::ProgramRun;
using vexotest_selftest::run_program;

const std::string kDemo = std::string(VEXOTEST_PROGRAM_DIR) + "/skip_list_demo";

// Skipped cases carry the message "skip_list: " + the first matching pattern and their
// bodies do not run; the other cases, also one of a suite without prefix, run.
TEST(SkipListFixture, SkipsMatchingCasesBeforeTheBody) {
    const ProgramRun run = run_program(kDemo, {"--gtest_color=no"});
    EXPECT_EQ(normalize_times(run.out), R"(Running 5 tests from 4 suites
[  SKIPPED ] Image_Effects/SpatterTest                                  0 OK, 1 SKIPPED                #.##s
[  SKIPPED ] Image_Filter/EmbossTest                                    0 OK, 2 SKIPPED                #.##s
[  PASSED  ] Image_Color/ExposureTest                                   1 OK                           #.##s
[  PASSED  ] HandleTest                                                 1 OK                           #.##s

------------------------------------------------------------------------------
  5 tests in 4 suites: 2 OK, 3 SKIPPED, 0 FAILED  #.##s

[  PASSED  ]
)");
    EXPECT_EQ(run.err,
              "skipped Image_Effects/SpatterTest.Correctness/HOST_U8toU8_PKD3_FullRoi_2x36x55"
              " [skip_list: Image_Effects/SpatterTest.*]\n"
              "skipped Image_Filter/EmbossTest.Correctness/TAVU_I8toI8_PKD3toPLN3_PartialRoi_2x36x55_k3_d1"
              " [skip_list: Image_Filter/EmbossTest.Correctness/TAVU_*_PKD3toPLN3_PartialRoi_*_k3_*]\n"
              "skipped Image_Filter/EmbossTest.Correctness/TAVU_I8toI8_PKD3_FullRoi_2x36x55_k3_d1"
              " [skip_list: Image_Filter/EmbossTest.Correctness/TAVU_I8toI8_*]\n"
              "ran Image_Color/ExposureTest.Correctness/HOST_I8toI8_PKD3toPLN3_FullRoi_1x45x13_e1\n"
              "ran HandleTest.CreateDestroy/HOST\n");
    EXPECT_EQ(run.status, 0);
}

// A single case skipped by the list shows the pattern as its reason.
TEST(SkipListFixture, SingleSkippedCaseShowsPattern) {
    const ProgramRun run = run_program(
        kDemo, {"--gtest_color=no", "--gtest_filter=Image_Effects/SpatterTest.Correctness/HOST_U8toU8_PKD3_FullRoi_2x36x55"});
    EXPECT_EQ(run.out,
              "[  SKIPPED ] Image_Effects/SpatterTest.Correctness/HOST_U8toU8_PKD3_FullRoi_2x36x55\n"
              "             Image_Effects/SpatterTest.*\n"
              "[  SKIPPED ] no cases ran (1 case skipped)\n");
    EXPECT_EQ(run.status, 0);
}

// VEXO_TEST_NO_SKIP_LIST switches the list off when it is set at all, also to "".
TEST(SkipListFixture, SwitchedOffByEnvironment) {
    for (const char* value : {"", "1", "0"}) {
        SCOPED_TRACE(testing::Message() << "VEXO_TEST_NO_SKIP_LIST=\"" << value << "\"");
        const ProgramRun run = run_program(kDemo, {"--gtest_color=no"}, {{"VEXO_TEST_NO_SKIP_LIST", std::string(value)}});
        EXPECT_EQ(normalize_times(run.out), R"(Running 5 tests from 4 suites
[  PASSED  ] Image_Effects/SpatterTest                                  1 OK                           #.##s
[  PASSED  ] Image_Filter/EmbossTest                                    2 OK                           #.##s
[  PASSED  ] Image_Color/ExposureTest                                   1 OK                           #.##s
[  PASSED  ] HandleTest                                                 1 OK                           #.##s

------------------------------------------------------------------------------
  5 tests in 4 suites: 5 OK, 0 FAILED  #.##s

[  PASSED  ]
)");
        EXPECT_EQ(run.err,
                  "ran Image_Effects/SpatterTest.Correctness/HOST_U8toU8_PKD3_FullRoi_2x36x55\n"
                  "ran Image_Filter/EmbossTest.Correctness/TAVU_I8toI8_PKD3toPLN3_PartialRoi_2x36x55_k3_d1\n"
                  "ran Image_Filter/EmbossTest.Correctness/TAVU_I8toI8_PKD3_FullRoi_2x36x55_k3_d1\n"
                  "ran Image_Color/ExposureTest.Correctness/HOST_I8toI8_PKD3toPLN3_FullRoi_1x45x13_e1\n"
                  "ran HandleTest.CreateDestroy/HOST\n");
        EXPECT_EQ(run.status, 0);
    }
}

}  // namespace
