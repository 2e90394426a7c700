// Program entry of the suite: runs the cases GoogleTest's flags select and reports them
// with the concise reporter unless VEXO_TEST_PLAIN_OUTPUT asks for GoogleTest's own output.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "framework/reporter.hpp"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (std::getenv("VEXO_TEST_PLAIN_OUTPUT") == nullptr) {
        vexotest::install_concise_reporter();
    }
    const int result = testing::UnitTest::GetInstance()->Run();
    if (result != 0) return result;
    if (testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
        std::fprintf(stderr, "error: --gtest_filter=%s selected no tests\n", ::testing::FLAGS_gtest_filter.c_str());
        return 1;
    }
    return 0;
}
