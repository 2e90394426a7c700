// Program entry of the suite: runs the cases GoogleTest's flags select and reports them
// with the concise reporter unless VEXO_TEST_PLAIN_OUTPUT asks for GoogleTest's own output.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/fatal_signal.hpp"
#include "framework/gtest_compat.hpp"
#include "framework/loaded_libraries.hpp"
#include "framework/report_file.hpp"
#include "framework/reporter.hpp"

namespace vexotest_main {

enum class HelpRequest { None, Help, UnknownFlag };

// A flag GoogleTest would have taken as its own ("--gtest_x", "-gtest-x", "/gtest_x"); it
// removes those it knows from argv, so one left there is unknown to it.
inline bool has_gtest_flag_prefix(const char* arg) {
    if (std::strncmp(arg, "--", 2) == 0) {
        arg += 2;
    } else if (arg[0] == '-' || arg[0] == '/') {
        arg += 1;
    } else {
        return false;
    }
    if (std::strncmp(arg, "gtest_internal_", 15) == 0) return false;
    return std::strncmp(arg, "gtest_", 6) == 0 || std::strncmp(arg, "gtest-", 6) == 0;
}

// What InitGoogleTest left in argv: it prints its help for --help and for a --gtest_ flag
// it does not know, and leaves both there.
inline HelpRequest help_request(int argc, char** argv) {
    bool help = false;
    for (int i = 1; i < argc; ++i) {
        if (has_gtest_flag_prefix(argv[i])) return HelpRequest::UnknownFlag;
        if (std::strcmp(argv[i], "--help") == 0) help = true;
    }
    return help ? HelpRequest::Help : HelpRequest::None;
}

// A disabled case runs only when --gtest_also_run_disabled_tests asks for it.
inline bool is_disabled_name(const std::string& name) {
    return name.rfind("DISABLED_", 0) == 0 || name.find("/DISABLED_") != std::string::npos;
}

// Whether `name` matches the wildcard pattern [begin, end): '*' stands for any text, '?'
// for any one character.
inline bool matches_wildcard(const std::string& name, const char* begin, const char* end) {
    std::size_t n = 0;
    const char* p = begin;
    const char* star = nullptr;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (p < end && *p == '*') {
            star = p++;
            starName = n;
        } else if (p < end && (*p == '?' || *p == name[n])) {
            ++p;
            ++n;
        } else if (star != nullptr) {
            p = star + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < end && *p == '*') ++p;
    return p == end;
}

// Whether `name` matches one of the ':'-separated patterns of `patterns` (an empty pattern
// matches nothing but an empty name).
inline bool matches_any(const std::string& name, const std::string& patterns) {
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = patterns.find(':', start);
        const std::size_t stop = colon == std::string::npos ? patterns.size() : colon;
        if (matches_wildcard(name, patterns.data() + start, patterns.data() + stop)) return true;
        if (colon == std::string::npos) return false;
        start = colon + 1;
    }
}

// Whether --gtest_filter selects the case SUITE.NAME, as GoogleTest documents the filter:
// positive patterns, then optionally '-' and negative patterns; no positive pattern before
// the '-' stands for "*".
inline bool filter_matches(const std::string& filter, const std::string& fullName) {
    const std::size_t dash = filter.find('-');
    if (dash == std::string::npos) return matches_any(fullName, filter);
    const std::string positive = dash == 0 ? std::string("*") : filter.substr(0, dash);
    return matches_any(fullName, positive) && !matches_any(fullName, filter.substr(dash + 1));
}

// Whether the filter selects a case in any shard: a run sharded with GTEST_TOTAL_SHARDS and
// GTEST_SHARD_INDEX counts only its own shard's cases, and a shard may get none of a filter's.
inline bool filter_selects_a_case() {
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    const std::string filter = VEXOTEST_GTEST_FLAG(filter);
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const testing::TestInfo& info = *suite.GetTestInfo(t);
            if (!VEXOTEST_GTEST_FLAG(also_run_disabled_tests) &&
                (is_disabled_name(info.test_suite_name()) || is_disabled_name(info.name()))) {
                continue;
            }
            if (filter_matches(filter, std::string(info.test_suite_name()) + "." + info.name())) {
                return true;
            }
        }
    }
    return false;
}

// GoogleTest creates the file TEST_PREMATURE_EXIT_FILE names when a run starts and removes it
// when the run ends (a test runner reads a file left there as a run that did not end), and
// writes to it unchecked: a path that cannot be created would crash the run as it starts.
// Before any case runs: a TEST_PREMATURE_EXIT_FILE that cannot be created stops the run; a
// file there stays as it is. False, with the message written, when it stops.
inline bool check_premature_exit_file() {
    const char* path = std::getenv("TEST_PREMATURE_EXIT_FILE");
    if (path == nullptr || *path == '\0') return true;
    const std::string reason = vexotest::file_write_problem(path);
    if (reason.empty()) return true;
    std::fprintf(stderr, "error: cannot write the premature-exit file %s (TEST_PREMATURE_EXIT_FILE=%s): %s\n", path,
                 path, reason.c_str());
    return false;
}

// The setting that gave the filter, as the user gave it (flag_setting): GoogleTest takes it
// from GTEST_FILTER, else from TESTBRIDGE_TEST_ONLY, when no flag gives it.
inline std::string filter_setting() {
    return vexotest::flag_setting("filter", VEXOTEST_GTEST_FLAG(filter),
                                  {{"GTEST_FILTER", ""}, {"TESTBRIDGE_TEST_ONLY", ""}});
}

}  // namespace vexotest_main

int main(int argc, char** argv) {
    vexotest::original_arguments().assign(argv, argv + argc);
    testing::InitGoogleTest(&argc, argv);
    switch (vexotest_main::help_request(argc, argv)) {
    case vexotest_main::HelpRequest::Help: return 0;
    case vexotest_main::HelpRequest::UnknownFlag: return 1;
    case vexotest_main::HelpRequest::None: break;
    }
    // From here on, a signal that ends the run names what ran and leaves no report.
    vexotest::install_fatal_signal_handler();
    if (!vexotest_main::check_premature_exit_file()) return 1;
    // Says on standard error when the loader gave this run other files than the build linked.
    vexotest::warn_about_loaded_libraries(vexotest::linked_libraries());
    if (!vexotest::prepare_report_file()) return 1;
    vexotest::install_report_file();
    if (std::getenv("VEXO_TEST_PLAIN_OUTPUT") == nullptr) {
        vexotest::reported_filter_setting() = vexotest_main::filter_setting();
        vexotest::install_concise_reporter();
    }
    vexotest::install_fatal_signal_notice();
    const int result = testing::UnitTest::GetInstance()->Run();
    if (result != 0) return result;
    // A shard that gets none of the cases the filter selects passes, as GoogleTest's own
    // runs do; a filter that selects nothing at all is an error.
    if (testing::UnitTest::GetInstance()->test_to_run_count() == 0 && !vexotest_main::filter_selects_a_case()) {
        std::fprintf(stderr, "error: %s selected no tests\n", vexotest_main::filter_setting().c_str());
        return 1;
    }
    return 0;
}
