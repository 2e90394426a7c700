// The concise console reporter that replaces GoogleTest's default result printer, its
// styling helpers, and the inline function that installs it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "framework/fatal_signal.hpp"
#include "framework/gtest_compat.hpp"

namespace vexotest {

constexpr std::size_t kMaxListedFailuresPerSuite = 5;
constexpr std::size_t kMaxFailureDetailLines = 14;
constexpr const char* kPassToken = "[  PASSED  ]";
constexpr const char* kFailToken = "[  FAILED  ]";
constexpr const char* kSkipToken = "[  SKIPPED ]";
constexpr const char* kNothingRanPhrase = "no cases ran";

// Whether colour escapes are written; decided once per process from --gtest_color and,
// when the flag is not an explicit yes/no word, from TERM and whether stdout is a terminal.
inline bool reporter_use_color() {
    static const bool enabled = [] {
        const std::string flag = VEXOTEST_GTEST_FLAG(color);
        if (flag == "yes" || flag == "true" || flag == "1") return true;
        if (flag == "no" || flag == "false" || flag == "0") return false;
        const char* term = std::getenv("TERM");
        return term != nullptr && isatty(fileno(stdout)) != 0 && std::string(term) != "dumb";
    }();
    return enabled;
}

inline std::string colored(const char* code, const std::string& text) {
    if (!reporter_use_color()) return text;
    return std::string("\033[") + code + "m" + text + "\033[0m";
}

inline std::string green(const std::string& s) { return colored("0;32", s); }
inline std::string red(const std::string& s) { return colored("0;31", s); }
inline std::string yellow(const std::string& s) { return colored("0;33", s); }
inline std::string dim(const std::string& s) { return colored("0;90", s); }

// Milliseconds as seconds with two decimals: 1234 -> "1.23s".
inline std::string seconds(testing::TimeInMillis ms) {
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%.2fs", static_cast<double>(ms) / 1000.0);
    return buf;
}

// "1 case", "0 tests", "2 suites".
inline std::string plural(std::size_t n, const std::string& noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

inline std::string first_line(const std::string& s) {
    const std::size_t nl = s.find('\n');
    return nl == std::string::npos ? s : s.substr(0, nl);
}

// The setting that gave the run its filter, as the header names it ("GTEST_FILTER=..."); set
// by the program's entry, which knows the command line as it was given. Empty:
// "--gtest_filter=" and the filter.
inline std::string& reported_filter_setting() {
    static std::string setting;
    return setting;
}

// Short console output: a header, a block per failed case as it ends, one line per suite
// and an end-of-run report; in a run of exactly one case only that case's result.
class ConciseReporter : public testing::EmptyTestEventListener {
public:
    ~ConciseReporter() override = default;

    void OnTestProgramStart(const testing::UnitTest& unitTest) override {
        singleTest_ = unitTest.test_to_run_count() == 1;
        if (singleTest_) return;
        const std::string filter = VEXOTEST_GTEST_FLAG(filter);
        const std::string setting = reported_filter_setting().empty() ? "--gtest_filter=" + filter
                                                                      : reported_filter_setting();
        const std::string suffix = filter == "*" ? std::string() : dim("  (" + setting + ")");
        std::printf("Running %s from %s%s\n",
                    plural(static_cast<std::size_t>(unitTest.test_to_run_count()), "test").c_str(),
                    plural(static_cast<std::size_t>(unitTest.test_suite_to_run_count()), "suite").c_str(),
                    suffix.c_str());
        std::fflush(stdout);
    }

    // A shuffled run names its seed, so that the order can be repeated.
    void OnTestIterationStart(const testing::UnitTest& unitTest, int /*iteration*/) override {
        if (!VEXOTEST_GTEST_FLAG(shuffle)) return;
        std::printf("%s\n", dim("Shuffled with --gtest_random_seed=" + std::to_string(unitTest.random_seed())).c_str());
        std::fflush(stdout);
    }

    void OnTestSuiteStart(const testing::TestSuite& /*suite*/) override {
        suitePassed_ = 0;
        suiteFailed_ = 0;
        suiteSkipped_ = 0;
    }

    void OnTestEnd(const testing::TestInfo& info) override {
        runningCase_.clear();
        runningFailures_.clear();
        const std::string full = std::string(info.test_suite_name()) + "." + info.name();
        const testing::TestResult& result = *info.result();
        if (result.Failed()) {
            ++suiteFailed_;
            ++totalFailed_;
            failuresBySuite_[info.test_suite_name()].push_back(info.name());
            print_failure(full, result);
        } else if (result.Skipped()) {
            ++suiteSkipped_;
            ++totalSkipped_;
            if (singleTest_) {
                std::printf("%s %s\n             %s\n", yellow(kSkipToken).c_str(), full.c_str(),
                            dim(skip_reason(result)).c_str());
            }
        } else {
            ++suitePassed_;
            ++totalPassed_;
            if (singleTest_) {
                std::printf("%s %s %s\n", green(kPassToken).c_str(), full.c_str(),
                            dim("(" + seconds(result.elapsed_time()) + ")").c_str());
            }
        }
        std::fflush(stdout);
    }

    void OnTestSuiteEnd(const testing::TestSuite& suite) override {
        if (singleTest_) return;
        std::string status;
        if (suiteFailed_ > 0) {
            status = red(kFailToken);
        } else if (suitePassed_ == 0 && suiteSkipped_ > 0) {
            status = yellow(kSkipToken);
        } else {
            status = green(kPassToken);
        }
        std::string counts = std::to_string(suitePassed_) + " OK";
        if (suiteFailed_ > 0) counts += ", " + std::to_string(suiteFailed_) + " FAILED";
        if (suiteSkipped_ > 0) counts += ", " + std::to_string(suiteSkipped_) + " SKIPPED";
        std::printf("%s %-58s %-30s %s\n", status.c_str(), suite.name(), counts.c_str(),
                    dim(seconds(suite.elapsed_time())).c_str());
        std::fflush(stdout);
    }

    void OnTestIterationEnd(const testing::UnitTest& unitTest, int /*iteration*/) override {
        if (!singleTest_) print_report(unitTest);
        if (singleTest_ && totalFailed_ == 0 && totalPassed_ == 0 && totalSkipped_ > 0) {
            std::printf("%s\n", final_verdict().c_str());
        }
        reset();
    }

    // The failure block of one case: badge line, then per failing part its location (when
    // it has a file) and its clipped text, then an empty line.
    void print_failure(const std::string& full, const testing::TestResult& result) {
        std::string block = failure_badge(full);
        for (int i = 0; i < result.total_part_count(); ++i) append_failure_part(block, result.GetTestPartResult(i));
        block += "\n";
        std::fputs(block.c_str(), stdout);
    }

    static std::string failure_badge(const std::string& full) { return "\n" + red(kFailToken) + " " + full + "\n"; }

    // A failing part's lines of the failure block; nothing for a part that did not fail.
    static void append_failure_part(std::string& block, const testing::TestPartResult& part) {
        if (part.type() != testing::TestPartResult::kNonFatalFailure &&
            part.type() != testing::TestPartResult::kFatalFailure) {
            return;
        }
        if (part.file_name() != nullptr) {
            block += "     " + dim(std::string(part.file_name()) + ":" + std::to_string(part.line_number())) + "\n";
        }
        append_clipped(block, part_text(part.summary()).c_str());
    }

    // The running case's failure block so far, kept for the notice of a fatal signal that
    // would end the case before it could be printed.
    // (GoogleTest holds its lock while it reports a part: nothing here may ask it anything.)
    void OnTestPartResult(const testing::TestPartResult& part) override {
        if (runningCase_.empty() || !part.failed()) return;
        if (runningFailures_.empty()) runningFailures_ = failure_badge(runningCase_);
        append_failure_part(runningFailures_, part);
        keep_failures_for_fatal_notice(runningFailures_ + "\n");
    }

    void OnTestStart(const testing::TestInfo& info) override {
        runningCase_ = std::string(info.test_suite_name()) + "." + info.name();
        runningFailures_.clear();
    }

    // Appends the non-empty lines of `message`, indented, at most kMaxFailureDetailLines of
    // them, and a note when text was left out. A message of more lines keeps its last one
    // after the note (the text a suite streams after a comparison's long report).
    static void append_clipped(std::string& out, const char* message) {
        if (message == nullptr) return;
        const std::string text(message);
        std::size_t lines = 0;
        std::size_t lastFrom = 0;
        for (std::size_t from = 0; from < text.size();) {
            const std::size_t nl = std::min(text.find('\n', from), text.size());
            if (nl > from) {
                ++lines;
                lastFrom = from;
            }
            from = nl + 1;
        }
        const bool keepLast = lines > kMaxFailureDetailLines;
        const std::size_t limit = keepLast ? kMaxFailureDetailLines - 1 : kMaxFailureDetailLines;
        std::size_t pos = 0;
        std::size_t printed = 0;
        while (pos < text.size() && printed < limit) {
            const std::size_t nl = text.find('\n', pos);
            const std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
            if (!line.empty()) {
                out += "     " + line + "\n";
                ++printed;
            }
            if (nl == std::string::npos) {
                pos = text.size();
                break;
            }
            pos = nl + 1;
        }
        if (printed == limit && pos < text.size()) out += "     " + dim("... (truncated)") + "\n";
        if (keepLast) out += "     " + text.substr(lastFrom, text.find('\n', lastFrom) - lastFrom) + "\n";
    }

    // The first non-empty skip message's first line, without the skip list's prefix.
    static std::string skip_reason(const testing::TestResult& result) {
        static const std::string prefix = "skip_list: ";
        for (int i = 0; i < result.total_part_count(); ++i) {
            const testing::TestPartResult& part = result.GetTestPartResult(i);
            if (part.type() != testing::TestPartResult::kSkip) continue;
            std::string reason = first_line(part_text(part.message()));
            if (reason.compare(0, prefix.size(), prefix) == 0) reason.erase(0, prefix.size());
            if (!reason.empty()) return reason;
        }
        return "(no reason given)";
    }

    // Rule, totals, failed cases by suite and verdict of one iteration.
    void print_report(const testing::UnitTest& unitTest) const {
        std::printf("\n%s\n", std::string(78, '-').c_str());
        std::string totals = std::to_string(totalPassed_) + " OK";
        if (totalSkipped_ > 0) totals += ", " + std::to_string(totalSkipped_) + " SKIPPED";
        totals += ", " + std::to_string(totalFailed_) + " FAILED";
        std::printf("  %s in %s: %s  %s\n",
                    plural(static_cast<std::size_t>(unitTest.test_to_run_count()), "test").c_str(),
                    plural(static_cast<std::size_t>(unitTest.test_suite_to_run_count()), "suite").c_str(),
                    colored(totalFailed_ > 0 ? "0;31" : "0;32", totals).c_str(),
                    dim(seconds(unitTest.elapsed_time())).c_str());
        print_failure_report();
        std::printf("\n%s\n", final_verdict().c_str());
        std::fflush(stdout);
    }

    void print_failure_report() const {
        if (failuresBySuite_.empty()) return;
        std::printf("\n  %s\n",
                    red("FAILED (" + plural(static_cast<std::size_t>(totalFailed_), "case") + " in " +
                        plural(failuresBySuite_.size(), "suite") + "):")
                        .c_str());
        for (const auto& entry : failuresBySuite_) {
            const std::string& suite = entry.first;
            const std::vector<std::string>& cases = entry.second;
            std::printf("    %5zu  %s\n", cases.size(), suite.c_str());
            for (std::size_t i = 0; i < cases.size() && i < kMaxListedFailuresPerSuite; ++i) {
                std::printf("           %s\n", dim(cases[i]).c_str());
            }
            if (cases.size() > kMaxListedFailuresPerSuite) {
                std::printf("           %s\n",
                            dim("+" + std::to_string(cases.size() - kMaxListedFailuresPerSuite) + " more").c_str());
            }
        }
    }

    std::string final_verdict() const {
        if (totalFailed_ > 0) return red(kFailToken);
        if (totalPassed_ != 0) return green(kPassToken);
        if (totalSkipped_ > 0) {
            return yellow(std::string(kSkipToken) + " " + kNothingRanPhrase + " (" +
                          plural(static_cast<std::size_t>(totalSkipped_), "case") + " skipped)");
        }
        return green(kPassToken);
    }

    void reset() {
        totalPassed_ = 0;
        totalFailed_ = 0;
        totalSkipped_ = 0;
        failuresBySuite_.clear();
    }

private:
    std::string runningCase_;
    std::string runningFailures_;
    bool singleTest_ = false;
    int suitePassed_ = 0;
    int suiteFailed_ = 0;
    int suiteSkipped_ = 0;
    int totalPassed_ = 0;
    int totalFailed_ = 0;
    int totalSkipped_ = 0;
    std::map<std::string, std::vector<std::string>> failuresBySuite_;
};

// Replaces GoogleTest's default result printer by a ConciseReporter.
inline void install_concise_reporter() {
    gtest_ends_parts_with_line_feed();  // found before any case runs
    testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
    delete listeners.Release(listeners.default_result_printer());
    listeners.Append(new ConciseReporter);
}

}  // namespace vexotest
