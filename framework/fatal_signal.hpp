// Names the case that was running when a fatal signal (a crash inside a library call, an
// abort, or one of the stop signals that end a hanging run) ends the process: one line on
// standard error, written from the signal handler with async-signal-safe calls only, before
// the signal takes its previous course, so the process still ends with that signal. The
// line also names the library call that was running, where one was: the case's own call
// (its first call through the case's handle, until the handle's stream is waited for or the
// case's body ends), a further call (from the step's start to its end, the wait for the
// stream included, and which of its expected output's library runs it was in), or a call
// the suite makes itself (the handle's creation and destruction, a wait for the stream
// outside both).
//
// Before the line, on standard output, come the failures the case recorded before the
// signal, as the concise report would have printed them at the case's end (the reporter
// keeps them here as they are recorded). A run the signal ends before its last iteration
// has written its report leaves no report file that reads as a pass: the handler removes
// the one this run writes (remove_unfinished_report).
//
// One notice per process: the first fatal signal writes it, in one write; a fault of another
// thread meanwhile waits until it is written, and a stop signal during or after a fault's
// notice is dropped, so the process ends with the fault's own signal.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <string>

#include "framework/entry_points.hpp"
#include "framework/report_file.hpp"
#include "framework/stop_signals.hpp"

#include <signal.h>
#include <time.h>
#include <unistd.h>

namespace vexotest {

namespace fatal_signal_detail {

// The signals the handler takes: the faults, then the stop signals.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kFaultSignalCount = sizeof(kFaultSignals) / sizeof(kFaultSignals[0]);
constexpr std::size_t kSignalCount = kFaultSignalCount + kStopSignalCount;
constexpr int handled_signal(std::size_t i) {
    return i < kFaultSignalCount ? kFaultSignals[i] : kStopSignals[i - kFaultSignalCount];
}
constexpr std::size_t kNameCapacity = 4096;

// The running case's full name; `caseLength` is 0 between cases and is set only after the
// name is in place, so the handler never reads a half-written name.
inline char caseName[kNameCapacity];
inline volatile std::sig_atomic_t caseLength = 0;
inline struct sigaction previous[kSignalCount];

// The call that was running, as the line names it after the case: none, the case's own
// call (ownCall, written when the case starts), a further call (its name in furtherCall,
// the suite's line that makes it, and the run of its expected output in furtherRun, each
// written before the kind or the length is set, so the handler never reads a half-written
// text), or a call the suite makes itself (suiteCall). ownCallMade is set at the case's
// first call: a later call outside a further call is not named.
enum RunningCall : int { kNoCall = 0, kOwnCall = 1, kFurtherCall = 2, kSuiteCall = 3 };
constexpr std::size_t kCallCapacity = 1024;
inline char ownCall[kCallCapacity];
inline std::size_t ownCallLength = 0;
inline char furtherCall[kCallCapacity];
inline std::size_t furtherCallLength = 0;
inline const char* furtherCallFile = "";
inline int furtherCallLine = 0;
inline char furtherRun[kCallCapacity];
inline volatile std::sig_atomic_t furtherRunLength = 0;
inline const char* suiteCall = "";
inline volatile std::sig_atomic_t runningCall = kNoCall;
inline bool ownCallMade = false;

// The running case's failures so far, as the concise report prints them at the case's end
// (empty without the concise report); the length is 0 while the text changes.
constexpr std::size_t kFailureCapacity = 64 * 1024;
inline char failures[kFailureCapacity];
inline volatile std::sig_atomic_t failuresLength = 0;

// The signal whose notice is being written, 0 before the first; noticeWritten once it is.
inline std::atomic<int> noticeSignal{0};
inline std::atomic<int> noticeWritten{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs a lock-free flag");

// The line, built here before it is written.
constexpr std::size_t kLineCapacity = kNameCapacity + 3 * kCallCapacity + 256;
inline char line[kLineCapacity];

// text, cut to the capacity, into buffer.
inline std::size_t copy_text(char* buffer, const std::string& text) {
    const std::size_t length = text.size() < kCallCapacity ? text.size() : kCallCapacity;
    std::memcpy(buffer, text.data(), length);
    return length;
}

inline const char* signal_name(int sig) {
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    default: return "signal";
    }
}

// Writes all of [text, text + length) to fd, in one write where the descriptor takes it.
inline void write_all(int fd, const char* text, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, text, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        length -= static_cast<std::size_t>(n);
    }
}

// The line under construction in `line`.
class LineBuilder {
public:
    void add(const char* text, std::size_t length) {
        const std::size_t room = kLineCapacity - used_;
        if (length > room) length = room;
        std::memcpy(line + used_, text, length);
        used_ += length;
    }
    void add(const char* text) { add(text, std::strlen(text)); }
    // A line number, in decimal.
    void add_number(int value) {
        char digits[16];
        std::size_t at = sizeof(digits);
        unsigned v = value < 0 ? 0u : static_cast<unsigned>(value);
        do {
            digits[--at] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0 && at > 0);
        add(digits + at, sizeof(digits) - at);
    }
    std::size_t size() const { return used_; }

private:
    std::size_t used_ = 0;
};

// The notice's line for `sig`, in `line`; its length.
inline std::size_t build_line(int sig) {
    LineBuilder b;
    const std::size_t length = static_cast<std::size_t>(caseLength);
    b.add("\nfatal ");
    b.add(signal_name(sig));
    if (length > 0) {
        b.add(" while running ");
        b.add(caseName, length);
        const std::sig_atomic_t call = runningCall;
        if (call == kOwnCall) b.add(ownCall, ownCallLength);
        if (call == kFurtherCall) {
            b.add(", in further call \"");
            b.add(furtherCall, furtherCallLength);
            b.add("\" (");
            b.add(furtherCallFile);
            b.add(":");
            b.add_number(furtherCallLine);
            b.add(")");
            const std::size_t run = static_cast<std::size_t>(furtherRunLength);
            if (run > 0) {
                b.add(", in ");
                b.add(furtherRun, run);
            }
        }
        if (call == kSuiteCall) {
            b.add(", in the suite's call ");
            b.add(suiteCall);
        }
    } else {
        b.add(" outside any case");
    }
    b.add("\n");
    return b.size();
}

// The signal takes the course it had before the notice was installed (the default action,
// or a sanitizer's handler): a fault recurs when the handler returns; a signal that was sent
// is sent again. A stop signal gets its default action, which ends the process with it.
inline void take_previous_course(int sig, const siginfo_t* info) {
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        if (handled_signal(i) != sig) continue;
        struct sigaction restore = previous[i];
        if (is_stop_signal(sig)) {
            restore = {};
            restore.sa_handler = SIG_DFL;
            sigemptyset(&restore.sa_mask);
        } else if (!(restore.sa_flags & SA_SIGINFO) && restore.sa_handler == SIG_IGN) {
            restore.sa_handler = SIG_DFL;
        }
        ::sigaction(sig, &restore, nullptr);
    }
    // A SIGINT typed at the terminal comes from the kernel (si_code above 0), as a fault does.
    if (info == nullptr || info->si_code <= 0 || is_stop_signal(sig)) ::raise(sig);
}

inline void on_fatal_signal(int sig, siginfo_t* info, void* /*context*/) {
    int none = 0;
    if (!noticeSignal.compare_exchange_strong(none, sig)) {
        // The process has its notice, written or being written: a stop signal has nothing to
        // add (one held while a fault's notice was written arrives here, and the fault still
        // ends the process). Another fault (of another thread, or a sanitizer's abort after
        // its report) waits for the notice to be written, then takes its course unnamed.
        if (is_stop_signal(sig)) return;
        while (noticeWritten.load() == 0) {
            struct timespec wait {0, 1000000};
            ::nanosleep(&wait, nullptr);
        }
        take_previous_course(sig, info);
        return;
    }
    remove_unfinished_report();
    const std::size_t failed = static_cast<std::size_t>(failuresLength);
    if (caseLength > 0 && failed > 0) write_all(STDOUT_FILENO, failures, failed);
    write_all(STDERR_FILENO, line, build_line(sig));
    noticeWritten.store(1);
    take_previous_course(sig, info);
}

inline void end_own_call() {
    if (runningCall == kOwnCall) runningCall = kNoCall;
}

// Keeps the running case's name where the handler finds it, and ends the case's own call at
// a fatal failure, which ends the case's body.
class FatalSignalNotice : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo& info) override {
        caseLength = 0;
        failuresLength = 0;
        const std::string full = std::string(info.test_suite_name()) + "." + info.name();
        const std::size_t length = full.size() < kNameCapacity ? full.size() : kNameCapacity;
        std::memcpy(caseName, full.data(), length);
        runningCall = kNoCall;
        furtherRunLength = 0;
        ownCallMade = false;
        const std::string entryPoint = running_entry_point();
        ownCallLength = copy_text(
                ownCall, entryPoint == "the library" ? ", in its own call" : ", in its own call " + entryPoint);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        caseLength = static_cast<std::sig_atomic_t>(length);
    }
    void OnTestPartResult(const testing::TestPartResult& part) override {
        if (part.fatally_failed()) end_own_call();
    }
    void OnTestEnd(const testing::TestInfo& /*info*/) override {
        caseLength = 0;
        failuresLength = 0;
        runningCall = kNoCall;
    }
};

}  // namespace fatal_signal_detail

// The running case's failures so far, in the form the console report gives them at the
// case's end, for a fatal signal's notice to print before its line (cut to what the
// notice keeps, at a line's end).
inline void keep_failures_for_fatal_notice(const std::string& text) {
    using namespace fatal_signal_detail;
    failuresLength = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::size_t length = text.size();
    if (length > kFailureCapacity) {
        length = text.rfind('\n', kFailureCapacity - 2) + 1;
        std::memcpy(failures, text.data(), length);
        failures[length++] = '\n';
    } else {
        std::memcpy(failures, text.data(), length);
    }
    std::atomic_signal_fence(std::memory_order_seq_cst);
    failuresLength = static_cast<std::sig_atomic_t>(length);
}

// The case's handle is handed to a library call: the case's first call is its own call,
// named until end_own_call(). Later calls, and calls inside a further call, change nothing.
inline void note_call_through_handle() {
    using namespace fatal_signal_detail;
    if (ownCallMade || runningCall != kNoCall) return;
    ownCallMade = true;
    runningCall = kOwnCall;
}

// The handle's stream is waited for, or the case's body ends: the case's own call has ended.
inline void end_own_call() { fatal_signal_detail::end_own_call(); }

// Names a further call, from its construction to its end, as the call that was running:
// `, in further call "NAME" (FILE:LINE)`. The case's own call has ended by then.
class FurtherCallNotice {
public:
    FurtherCallNotice(const std::string& name, const char* file, int line) {
        using namespace fatal_signal_detail;
        ownCallMade = true;
        runningCall = kNoCall;
        furtherRunLength = 0;
        furtherCallLength = copy_text(furtherCall, name);
        furtherCallFile = file;
        furtherCallLine = line;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        runningCall = kFurtherCall;
    }
    ~FurtherCallNotice() {
        fatal_signal_detail::runningCall = fatal_signal_detail::kNoCall;
        fatal_signal_detail::furtherRunLength = 0;
    }
    FurtherCallNotice(const FurtherCallNotice&) = delete;
    FurtherCallNotice& operator=(const FurtherCallNotice&) = delete;
};

// Names, while it lives, the library run of the running further call's expected output
// that is being made: `, in RUN` after the further call.
class ExpectedRunNotice {
public:
    explicit ExpectedRunNotice(const std::string& run) {
        using namespace fatal_signal_detail;
        furtherRunLength = 0;
        const std::size_t length = copy_text(furtherRun, run);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        furtherRunLength = static_cast<std::sig_atomic_t>(length);
    }
    ~ExpectedRunNotice() { fatal_signal_detail::furtherRunLength = 0; }
    ExpectedRunNotice(const ExpectedRunNotice&) = delete;
    ExpectedRunNotice& operator=(const ExpectedRunNotice&) = delete;
};

// Names, while it lives, a library call the suite makes itself (`call`, a literal), as
// `, in the suite's call CALL`; what was named before comes back at its end. Made with
// kUnlessACallRuns, it names nothing while the case's own call or a further call runs (a
// wait for the stream that finishes their work).
class SuiteCallNotice {
public:
    enum When { kAlways, kUnlessACallRuns };
    explicit SuiteCallNotice(const char* call, When when = kAlways)
        : previousCall_(fatal_signal_detail::runningCall), previousName_(fatal_signal_detail::suiteCall) {
        using namespace fatal_signal_detail;
        active_ = when == kAlways || previousCall_ == kNoCall || previousCall_ == kSuiteCall;
        if (!active_) return;
        runningCall = kNoCall;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        suiteCall = call;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        runningCall = kSuiteCall;
    }
    ~SuiteCallNotice() {
        using namespace fatal_signal_detail;
        if (!active_) return;
        runningCall = kNoCall;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        suiteCall = previousName_;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        runningCall = previousCall_;
    }
    SuiteCallNotice(const SuiteCallNotice&) = delete;
    SuiteCallNotice& operator=(const SuiteCallNotice&) = delete;

private:
    std::sig_atomic_t previousCall_;
    const char* previousName_;
    bool active_ = true;
};

// Installs the handler for the fatal signals and the listener that tells it the running case.
// A stop signal the process was started with ignored (a background job of a shell without
// job control ignores SIGINT, nohup SIGHUP) stays ignored.
inline void install_fatal_signal_notice() {
    using namespace fatal_signal_detail;
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        const int sig = handled_signal(i);
        if (is_stop_signal(sig)) {
            struct sigaction current {};
            ::sigaction(sig, nullptr, &current);
            if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;
        }
        struct sigaction action {};
        action.sa_sigaction = on_fatal_signal;
        action.sa_flags = SA_SIGINFO;
        // One notice at a time: a stop signal waits while the handler writes.
        action.sa_mask = stop_signal_set();
        ::sigaction(sig, &action, &previous[i]);
    }
    testing::UnitTest::GetInstance()->listeners().Append(new FatalSignalNotice);
}

}  // namespace vexotest
