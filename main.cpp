// Program entry of the suite: runs the cases GoogleTest's flags select and reports them
// with the concise reporter unless VEXO_TEST_PLAIN_OUTPUT asks for GoogleTest's own output.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/fatal_signal.hpp"
#include "framework/reporter.hpp"

// Set by InitGoogleTest when it printed its help: for --help, and for a --gtest_ flag it
// does not know.
namespace testing {
namespace internal {
extern bool g_help_flag;

// GoogleTest's own test of a case's name against the --gtest_filter flag.
class UnitTestOptions {
public:
    static bool FilterMatchesTest(const std::string& test_suite_name, const std::string& test_name);
};
}  // namespace internal
}  // namespace testing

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

inline HelpRequest help_request(int argc, char** argv) {
    if (!testing::internal::g_help_flag) return HelpRequest::None;
    for (int i = 1; i < argc; ++i) {
        if (has_gtest_flag_prefix(argv[i])) return HelpRequest::UnknownFlag;
    }
    return HelpRequest::Help;
}

// A disabled case runs only when --gtest_also_run_disabled_tests asks for it.
inline bool is_disabled_name(const std::string& name) {
    return name.rfind("DISABLED_", 0) == 0 || name.find("/DISABLED_") != std::string::npos;
}

// Whether the filter selects a case in any shard: a run sharded with GTEST_TOTAL_SHARDS and
// GTEST_SHARD_INDEX counts only its own shard's cases, and a shard may get none of a filter's.
inline bool filter_selects_a_case() {
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const testing::TestInfo& info = *suite.GetTestInfo(t);
            if (!::testing::FLAGS_gtest_also_run_disabled_tests &&
                (is_disabled_name(info.test_suite_name()) || is_disabled_name(info.name()))) {
                continue;
            }
            if (testing::internal::UnitTestOptions::FilterMatchesTest(info.test_suite_name(), info.name())) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace vexotest_main

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    switch (vexotest_main::help_request(argc, argv)) {
    case vexotest_main::HelpRequest::Help: return 0;
    case vexotest_main::HelpRequest::UnknownFlag: return 1;
    case vexotest_main::HelpRequest::None: break;
    }
    if (std::getenv("VEXO_TEST_PLAIN_OUTPUT") == nullptr) {
        vexotest::install_concise_reporter();
    }
    vexotest::install_fatal_signal_notice();
    const int result = testing::UnitTest::GetInstance()->Run();
    if (result != 0) return result;
    // A shard that gets none of the cases the filter selects passes, as GoogleTest's own
    // runs do; a filter that selects nothing at all is an error.
    if (testing::UnitTest::GetInstance()->test_to_run_count() == 0 && !vexotest_main::filter_selects_a_case()) {
        std::fprintf(stderr, "error: --gtest_filter=%s selected no tests\n", ::testing::FLAGS_gtest_filter.c_str());
        return 1;
    }
    return 0;
}
