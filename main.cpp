// Program entry of the suite: runs the cases GoogleTest's flags select and reports them
// with the concise reporter unless VEXO_TEST_PLAIN_OUTPUT asks for GoogleTest's own output.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/fatal_signal.hpp"
#include "framework/reporter.hpp"

// Set by InitGoogleTest when it printed its help: for --help, and for a --gtest_ flag it
// does not know.
namespace testing {
namespace internal {
extern bool g_help_flag;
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
    if (testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
        std::fprintf(stderr, "error: --gtest_filter=%s selected no tests\n", ::testing::FLAGS_gtest_filter.c_str());
        return 1;
    }
    return 0;
}
