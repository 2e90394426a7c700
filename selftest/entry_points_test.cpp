// The entry-point table against what the suite's cases call. The suite is run with the call
// recorder preloaded (selftest/recorder/: it defines every entry point the library exports,
// writes each call's name to the suite's standard output and jumps on to the library), on
// the first host case and the first Tavu case of every fixture. A case's first call of the
// library is its own call, the one a crash line names; its fixture's row must name it in that
// backend's column. Every fixture whose cases call the library has a row, and every row names
// a fixture the suite registers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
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
const char kCallLine[] = "vexotest-recorder: ";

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

// The cases of one fixture on one backend, in the suite's order, and what the recorded runs
// found of them.
struct CaseGroup {
    std::string fixture;
    bool host = false;
    std::vector<std::string> cases;
    std::size_t next = 0;    // the first case not yet run
    std::string caller;      // the first case that called the library
    std::string firstCall;   // and the entry point it called first
};

struct Recording {
    std::vector<CaseGroup> groups;
    std::vector<std::string> problems;  // runs that did not give what was asked of them
};

using CallsByCase = std::map<std::string, std::vector<std::string>>;

// Runs `cases` in one run of the suite with the recorder preloaded; adds each case that ran,
// with its calls in order, to `calls`.
void record_calls_of(const std::vector<std::string>& cases, CallsByCase& calls, std::vector<std::string>& problems) {
    std::string filter = "--gtest_filter=";
    for (const std::string& c : cases) {
        // Characters the filter reads as its own match one character of the name instead.
        std::string pattern = c;
        for (char& ch : pattern)
            if (ch == '-' || ch == ':' || ch == '*' || ch == '?') ch = '?';
        filter += pattern + ":";
    }
    filter.pop_back();
    const char* asan = std::getenv("ASAN_OPTIONS");
    // The recorder comes before the sanitizer's runtime in the load order.
    const std::string asanOptions =
            std::string(asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "") + "verify_asan_link_order=0";
    const EnvChanges env{{"VEXO_TEST_PLAIN_OUTPUT", "1"},
                         {"VEXO_TEST_NO_SKIP_LIST", "1"},
                         {"VEXOTEST_RECORD_FD", "1"},
                         {"LD_PRELOAD", std::string(VEXOTEST_CALL_RECORDER)},
                         {"ASAN_OPTIONS", asanOptions}};
    const ProgramRun run = run_program(VEXOTEST_BINARY, {filter, "--gtest_color=no"}, env);

    std::istringstream lines(run.out);
    std::string line;
    std::vector<std::string>* current = nullptr;
    while (std::getline(lines, line)) {
        if (line.rfind(kRunLine, 0) == 0) {
            current = &calls[line.substr(sizeof kRunLine - 1)];
            continue;
        }
        const std::size_t at = line.find(kCallLine);
        if (at != std::string::npos && current != nullptr) current->push_back(line.substr(at + sizeof kCallLine - 1));
    }
    std::size_t missing = 0;
    for (const std::string& c : cases) missing += calls.count(c) == 0;
    if (missing > 0 || run.signal != 0) {
        problems.push_back(testing::PrintToString(missing) + " of the " + testing::PrintToString(cases.size()) +
                           " cases asked for did not run (exit status " + testing::PrintToString(run.status) +
                           ", signal " + testing::PrintToString(run.signal) + "); standard error:\n" +
                           run.err.substr(0, 4000));
    }
}

// The calls of `cases`, in as many runs as keep each run's filter within what one argument
// of a program may hold.
CallsByCase record_calls(const std::vector<std::string>& cases, std::vector<std::string>& problems) {
    CallsByCase calls;
    std::vector<std::string> chunk;
    std::size_t size = 0;
    for (const std::string& c : cases) {
        chunk.push_back(c);
        size += c.size() + 1;
        if (size > 64 * 1024) {
            record_calls_of(chunk, calls, problems);
            chunk.clear();
            size = 0;
        }
    }
    if (!chunk.empty()) record_calls_of(chunk, calls, problems);
    return calls;
}

// The first call of the first case of every fixture and backend that calls the library. A
// case may skip itself before its call; then the next cases of its group are run, more each
// time, until one calls or none is left.
Recording record_first_calls() {
    Recording rec;
    std::map<std::pair<std::string, bool>, std::size_t> index;
    for (const std::string& c : suite_cases()) {
        const std::string fixture = fixture_of(c.substr(0, c.find('.')));
        const bool host = is_host_case(c);
        const auto key = std::make_pair(fixture, host);
        if (index.count(key) == 0) {
            index[key] = rec.groups.size();
            rec.groups.push_back(CaseGroup{fixture, host, {}, 0, "", ""});
        }
        rec.groups[index[key]].cases.push_back(c);
    }
    for (std::size_t batch = 1; rec.problems.empty(); batch *= 16) {
        std::vector<std::string> selected;
        for (const CaseGroup& g : rec.groups) {
            if (!g.firstCall.empty()) continue;
            for (std::size_t i = g.next; i < g.cases.size() && i < g.next + batch; ++i) selected.push_back(g.cases[i]);
        }
        if (selected.empty()) break;
        const auto calls = record_calls(selected, rec.problems);
        for (CaseGroup& g : rec.groups) {
            if (!g.firstCall.empty()) continue;
            const std::size_t end = std::min(g.cases.size(), g.next + batch);
            for (; g.next < end && g.firstCall.empty(); ++g.next) {
                const auto found = calls.find(g.cases[g.next]);
                if (found == calls.end() || found->second.empty()) continue;
                g.caller = g.cases[g.next];
                g.firstCall = found->second.front();
            }
            g.next = end;
        }
    }
    return rec;
}

const Recording& recording() {
    static const Recording rec = record_first_calls();
    return rec;
}

const SuiteEntryPoint* row_of(const std::string& fixture) {
    for (const SuiteEntryPoint& e : kSuiteEntryPoints)
        if (fixture == e.fixture) return &e;
    return nullptr;
}

const char* backend_name(bool host) { return host ? "host" : "Tavu"; }

TEST(EntryPointTable, EveryRowIsOneRegisteredFixture) {
    const std::set<std::string> fixtures = fixtures_of(suite_cases());
    ASSERT_FALSE(fixtures.empty()) << "the suite listed no cases";
    std::set<std::string> rows;
    for (const SuiteEntryPoint& e : kSuiteEntryPoints) {
        EXPECT_TRUE(rows.insert(e.fixture).second) << e.fixture << " has a second row";
        EXPECT_EQ(fixtures.count(e.fixture), 1u) << e.fixture << ": the suite registers no such fixture";
    }
}

// Each fixture's cases of a backend call first the entry point its row names for that
// backend; a fixture whose cases call the library has a row. The failure a further call's
// refusal prints and a crash line name that entry point, so a wrong column misleads the
// reader of the report, and a missing row names "the library".
TEST(EntryPointTable, EachColumnNamesTheEntryPointItsCasesCallFirst) {
    if (std::string(VEXOTEST_CALL_RECORDER).empty())
        GTEST_SKIP() << "the call recorder is built for x86-64 only, with nm found";
    const Recording& rec = recording();
    for (const std::string& problem : rec.problems) ADD_FAILURE() << "the recorded run: " << problem;
    ASSERT_TRUE(rec.problems.empty());
    bool anyCall = false;
    for (const CaseGroup& g : rec.groups) {
        if (g.firstCall.empty()) continue;
        anyCall = true;
        const SuiteEntryPoint* row = row_of(g.fixture);
        if (row == nullptr) {
            ADD_FAILURE() << g.fixture << " has no row, but its " << backend_name(g.host) << " cases call "
                          << g.firstCall << " (" << g.caller << ")";
            continue;
        }
        const std::string column = g.host ? row->host : row->tavu;
        if (column != g.firstCall)
            ADD_FAILURE() << g.fixture << ": its row names " << column << " for the " << backend_name(g.host)
                          << " backend, but " << g.caller << " calls " << g.firstCall << " first";
    }
    ASSERT_TRUE(anyCall) << "no case called the library: the recorder ("
                         << VEXOTEST_CALL_RECORDER << ") recorded nothing";
}

// A column no running case checks (a fixture without cases of that backend, or whose cases
// of it all skip themselves) names an entry point the fixture's file names.
TEST(EntryPointTable, ColumnsNoCaseCallsAreNamedInTheFixturesFile) {
    std::set<std::pair<std::string, bool>> checked;
    if (!std::string(VEXOTEST_CALL_RECORDER).empty()) {
        for (const CaseGroup& g : recording().groups)
            if (!g.firstCall.empty()) checked.insert({g.fixture, g.host});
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
