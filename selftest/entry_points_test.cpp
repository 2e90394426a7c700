// The entry-point table against the suite: every row names a fixture the suite registers,
// whose file calls the row's entry points, and every registered fixture whose file calls a
// library operation has a row.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "framework/entry_points.hpp"
#include "selftest/run_program.hpp"

namespace {

using vexotest::kSuiteEntryPoints;
using vexotest::SuiteEntryPoint;
using vexotest_selftest::ProgramRun;
using vexotest_selftest::run_program;

// The fixtures the suite registers, from its list of cases ("Prefix/Fixture." lines).
std::set<std::string> registered_fixtures() {
    const ProgramRun run = run_program(VEXOTEST_BINARY, {"--gtest_list_tests"});
    std::set<std::string> fixtures;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == ' ' || line.back() != '.') continue;
        const std::string suite = line.substr(0, line.size() - 1);
        fixtures.insert(suite.substr(suite.find('/') + 1));
    }
    return fixtures;
}

// The suite files by the fixtures they register (TEST_P(Fixture, ...) or TEST_F).
std::map<std::string, std::string> suite_files_by_fixture() {
    const std::filesystem::path root = std::filesystem::path(__FILE__).parent_path().parent_path() / "tests";
    const std::regex registers(R"(\bTEST_[PF]\(\s*([A-Za-z0-9_]+)\s*,)");
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.path().extension() != ".cpp") continue;
        std::ifstream in(entry.path());
        std::ostringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        for (std::sregex_iterator m(source.begin(), source.end(), registers), end; m != end; ++m)
            files[(*m)[1]] = source;
    }
    return files;
}

bool calls(const std::string& source, const std::string& entryPoint) {
    return std::regex_search(source, std::regex("\\b" + entryPoint + "\\b"));
}

TEST(EntryPointTable, EveryRowIsARegisteredSuiteThatCallsItsEntryPoints) {
    const std::set<std::string> fixtures = registered_fixtures();
    ASSERT_FALSE(fixtures.empty()) << "the suite listed no cases";
    const std::map<std::string, std::string> files = suite_files_by_fixture();
    std::set<std::string> rows;
    for (const SuiteEntryPoint& e : kSuiteEntryPoints) {
        SCOPED_TRACE(e.fixture);
        EXPECT_TRUE(rows.insert(e.fixture).second) << "a second row";
        EXPECT_EQ(fixtures.count(e.fixture), 1u) << "the suite registers no such fixture";
        const auto file = files.find(e.fixture);
        ASSERT_NE(file, files.end()) << "no suite file registers it";
        EXPECT_TRUE(calls(file->second, e.tavu)) << "its file never names " << e.tavu;
        EXPECT_TRUE(calls(file->second, e.host)) << "its file never names " << e.host;
    }
    // A registered fixture whose file calls a library operation has its row: without one a
    // failure or a crash would name "the library".
    const std::regex operation(R"(\bvexot_[a-z0-9_]+\()");
    for (const std::string& fixture : fixtures) {
        const auto file = files.find(fixture);
        if (file == files.end() || !std::regex_search(file->second, operation)) continue;
        EXPECT_EQ(rows.count(fixture), 1u) << fixture << " calls the library and has no row";
    }
}

}  // namespace
