// Parameterised cases on the skip-list fixture base, named like suite cases, for the
// skip-list self-tests. The suite's own entry point is included below. Every body that
// runs writes "ran <full name>" to standard error, and a listener writes the raw message
// of every recorded skip there, so the tests see what ran and with which skip message.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "framework/gtest_compat.hpp"
#include "framework/skip_list.hpp"
#include "main.cpp"

namespace {

std::string current_name() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

class SkipEcho : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo& info) override {
        const testing::TestResult& result = *info.result();
        for (int i = 0; i < result.total_part_count(); ++i) {
            const testing::TestPartResult& part = result.GetTestPartResult(i);
            if (part.type() == testing::TestPartResult::kSkip) {
                std::fprintf(stderr, "skipped %s.%s [%s]\n", info.test_suite_name(), info.name(),
                             vexotest::part_text(part.message()).c_str());
            }
        }
    }
};

const bool kSkipEchoInstalled = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new SkipEcho);
    return true;
}();

std::string param_name(const testing::TestParamInfo<std::string>& info) { return info.param; }

}  // namespace

class SpatterTest : public vexotest::SkipListTest<std::string> {};
class EmbossTest : public vexotest::SkipListTest<std::string> {};
class ExposureTest : public vexotest::SkipListTest<std::string> {};
class HandleTest : public vexotest::SkipListTest<std::string> {};

TEST_P(SpatterTest, Correctness) { std::fprintf(stderr, "ran %s\n", current_name().c_str()); }
TEST_P(EmbossTest, Correctness) { std::fprintf(stderr, "ran %s\n", current_name().c_str()); }
TEST_P(ExposureTest, Correctness) { std::fprintf(stderr, "ran %s\n", current_name().c_str()); }
TEST_P(HandleTest, CreateDestroy) { std::fprintf(stderr, "ran %s\n", current_name().c_str()); }

INSTANTIATE_TEST_SUITE_P(Image_Effects, SpatterTest, testing::Values(std::string("HOST_U8toU8_PKD3_FullRoi_2x36x55")),
                         param_name);
// The first case matches two entries of the table; the second only the later one.
INSTANTIATE_TEST_SUITE_P(Image_Filter, EmbossTest,
                         testing::Values(std::string("TAVU_I8toI8_PKD3toPLN3_PartialRoi_2x36x55_k3_d1"),
                                         std::string("TAVU_I8toI8_PKD3_FullRoi_2x36x55_k3_d1")),
                         param_name);
// A layout-conversion token is longer than the four characters "????" stands for: runs.
INSTANTIATE_TEST_SUITE_P(Image_Color, ExposureTest,
                         testing::Values(std::string("HOST_I8toI8_PKD3toPLN3_FullRoi_1x45x13_e1")), param_name);
// Empty instantiation prefix: the suite name is the fixture name alone.
INSTANTIATE_TEST_SUITE_P(, HandleTest, testing::Values(std::string("HOST")), param_name);
