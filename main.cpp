// Program entry of the suite: runs the cases GoogleTest's flags select and reports them
// with the concise reporter unless VEXO_TEST_PLAIN_OUTPUT asks for GoogleTest's own output.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/fatal_signal.hpp"
#include "framework/loaded_libraries.hpp"
#include "framework/reporter.hpp"

// Set by InitGoogleTest when it printed its help: for --help, and for a --gtest_ flag it
// does not know.
namespace testing {
namespace internal {
extern bool g_help_flag;

// GoogleTest's own test of a case's name against the --gtest_filter flag, and the format
// and path of the report file that --gtest_output (or GTEST_OUTPUT) asks for.
class UnitTestOptions {
public:
    static std::string GetOutputFormat();
    static std::string GetAbsolutePathToOutputFile();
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

// The XML or JSON report file GoogleTest writes at the end of every iteration, as GoogleTest
// names it (a path ending in "/" is a folder, in which it writes a new file named after the
// program); empty when the run writes none.
inline std::string report_file_path() {
    const std::string format = testing::internal::UnitTestOptions::GetOutputFormat();
    if (format != "xml" && format != "json") return "";
    return testing::internal::UnitTestOptions::GetAbsolutePathToOutputFile();
}

inline std::string errno_text(int error) { return std::strerror(error); }

// Creates the folders above `path` that do not exist, as GoogleTest does before it writes the
// report; the reason when one cannot be made, empty otherwise.
inline std::string make_parent_folders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (folder.empty() || folder.back() == '/') continue;
        struct stat st;
        if (stat(folder.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return folder + " is not a folder";
            continue;
        }
        if (errno != ENOENT) return folder + ": " + errno_text(errno);
        if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
            return "cannot create the folder " + folder + ": " + errno_text(errno);
        }
    }
    return "";
}

// Clears what an earlier run left at the report's path, so that a run that ends before it
// writes its report (a crash) leaves none, and makes sure the report can be written there.
// A regular file is removed (emptied where it cannot be removed); through a link, the file
// it names is emptied, as GoogleTest writes through the link; a missing file is created and
// removed again, in the folders GoogleTest would create. A device or a pipe (/dev/stdout)
// is only checked for writing. The reason when the report cannot be written, empty
// otherwise.
inline std::string clear_report_file(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        const int error = errno;
        if (error == ENOTDIR) {
            const std::string folders = make_parent_folders(path);
            return folders.empty() ? errno_text(error) : folders;
        }
        if (error != ENOENT) return errno_text(error);
        const std::string folders = make_parent_folders(path);
        if (!folders.empty()) return folders;
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) return errno_text(errno);
        close(fd);
        unlink(path.c_str());
        return "";
    }
    if (S_ISDIR(st.st_mode)) return "it is a folder";
    if (S_ISLNK(st.st_mode)) {
        struct stat target;
        if (stat(path.c_str(), &target) == 0) {
            if (S_ISDIR(target.st_mode)) return "it is a link to a folder";
            if (!S_ISREG(target.st_mode)) return access(path.c_str(), W_OK) == 0 ? "" : errno_text(errno);
        }
    } else if (!S_ISREG(st.st_mode)) {
        return access(path.c_str(), W_OK) == 0 ? "" : errno_text(errno);
    } else if (unlink(path.c_str()) == 0) {
        return "";
    }
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return errno_text(errno);
    close(fd);
    return "";
}

// Whether the command line names the report (GoogleTest takes "--gtest_output=" alone);
// looked at before GoogleTest removes its flags.
inline bool output_flag_given(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--gtest_output=", 15) == 0) return true;
    }
    return false;
}

// The setting that named the report, as the user gave it: the flag, or the environment
// variable GoogleTest took it from when no flag was given (GTEST_OUTPUT, else
// XML_OUTPUT_FILE, a path that GoogleTest reads as "xml:PATH").
inline std::string report_setting(bool flagGiven) {
    const std::string value = ::testing::FLAGS_gtest_output;
    const char* environment = std::getenv("GTEST_OUTPUT");
    if (!flagGiven && environment != nullptr && value == environment) return "GTEST_OUTPUT=" + value;
    const char* xmlFile = std::getenv("XML_OUTPUT_FILE");
    if (!flagGiven && environment == nullptr && xmlFile != nullptr && value == std::string("xml:") + xmlFile) {
        return std::string("XML_OUTPUT_FILE=") + xmlFile;
    }
    return "--gtest_output=" + value;
}

// Before any case runs: no earlier report stays at the path this run writes its report to,
// and a path the report cannot be written to stops the run (GoogleTest would find out only
// when the run is over, and abort). False, with the message written, when it stops.
inline bool prepare_report_file(bool flagGiven) {
    const std::string path = report_file_path();
    if (path.empty()) return true;
    const std::string reason = clear_report_file(path);
    if (reason.empty()) return true;
    std::fprintf(stderr, "error: cannot write the report file %s (%s): %s\n", path.c_str(),
                 report_setting(flagGiven).c_str(), reason.c_str());
    return false;
}

// GoogleTest writes the report at the end of every iteration (--gtest_repeat): each one
// clears the file an iteration before it wrote, so that an iteration stopped before its
// end (a signal, a crash) leaves no report that reads as its own.
class ClearReportEachIteration : public testing::EmptyTestEventListener {
public:
    explicit ClearReportEachIteration(std::string path) : path_(std::move(path)) {}
    void OnTestIterationStart(const testing::UnitTest&, int iteration) override {
        if (iteration > 0) clear_report_file(path_);
    }

private:
    std::string path_;
};

}  // namespace vexotest_main

int main(int argc, char** argv) {
    const bool outputFlagGiven = vexotest_main::output_flag_given(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    switch (vexotest_main::help_request(argc, argv)) {
    case vexotest_main::HelpRequest::Help: return 0;
    case vexotest_main::HelpRequest::UnknownFlag: return 1;
    case vexotest_main::HelpRequest::None: break;
    }
    // Says on standard error when the loader gave this run other files than the build linked.
    vexotest::warn_about_loaded_libraries(vexotest::linked_libraries());
    if (!vexotest_main::prepare_report_file(outputFlagGiven)) return 1;
    const std::string reportFile = vexotest_main::report_file_path();
    if (!reportFile.empty()) {
        testing::UnitTest::GetInstance()->listeners().Append(new vexotest_main::ClearReportEachIteration(reportFile));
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
