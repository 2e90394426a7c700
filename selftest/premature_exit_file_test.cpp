// Self-tests of the program entry's check of TEST_PREMATURE_EXIT_FILE, the file a test runner
// (Bazel's among them) asks GoogleTest to create as a run starts and remove when it ends.
// GoogleTest writes to it unchecked, so a path that cannot be created would crash the run as
// it starts; the program stops before any case instead, naming the path and the reason.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "selftest/run_program.hpp"

namespace {

using vexotest_selftest::absolute_temp_folder;
using vexotest_selftest::ProgramRun;
using vexotest_selftest::run_program;

const std::string kDemo = std::string(VEXOTEST_PROGRAM_DIR) + "/reporter_demo";
const std::string kSuite = VEXOTEST_BINARY;


bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// A path that cannot be created stops the program before any case runs: nothing on standard
// output, the path, the variable and the reason on standard error, exit status 1.
TEST(PrematureExitFile, PathThatCannotBeCreatedStopsTheRun) {
    const std::string base = absolute_temp_folder() + "vexotest_premature_" + std::to_string(getpid());
    const std::string file = base + "_file";
    const std::string folder = base + "_folder";
    std::ofstream(file) << "";
    mkdir(folder.c_str(), 0777);
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {base + "_missing/exit", "No such file or directory"},
        {file + "/exit", "Not a directory"},
        {folder, "it is a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        for (const std::string& program : {kDemo, kSuite}) {
            const ProgramRun run =
                run_program(program, {"--gtest_filter=Basic.Pass"}, {{"TEST_PREMATURE_EXIT_FILE", c.path}});
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, "error: cannot write the premature-exit file " + c.path +
                                   " (TEST_PREMATURE_EXIT_FILE=" + c.path + "): " + c.reason + "\n");
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.signal, 0);
        }
    }
    EXPECT_FALSE(exists(base + "_missing"));
    std::remove(file.c_str());
    rmdir(folder.c_str());
}

// A path that can be created, or an empty value (GoogleTest then makes no file), changes
// nothing: the run passes, and a run that ended leaves no file there.
TEST(PrematureExitFile, CreatablePathOrEmptyValueRunsAsUsual) {
    const std::string path = absolute_temp_folder() + "vexotest_premature_" + std::to_string(getpid()) + "_exit";
    std::remove(path.c_str());
    const ProgramRun plain = run_program(kDemo, {"--gtest_filter=Basic.Pass"});
    for (const std::string& value : {path, std::string()}) {
        SCOPED_TRACE("TEST_PREMATURE_EXIT_FILE='" + value + "'");
        const ProgramRun run = run_program(kDemo, {"--gtest_filter=Basic.Pass"}, {{"TEST_PREMATURE_EXIT_FILE", value}});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, plain.err);
        EXPECT_EQ(vexotest_selftest::normalize_times(run.out), vexotest_selftest::normalize_times(plain.out));
        EXPECT_FALSE(exists(path));
    }
    std::remove(path.c_str());
}

}  // namespace
