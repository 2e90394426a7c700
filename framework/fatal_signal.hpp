// Names the case that was running when a fatal signal (a crash inside a library call, an
// abort, or a SIGTERM or SIGINT that stops a hanging run) ends the process: one line on
// standard error, written from the signal handler with async-signal-safe calls only, before
// the signal takes its previous course, so the process still ends with that signal. The
// line also names the library call that was running, where one was: the case's own call
// (its first call through the case's handle, until the handle's stream is waited for) or
// a further call (from the step's start to its end, the wait for the stream included).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <string>

#include "framework/entry_points.hpp"

#include <signal.h>
#include <unistd.h>

namespace vexotest {

namespace fatal_signal_detail {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTERM, SIGINT};
constexpr std::size_t kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
constexpr std::size_t kNameCapacity = 4096;

// The running case's full name; `caseLength` is 0 between cases and is set only after the
// name is in place, so the handler never reads a half-written name.
inline char caseName[kNameCapacity];
inline volatile std::sig_atomic_t caseLength = 0;
inline struct sigaction previous[kSignalCount];

// The call that was running, as the line names it after the case: none, the case's own
// call (ownCall, written when the case starts), or a further call (its name in
// furtherCall, and the suite's line that makes it, written before the kind is set, so the
// handler never reads a half-written name). ownCallMade is set at the case's first call:
// a later call outside a further call is not named.
enum RunningCall : int { kNoCall = 0, kOwnCall = 1, kFurtherCall = 2 };
constexpr std::size_t kCallCapacity = 1024;
inline char ownCall[kCallCapacity];
inline std::size_t ownCallLength = 0;
inline char furtherCall[kCallCapacity];
inline std::size_t furtherCallLength = 0;
inline const char* furtherCallFile = "";
inline int furtherCallLine = 0;
inline volatile std::sig_atomic_t runningCall = kNoCall;
inline bool ownCallMade = false;

// text, cut to the capacity, into buffer.
inline std::size_t copy_text(char* buffer, const std::string& text) {
    const std::size_t length = text.size() < kCallCapacity ? text.size() : kCallCapacity;
    std::memcpy(buffer, text.data(), length);
    return length;
}

// A signal sent to stop the run, not raised by a fault of the running code.
inline bool is_stop_signal(int sig) { return sig == SIGTERM || sig == SIGINT; }

inline const char* signal_name(int sig) {
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    default: return "signal";
    }
}

inline void write_text(const char* text, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(STDERR_FILENO, text, length);
        if (n <= 0) return;
        text += n;
        length -= static_cast<std::size_t>(n);
    }
}

inline void write_text(const char* text) { write_text(text, std::strlen(text)); }

// A line number, in decimal.
inline void write_number(int value) {
    char digits[16];
    std::size_t at = sizeof(digits);
    unsigned v = value < 0 ? 0u : static_cast<unsigned>(value);
    do {
        digits[--at] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0 && at > 0);
    write_text(digits + at, sizeof(digits) - at);
}

inline void on_fatal_signal(int sig, siginfo_t* info, void* /*context*/) {
    const std::size_t length = static_cast<std::size_t>(caseLength);
    write_text("\nfatal ");
    write_text(signal_name(sig));
    if (length > 0) {
        write_text(" while running ");
        write_text(caseName, length);
        const std::sig_atomic_t call = runningCall;
        if (call == kOwnCall) write_text(ownCall, ownCallLength);
        if (call == kFurtherCall) {
            write_text(", in further call \"");
            write_text(furtherCall, furtherCallLength);
            write_text("\" (");
            write_text(furtherCallFile);
            write_text(":");
            write_number(furtherCallLine);
            write_text(")");
        }
    } else {
        write_text(" outside any case");
    }
    write_text("\n");
    // Back to what was there before (the default action, or a sanitizer's handler). A fault
    // recurs when the handler returns; a signal that was sent is sent again. A stop signal
    // gets its default action, which ends the process with it.
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        if (kSignals[i] != sig) continue;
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

// Keeps the running case's name where the handler finds it.
class FatalSignalNotice : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo& info) override {
        caseLength = 0;
        const std::string full = std::string(info.test_suite_name()) + "." + info.name();
        const std::size_t length = full.size() < kNameCapacity ? full.size() : kNameCapacity;
        std::memcpy(caseName, full.data(), length);
        runningCall = kNoCall;
        ownCallMade = false;
        const std::string entryPoint = running_entry_point();
        ownCallLength = copy_text(
                ownCall, entryPoint == "the library" ? ", in its own call" : ", in its own call " + entryPoint);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        caseLength = static_cast<std::sig_atomic_t>(length);
    }
    void OnTestEnd(const testing::TestInfo& /*info*/) override {
        caseLength = 0;
        runningCall = kNoCall;
    }
};

}  // namespace fatal_signal_detail

// The case's handle is handed to a library call: the case's first call is its own call,
// named until end_own_call(). Later calls, and calls inside a further call, change nothing.
inline void note_call_through_handle() {
    using namespace fatal_signal_detail;
    if (ownCallMade || runningCall != kNoCall) return;
    ownCallMade = true;
    runningCall = kOwnCall;
}

// The handle's stream is waited for: the case's own call has ended.
inline void end_own_call() {
    using namespace fatal_signal_detail;
    if (runningCall == kOwnCall) runningCall = kNoCall;
}

// Names a further call, from its construction to its end, as the call that was running:
// `, in further call "NAME" (FILE:LINE)`. The case's own call has ended by then.
class FurtherCallNotice {
public:
    FurtherCallNotice(const std::string& name, const char* file, int line) {
        using namespace fatal_signal_detail;
        ownCallMade = true;
        runningCall = kNoCall;
        furtherCallLength = copy_text(furtherCall, name);
        furtherCallFile = file;
        furtherCallLine = line;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        runningCall = kFurtherCall;
    }
    ~FurtherCallNotice() { fatal_signal_detail::runningCall = fatal_signal_detail::kNoCall; }
    FurtherCallNotice(const FurtherCallNotice&) = delete;
    FurtherCallNotice& operator=(const FurtherCallNotice&) = delete;
};

// Installs the handler for the fatal signals and the listener that tells it the running case.
// A stop signal the process was started with ignored (a background job of a shell without
// job control ignores SIGINT) stays ignored.
inline void install_fatal_signal_notice() {
    using namespace fatal_signal_detail;
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        if (is_stop_signal(kSignals[i])) {
            struct sigaction current {};
            ::sigaction(kSignals[i], nullptr, &current);
            if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;
        }
        struct sigaction action {};
        action.sa_sigaction = on_fatal_signal;
        action.sa_flags = SA_SIGINFO;
        // One notice at a time: a stop signal waits while the handler writes.
        sigemptyset(&action.sa_mask);
        sigaddset(&action.sa_mask, SIGTERM);
        sigaddset(&action.sa_mask, SIGINT);
        ::sigaction(kSignals[i], &action, &previous[i]);
    }
    testing::UnitTest::GetInstance()->listeners().Append(new FatalSignalNotice);
}

}  // namespace vexotest
