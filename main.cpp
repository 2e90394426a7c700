// Program entry of the suite: runs the cases GoogleTest's flags select and reports them
// with the concise reporter unless VEXO_TEST_PLAIN_OUTPUT asks for GoogleTest's own output.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/fatal_signal.hpp"
#include "framework/gtest_compat.hpp"
#include "framework/loaded_libraries.hpp"
#include "framework/reporter.hpp"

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

// What InitGoogleTest left in argv: it prints its help for --help and for a --gtest_ flag
// it does not know, and leaves both there.
inline HelpRequest help_request(int argc, char** argv) {
    bool help = false;
    for (int i = 1; i < argc; ++i) {
        if (has_gtest_flag_prefix(argv[i])) return HelpRequest::UnknownFlag;
        if (std::strcmp(argv[i], "--help") == 0) help = true;
    }
    return help ? HelpRequest::Help : HelpRequest::None;
}

// A disabled case runs only when --gtest_also_run_disabled_tests asks for it.
inline bool is_disabled_name(const std::string& name) {
    return name.rfind("DISABLED_", 0) == 0 || name.find("/DISABLED_") != std::string::npos;
}

// Whether `name` matches the wildcard pattern [begin, end): '*' stands for any text, '?'
// for any one character.
inline bool matches_wildcard(const std::string& name, const char* begin, const char* end) {
    std::size_t n = 0;
    const char* p = begin;
    const char* star = nullptr;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (p < end && *p == '*') {
            star = p++;
            starName = n;
        } else if (p < end && (*p == '?' || *p == name[n])) {
            ++p;
            ++n;
        } else if (star != nullptr) {
            p = star + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < end && *p == '*') ++p;
    return p == end;
}

// Whether `name` matches one of the ':'-separated patterns of `patterns` (an empty pattern
// matches nothing but an empty name).
inline bool matches_any(const std::string& name, const std::string& patterns) {
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = patterns.find(':', start);
        const std::size_t stop = colon == std::string::npos ? patterns.size() : colon;
        if (matches_wildcard(name, patterns.data() + start, patterns.data() + stop)) return true;
        if (colon == std::string::npos) return false;
        start = colon + 1;
    }
}

// Whether --gtest_filter selects the case SUITE.NAME, as GoogleTest documents the filter:
// positive patterns, then optionally '-' and negative patterns; no positive pattern before
// the '-' stands for "*".
inline bool filter_matches(const std::string& filter, const std::string& fullName) {
    const std::size_t dash = filter.find('-');
    if (dash == std::string::npos) return matches_any(fullName, filter);
    const std::string positive = dash == 0 ? std::string("*") : filter.substr(0, dash);
    return matches_any(fullName, positive) && !matches_any(fullName, filter.substr(dash + 1));
}

// Whether the filter selects a case in any shard: a run sharded with GTEST_TOTAL_SHARDS and
// GTEST_SHARD_INDEX counts only its own shard's cases, and a shard may get none of a filter's.
inline bool filter_selects_a_case() {
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    const std::string filter = VEXOTEST_GTEST_FLAG(filter);
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const testing::TestInfo& info = *suite.GetTestInfo(t);
            if (!VEXOTEST_GTEST_FLAG(also_run_disabled_tests) &&
                (is_disabled_name(info.test_suite_name()) || is_disabled_name(info.name()))) {
                continue;
            }
            if (filter_matches(filter, std::string(info.test_suite_name()) + "." + info.name())) {
                return true;
            }
        }
    }
    return false;
}

// GoogleTest creates the file TEST_PREMATURE_EXIT_FILE names when a run starts and removes it
// when the run ends (a test runner reads a file left there as a run that did not end), and
// writes to it unchecked: a path that cannot be created would crash the run as it starts. The
// reason the file cannot be created, empty when it can. A file there stays as it is, and one
// made for the check is removed again.
inline std::string premature_exit_file_problem(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) return std::strerror(errno);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) return std::strerror(errno);
        close(fd);
        unlink(path.c_str());
        return "";
    }
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "it is a folder";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return std::strerror(errno);
    close(fd);
    return "";
}

// Before any case runs: a TEST_PREMATURE_EXIT_FILE that cannot be created stops the run.
// False, with the message written, when it stops.
inline bool check_premature_exit_file() {
    const char* path = std::getenv("TEST_PREMATURE_EXIT_FILE");
    if (path == nullptr || *path == '\0') return true;
    const std::string reason = premature_exit_file_problem(path);
    if (reason.empty()) return true;
    std::fprintf(stderr, "error: cannot write the premature-exit file %s (TEST_PREMATURE_EXIT_FILE=%s): %s\n", path,
                 path, reason.c_str());
    return false;
}

// The program's name as GoogleTest takes it for a report in a folder: argv[0] without its
// folders. Set by main before InitGoogleTest.
inline std::string& program_name() {
    static std::string name;
    return name;
}

// `path` with each run of slashes made one, as GoogleTest writes paths.
inline std::string collapse_slashes(const std::string& path) {
    std::string out;
    for (const char c : path) {
        if (c != '/' || out.empty() || out.back() != '/') out += c;
    }
    return out;
}

// `name` in `folder` (no folder: `name` alone).
inline std::string in_folder(const std::string& folder, const std::string& name) {
    if (folder.empty()) return collapse_slashes(name);
    std::string dir = collapse_slashes(folder);
    if (dir.back() == '/') dir.pop_back();
    return collapse_slashes(dir + "/" + name);
}

// The format of the report file --gtest_output (or GTEST_OUTPUT) asks for: "xml", "json",
// or another word GoogleTest warns about and writes no report for.
inline std::string report_format() {
    const std::string output = VEXOTEST_GTEST_FLAG(output);
    return output.substr(0, output.find(':'));
}

// The XML or JSON report file GoogleTest writes at the end of every iteration, as GoogleTest
// names it from --gtest_output=FORMAT[:PATH] (or GTEST_OUTPUT): no PATH is test_detail.FORMAT,
// a relative PATH is relative to the folder the program started in, and a PATH ending in
// "/" is a folder, in which it writes a new file named after the program (PROGRAM.FORMAT,
// else PROGRAM_1.FORMAT, ...); empty when the run writes none.
inline std::string report_file_path() {
    const std::string output = VEXOTEST_GTEST_FLAG(output);
    const std::size_t colon = output.find(':');
    const std::string format = report_format();
    if (format != "xml" && format != "json") return "";
    const std::string start = testing::UnitTest::GetInstance()->original_working_dir();
    if (colon == std::string::npos) return in_folder(start, "test_detail." + format);
    std::string path = output.substr(colon + 1);
    path = !path.empty() && path[0] == '/' ? collapse_slashes(path) : in_folder(start, path);
    if (path.empty() || path.back() != '/') return path;
    for (int number = 0;; ++number) {
        const std::string file =
            in_folder(path, program_name() + (number == 0 ? "" : "_" + std::to_string(number)) + "." + format);
        struct stat st;
        if (stat(file.c_str(), &st) != 0) return file;
    }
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

// The program's command line as it was given, before GoogleTest removed its own flags.
inline std::vector<std::string>& original_arguments() {
    static std::vector<std::string> args;
    return args;
}

// An environment variable a GoogleTest flag takes its value from when no flag gives one,
// with what GoogleTest puts before the variable's value ("xml:" for XML_OUTPUT_FILE).
struct FlagVariable {
    const char* name;
    const char* valuePrefix;
};

// The setting that gave GoogleTest's flag --gtest_NAME its `value`, as the user gave it:
// "--gtest_NAME=VALUE" on the command line, "--gtest_NAME=VALUE in the flag file F" for a
// line of a --gtest_flagfile, whichever of the two came last, else the first of `variables`
// that is set, as "VARIABLE=ITS VALUE". A setting whose value is not `value` is not the one
// GoogleTest took: then, and when nothing gave it, "--gtest_NAME=VALUE".
inline std::string flag_setting(const std::string& name, const std::string& value,
                                std::initializer_list<FlagVariable> variables) {
    const std::string flag = "--gtest_" + name + "=";
    const std::string fileFlag = "--gtest_flagfile=";
    std::string setting, given;
    bool found = false;
    const std::vector<std::string>& args = original_arguments();
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i].compare(0, flag.size(), flag) == 0) {
            given = args[i].substr(flag.size());
            setting = args[i];
            found = true;
        } else if (args[i].compare(0, fileFlag.size(), fileFlag) == 0) {
            const std::string file = args[i].substr(fileFlag.size());
            std::ifstream in(file);
            std::string line;
            while (std::getline(in, line)) {
                if (line.compare(0, flag.size(), flag) != 0) continue;
                given = line.substr(flag.size());
                setting = line + " in the flag file " + file;
                found = true;
            }
        }
    }
    for (const FlagVariable& variable : variables) {
        if (found) break;
        const char* text = std::getenv(variable.name);
        if (text == nullptr) continue;
        given = std::string(variable.valuePrefix) + text;
        setting = std::string(variable.name) + "=" + text;
        found = true;
    }
    return found && given == value ? setting : flag + value;
}

// The setting that named the report, as the user gave it (flag_setting): the flag, a flag
// file's line, or the environment variable GoogleTest took it from when no flag was given
// (GTEST_OUTPUT, else XML_OUTPUT_FILE, a path that GoogleTest reads as "xml:PATH").
inline std::string report_setting() {
    return flag_setting("output", VEXOTEST_GTEST_FLAG(output), {{"GTEST_OUTPUT", ""}, {"XML_OUTPUT_FILE", "xml:"}});
}

// The setting that gave the filter, as the user gave it (flag_setting): GoogleTest takes it
// from GTEST_FILTER, else from TESTBRIDGE_TEST_ONLY, when no flag gives it.
inline std::string filter_setting() {
    return flag_setting("filter", VEXOTEST_GTEST_FLAG(filter), {{"GTEST_FILTER", ""}, {"TESTBRIDGE_TEST_ONLY", ""}});
}

// Before any case runs: no earlier report stays at the path this run writes its report to,
// and a path the report cannot be written to stops the run (GoogleTest would find out only
// when the run is over, and abort). False, with the message written, when it stops.
inline bool prepare_report_file() {
    const std::string path = report_file_path();
    if (path.empty()) return true;
    const std::string reason = clear_report_file(path);
    if (reason.empty()) return true;
    std::fprintf(stderr, "error: cannot write the report file %s (%s): %s\n", path.c_str(),
                 report_setting().c_str(), reason.c_str());
    return false;
}

// Called in a rewrite of the report (rewrite_report_file) once the new text is written,
// before it takes the report's place; set only by the self-tests' programs, which stop a run
// there.
inline void (*before_report_rename)() = nullptr;

// Holds back, while it lives, the signals that stop a run (SIGTERM, SIGINT, SIGHUP,
// SIGQUIT): one sent meanwhile arrives when it ends.
class StopSignalsHeld {
public:
    StopSignalsHeld() {
        sigset_t stop;
        sigemptyset(&stop);
        for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaddset(&stop, sig);
        pthread_sigmask(SIG_BLOCK, &stop, &previous_);
    }
    ~StopSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

private:
    sigset_t previous_;
};

inline bool read_whole_file(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream read;
    read << in.rdbuf();
    text = read.str();
    return !in.bad();
}

inline bool write_whole_file(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes the report GoogleTest wrote at `path` again without the line feeds it added to
// `parts` (report_without_added_line_feeds). Through a link, the file the link finally names
// is rewritten and the link stays. The new text goes to a new file beside the report, with
// the report's permissions, which then takes the report's place by a rename: a run stopped
// at any moment leaves either the whole report GoogleTest wrote or the whole new one. A stop
// signal sent while the new file is written and renamed (StopSignalsHeld) arrives once the
// rename is done, so that no new file is left beside the report; only SIGKILL, which nothing
// holds back, can leave one. A report that is no regular file (a pipe, /dev/stdout), or one
// in a folder that takes no new file, stays as GoogleTest wrote it.
inline void rewrite_report_file(const std::string& path, const std::string& format,
                                const std::vector<vexotest::ReportedPart>& parts) {
    char* const resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return;
    const std::string report = resolved;
    std::free(resolved);
    struct stat st;
    std::string text;
    if (stat(report.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !read_whole_file(report, text)) return;
    const std::string mended = vexotest::report_without_added_line_feeds(text, format, parts);
    if (mended == text) return;
    const StopSignalsHeld held;
    std::string replacement = report + ".XXXXXX";
    const int fd = mkostemp(&replacement[0], O_CLOEXEC);
    if (fd < 0) return;
    bool written = write_whole_file(fd, mended) && fchmod(fd, st.st_mode & 07777) == 0;
    written = close(fd) == 0 && written;
    if (written && before_report_rename != nullptr) before_report_rename();
    if (!written || rename(replacement.c_str(), report.c_str()) != 0) unlink(replacement.c_str());
}

// The report file over the run, beside GoogleTest's writer of it, which comes after this
// listener in GoogleTest's list: the list hears of an iteration's start in its order and of
// its end in the reverse order, so the writer has written the report when this listener
// hears of the end.
// - Each iteration after the first (--gtest_repeat) clears the file the iteration before it
//   wrote, so that an iteration stopped before its end (a signal, a crash) leaves no report
//   that reads as its own; until the last iteration has written it, a fatal signal removes
//   the report too (also between two iterations).
// - At the end of each iteration, under a GoogleTest that ends the messages of failures and
//   skips with a line feed of its own, the report is written again without it
//   (rewrite_report_file), so that it reads as under every release.
class ReportFile : public testing::EmptyTestEventListener {
public:
    ReportFile(std::string path, std::string format) : path_(std::move(path)), format_(std::move(format)) {}
    void OnTestIterationStart(const testing::UnitTest&, int iteration) override {
        if (iteration > 0) clear_report_file(path_);
    }
    void OnTestIterationEnd(const testing::UnitTest& unit, int iteration) override {
        const int repeat = VEXOTEST_GTEST_FLAG(repeat);
        if (repeat > 0 && iteration == repeat - 1) vexotest::keep_report_file_at_fatal_signal();
        const std::vector<vexotest::ReportedPart> parts = vexotest::parts_with_added_line_feed(unit);
        if (!parts.empty()) rewrite_report_file(path_, format_, parts);
    }

private:
    std::string path_;
    std::string format_;
};

// Puts a ReportFile for the report at `path` (none: no report) in GoogleTest's list, before
// GoogleTest's writer of it.
inline void keep_report_file(const std::string& path) {
    if (path.empty()) return;
    vexotest::gtest_ends_parts_with_line_feed();  // found before any case runs
    testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
    testing::TestEventListener* const writer = listeners.default_xml_generator();
    if (writer != nullptr) listeners.Release(writer);
    listeners.Append(new ReportFile(path, report_format()));
    vexotest::remove_report_file_at_fatal_signal(path);
    if (writer != nullptr) listeners.Append(writer);
}

}  // namespace vexotest_main

int main(int argc, char** argv) {
    vexotest_main::original_arguments().assign(argv, argv + argc);
    if (argc > 0) {
        const std::string self = vexotest_main::collapse_slashes(argv[0]);
        vexotest_main::program_name() = self.substr(self.rfind('/') + 1);
    }
    testing::InitGoogleTest(&argc, argv);
    switch (vexotest_main::help_request(argc, argv)) {
    case vexotest_main::HelpRequest::Help: return 0;
    case vexotest_main::HelpRequest::UnknownFlag: return 1;
    case vexotest_main::HelpRequest::None: break;
    }
    if (!vexotest_main::check_premature_exit_file()) return 1;
    // Says on standard error when the loader gave this run other files than the build linked.
    vexotest::warn_about_loaded_libraries(vexotest::linked_libraries());
    if (!vexotest_main::prepare_report_file()) return 1;
    vexotest_main::keep_report_file(vexotest_main::report_file_path());
    if (std::getenv("VEXO_TEST_PLAIN_OUTPUT") == nullptr) {
        vexotest::reported_filter_setting() = vexotest_main::filter_setting();
        vexotest::install_concise_reporter();
    }
    vexotest::install_fatal_signal_notice();
    const int result = testing::UnitTest::GetInstance()->Run();
    if (result != 0) return result;
    // A shard that gets none of the cases the filter selects passes, as GoogleTest's own
    // runs do; a filter that selects nothing at all is an error.
    if (testing::UnitTest::GetInstance()->test_to_run_count() == 0 && !vexotest_main::filter_selects_a_case()) {
        std::fprintf(stderr, "error: %s selected no tests\n", vexotest_main::filter_setting().c_str());
        return 1;
    }
    return 0;
}
