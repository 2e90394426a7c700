// Names the case that was running when a fatal signal (a crash inside a library call, an
// abort, or a SIGTERM or SIGINT that stops a hanging run) ends the process: one line on
// standard error, written from the signal handler with async-signal-safe calls only, before
// the signal takes its previous course, so the process still ends with that signal.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <cstring>
#include <string>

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

inline void on_fatal_signal(int sig, siginfo_t* info, void* /*context*/) {
    const std::size_t length = static_cast<std::size_t>(caseLength);
    write_text("\nfatal ");
    write_text(signal_name(sig));
    if (length > 0) {
        write_text(" while running ");
        write_text(caseName, length);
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
        caseLength = static_cast<std::sig_atomic_t>(length);
    }
    void OnTestEnd(const testing::TestInfo& /*info*/) override { caseLength = 0; }
};

}  // namespace fatal_signal_detail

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
