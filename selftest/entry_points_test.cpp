// The entry-point table against what the suite's cases call. The suite is run once, whole
// and with the skip list off so that every case runs, with the stand-in library asked to
// name its calls: each of its entry points writes its name to the descriptor
// VEXO_STANDIN_CALL_FD names, here the suite's standard output, where it follows the
// "[ RUN      ]" line of the case that called it. A case's first call of the library is its
// own call, the one a crash line names; its fixture's row must name it in that backend's
// column, for every case, and a case of a fixture with a row that passes without a call
// fails. Every fixture whose cases call the library has a row, and every row names a
// fixture the suite registers. Only the stand-in names its calls: against another
// installed library the columns are checked against the fixtures' files alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "framework/entry_points.hpp"
#include "selftest/run_program.hpp"

namespace {

using vexotest::kSuiteEntryPoints;
using vexotest::SuiteEntryPoint;
using vexotest_selftest::EnvChanges;
using vexotest_selftest::ProgramRun;
using vexotest_selftest::run_program;

const char kRunLine[] = "[ RUN      ] ";
const char kOkLine[] = "[       OK ] ";
const char kCallLine[] = "vexo-standin: ";

// The fixture of a case's suite name: without its instantiation prefix.
std::string fixture_of(const std::string& suite) { return suite.substr(suite.find('/') + 1); }

// The cases the suite registers, in its order, as "Suite.Name".
std::vector<std::string> registered_cases() {
    const ProgramRun run = run_program(VEXOTEST_BINARY, {"--gtest_list_tests"});
    std::vector<std::string> cases;
    std::istringstream lines(run.out);
    std::string line;
    std::string suite;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        if (line[0] != ' ') {
            suite = line.back() == '.' ? line.substr(0, line.size() - 1) : "";
            continue;
        }
        std::string name = line.substr(2);
        const std::size_t comment = name.find("  #");  // "  # GetParam() = ..."
        if (comment != std::string::npos) name.erase(comment);
        // GoogleTest runs no disabled case unless asked to.
        if (suite.empty() || suite.rfind("DISABLED_", 0) == 0 || name.rfind("DISABLED_", 0) == 0) continue;
        cases.push_back(suite + "." + name);
    }
    return cases;
}

const std::vector<std::string>& suite_cases() {
    static const std::vector<std::string> cases = registered_cases();
    return cases;
}

std::set<std::string> fixtures_of(const std::vector<std::string>& cases) {
    std::set<std::string> fixtures;
    for (const std::string& c : cases) fixtures.insert(fixture_of(c.substr(0, c.find('.'))));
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

// A case runs on the host backend when its name says so; running_entry_point() takes every
// other case for a Tavu one.
bool is_host_case(const std::string& testCase) {
    return testCase.find("/HOST_", testCase.find('.')) != std::string::npos;
}

struct CaseRun {
    std::vector<std::string> calls;  // the entry points it called, in order
    bool passed = false;
};

struct Recording {
    std::map<std::string, CaseRun> cases;  // by "Suite.Name"
    bool anyCall = false;
    std::vector<std::string> problems;  // what the run did not give that was asked of it
};

// The whole suite, list off, with the stand-in naming each call on standard output.
Recording record_calls() {
    const EnvChanges env{{"VEXO_TEST_PLAIN_OUTPUT", "1"},
                         {"VEXO_TEST_NO_SKIP_LIST", "1"},
                         {"VEXO_STANDIN_CALL_FD", "1"}};
    const ProgramRun run = run_program(VEXOTEST_BINARY, {"--gtest_color=no"}, env);
    Recording rec;
    std::istringstream lines(run.out);
    std::string line;
    CaseRun* current = nullptr;
    while (std::getline(lines, line)) {
        if (line.rfind(kRunLine, 0) == 0) {
            current = &rec.cases[line.substr(sizeof kRunLine - 1)];
            continue;
        }
        if (line.rfind(kOkLine, 0) == 0) {
            const std::string name = line.substr(sizeof kOkLine - 1, line.rfind(" (") - (sizeof kOkLine - 1));
            const auto found = rec.cases.find(name);
            if (found != rec.cases.end()) found->second.passed = true;
            current = nullptr;
            continue;
        }
        const std::size_t at = line.find(kCallLine);
        if (at == std::string::npos || current == nullptr) continue;
        current->calls.push_back(line.substr(at + sizeof kCallLine - 1));
        rec.anyCall = true;
    }
    std::size_t missing = 0;
    for (const std::string& c : suite_cases()) missing += rec.cases.count(c) == 0;
    if (missing > 0 || run.signal != 0) {
        rec.problems.push_back(testing::PrintToString(missing) + " of the " +
                               testing::PrintToString(suite_cases().size()) + " cases did not run (exit status " +
                               testing::PrintToString(run.status) + ", signal " + testing::PrintToString(run.signal) +
                               "); standard error:\n" + run.err.substr(0, 4000));
    }
    return rec;
}

const Recording& recording() {
    static const Recording rec = record_calls();
    return rec;
}

// The cases of one fixture on one backend, in the suite's order.
using CaseGroups = std::map<std::pair<std::string, bool>, std::vector<std::string>>;

CaseGroups case_groups() {
    CaseGroups groups;
    for (const std::string& c : suite_cases())
        groups[{fixture_of(c.substr(0, c.find('.'))), is_host_case(c)}].push_back(c);
    return groups;
}

const SuiteEntryPoint* row_of(const std::string& fixture) {
    for (const SuiteEntryPoint& e : kSuiteEntryPoints)
        if (fixture == e.fixture) return &e;
    return nullptr;
}

const char* backend_name(bool host) { return host ? "host" : "Tavu"; }

// "CASE" for one case, "N of its M BACKEND cases (the first: CASE)" for more.
std::string cases_text(const std::vector<std::string>& which, std::size_t of, bool host) {
    if (which.size() == 1) return which.front();
    return testing::PrintToString(which.size()) + " of its " + testing::PrintToString(of) + " " +
           backend_name(host) + " cases (the first: " + which.front() + ")";
}

TEST(EntryPointTable, EveryRowIsOneRegisteredFixture) {
    const std::set<std::string> fixtures = fixtures_of(suite_cases());
    ASSERT_FALSE(fixtures.empty()) << "the suite listed no cases";
    std::set<std::string> rows;
    for (const SuiteEntryPoint& e : kSuiteEntryPoints) {
        EXPECT_TRUE(rows.insert(e.fixture).second) << e.fixture << " has a second row";
        EXPECT_EQ(fixtures.count(e.fixture), 1u) << e.fixture << ": the suite registers no such fixture";
    }
}

// Each case of a fixture and backend calls first the entry point its fixture's row names for
// that backend; a fixture whose cases call the library has a row. The failure a further
// call's refusal prints and a crash line name that entry point, so a wrong column misleads
// the reader of the report, and a missing row names "the library".
TEST(EntryPointTable, EachColumnNamesTheEntryPointItsCasesCallFirst) {
    const Recording& rec = recording();
    // A build of the stand-ins (VEXOTEST_STANDIN_RUNTIME) runs against the stand-in library,
    // which must name its calls; an installed library that names none is another one.
#ifndef VEXOTEST_STANDIN_RUNTIME
    if (!rec.anyCall)
        GTEST_SKIP() << "the installed library named no call: only the stand-in names its calls "
                        "(VEXO_STANDIN_CALL_FD); the columns are checked against the fixtures' files";
#endif
    for (const std::string& problem : rec.problems) ADD_FAILURE() << "the recorded run: " << problem;
    ASSERT_TRUE(rec.problems.empty());
    ASSERT_TRUE(rec.anyCall) << "no case called the library: the stand-in named no call on VEXO_STANDIN_CALL_FD";
    for (const auto& group : case_groups()) {
        const std::string& fixture = group.first.first;
        const bool host = group.first.second;
        const SuiteEntryPoint* row = row_of(fixture);
        std::map<std::string, std::vector<std::string>> byFirstCall;
        std::vector<std::string> passedWithoutCall;
        for (const std::string& c : group.second) {
            const CaseRun& run = rec.cases.at(c);
            if (!run.calls.empty())
                byFirstCall[run.calls.front()].push_back(c);
            else if (run.passed)
                passedWithoutCall.push_back(c);
        }
        if (row == nullptr) {
            for (const auto& call : byFirstCall)
                ADD_FAILURE() << fixture << " has no row, but its " << backend_name(host) << " cases call "
                              << call.first << " (" << call.second.front() << ")";
            continue;
        }
        const std::string column = host ? row->host : row->tavu;
        for (const auto& call : byFirstCall) {
            if (call.first == column) continue;
            const bool one = call.second.size() == 1;
            ADD_FAILURE() << fixture << ": its row names " << column << " for the " << backend_name(host)
                          << " backend, but " << cases_text(call.second, group.second.size(), host)
                          << (one ? " calls " : " call ") << call.first << " first";
        }
        if (!passedWithoutCall.empty())
            ADD_FAILURE() << fixture << ": " << cases_text(passedWithoutCall, group.second.size(), host)
                          << (passedWithoutCall.size() == 1 ? " passes" : " pass")
                          << " without a call of the library (its row names " << column << ")";
    }
}

// A column no running case checks (a fixture without cases of that backend, or whose cases
// of it all skip themselves) names an entry point the fixture's file names.
TEST(EntryPointTable, ColumnsNoCaseCallsAreNamedInTheFixturesFile) {
    std::set<std::pair<std::string, bool>> checked;
    const Recording& rec = recording();
    for (const auto& group : case_groups()) {
        for (const std::string& c : group.second) {
            const auto found = rec.cases.find(c);
            if (found != rec.cases.end() && !found->second.calls.empty()) checked.insert(group.first);
        }
    }
    const std::map<std::string, std::string> files = suite_files_by_fixture();
    for (const SuiteEntryPoint& e : kSuiteEntryPoints) {
        for (const bool host : {false, true}) {
            if (checked.count({e.fixture, host}) != 0) continue;
            const std::string column = host ? e.host : e.tavu;
            const auto file = files.find(e.fixture);
            if (file == files.end()) {
                ADD_FAILURE() << e.fixture << ": no suite file registers it";
                break;
            }
            EXPECT_TRUE(std::regex_search(file->second, std::regex("\\b" + column + "\\b")))
                    << e.fixture << ": its row names " << column << " for the " << backend_name(host)
                    << " backend, which its file never names";
        }
    }
}

}  // namespace
