// Self-tests of what a crash line names of the suite's own Tavu calls: its allocations and
// releases of Tavu memory, and the copies of a further call's own input, named with that
// further call and the line of the case that makes it (selftest/programs/crash_demo, whose
// own definitions of the runtime's memory calls fault where a case asks).
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "selftest/run_program.hpp"

namespace {

const std::string kCrash = std::string(VEXOTEST_PROGRAM_DIR) + "/crash_demo";

#if defined(VEXOTEST_STANDIN_RUNTIME)
// Line `number` of the file at `path`; "" past its end.
std::string line_of(const std::string& path, int number) {
    std::ifstream in(path);
    std::string line;
    for (int i = 0; i < number && std::getline(in, line); ++i) {
    }
    return in ? line : "";
}
#endif

TEST(CrashNames, SuitesTavuCallsAndFurtherCallInputs) {
#if !defined(VEXOTEST_STANDIN_RUNTIME)
    GTEST_SKIP() << "crash_demo makes the runtime's memory calls fault only in a build of the stand-ins";
#else
    struct Row {
        const char* test;
        std::string calls;      // what follows the case's name on the line
        const char* madeBy;     // for a further call: what the named line of crash_demo.cpp calls
        std::string afterLine;  // for a further call: what follows the suite's line
    };
    const std::string input = ", for further call \"another input\" (";
    const std::string copy = ", in the suite's call tavuMemcpy\n";
    const Row rows[] = {
        {"CrashInTavuMalloc", ", in the suite's call tavuMalloc\n", nullptr, ""},
        {"CrashInTavuFree", ", in the suite's call tavuFree\n", nullptr, ""},
        {"CrashInTavuHostMalloc", ", in the suite's call tavuHostMalloc\n", nullptr, ""},
        {"CrashInTavuHostFree", ", in the suite's call tavuHostFree\n", nullptr, ""},
        // The copy of the call's input before its step, and of the case's own input back after it.
        {"CrashInCopyOfFurtherCallInput", input, "effect_further_call(", copy},
        {"CrashInCopyAfterFurtherCall", input, "effect_further_call(", copy},
        // A further call made through a helper of the demo is named at the case's line.
        {"FurtherCall", ", in further call \"every image with k5\" (", "further_call_of(", "\n"},
    };
    for (const Row& row : rows) {
        const std::string test = "Image_Demo/DilateTest." + std::string(row.test) + "/TAVU_case";
        SCOPED_TRACE(test);
        const vexotest_selftest::ProgramRun run = vexotest_selftest::run_program(kCrash, {"--gtest_filter=" + test});
        const std::string line = "\nfatal SIGSEGV while running " + test + row.calls;
        const std::size_t at = run.err.find(line);
        if (at == std::string::npos) {
            ADD_FAILURE() << "no line " << line << " in:\n" << run.err;
            continue;
        }
#if !defined(__SANITIZE_ADDRESS__)
        EXPECT_EQ(run.signal, SIGSEGV);
#endif
        if (row.madeBy == nullptr) continue;
        const std::string rest = run.err.substr(at + line.size());
        std::smatch site;
        if (!std::regex_search(rest, site, std::regex(R"(^([^\n]*crash_demo\.cpp):([0-9]+)\))"))) {
            ADD_FAILURE() << "no line of crash_demo.cpp in: " << rest;
            continue;
        }
        EXPECT_NE(line_of(site[1], std::stoi(site[2])).find(row.madeBy), std::string::npos)
            << site[0] << " is not the case's line that makes the call";
        EXPECT_EQ(rest.substr(static_cast<std::size_t>(site.length(0)), row.afterLine.size()), row.afterLine) << rest;
    }
#endif
}

}  // namespace
