// Names the case that was running when a fatal signal (a crash inside a library call, an
// abort, or a signal that stops the run, kEndingSignals) ends the process: one line on
// standard error, written from the signal handler with async-signal-safe calls only, before
// the signal takes its previous course, so the process still ends with that signal. The
// line also names the library call that was running, where one was: the case's own call
// (its first call through the case's handle, until the handle's stream is waited for or the
// case's body ends), a further call (from the step's start to its end, the wait for the
// stream included, and which of its expected output's library runs it was in), or a call
// the suite makes itself (the handle's creation and destruction, an allocation, release or
// copy of Tavu memory, a wait for the stream outside the other calls); a call made inside
// another is named after it, a copy of a further call's input after that call (CallNotice).
//
// Before the line, on standard output, come the failures the case recorded before the
// signal, as the concise report would have printed them at the case's end (the reporter
// keeps them here as they are recorded). A run the signal ends before its last iteration
// has written its report leaves no report file that reads as a pass, and nothing beside it:
// the handler removes the one this run writes (remove_unfinished_report).
//
// One notice per process: the first fatal signal writes it, in one write; a fault of another
// thread meanwhile waits until it is written, and a stop signal during or after a fault's
// notice is dropped, so the process ends with the fault's own signal.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "framework/entry_points.hpp"
#include "framework/report_file.hpp"
#include "framework/stop_signals.hpp"

#include <signal.h>
#include <time.h>
#include <unistd.h>

namespace vexotest {

namespace fatal_signal_detail {

constexpr std::size_t kNameCapacity = 4096;

// The running case's full name; `caseLength` is 0 between cases and is set only after the
// name is in place, so the handler never reads a half-written name.
inline char caseName[kNameCapacity];
inline volatile std::sig_atomic_t caseLength = 0;
// Each ending signal's disposition before the handler took it (kEndingSignals' order).
inline struct sigaction previous[kEndingSignalCount];

// The calls that were running, as the line names them after the case: a stack of texts,
// the outermost call's first (`, in further call "NAME" (FILE:LINE)`, then `, in the run
// of its expected output ...` or `, in the suite's call tavuMemcpy` inside it), each pushed
// and popped by a CallNotice (the case's own call, which is no scope's, by
// note_call_through_handle and end_own_call). The texts lie end to end in `calls` (the
// room the line keeps for them; a text is cut to the room left), text i ending at
// callEnd[i]; a text is in place before callDepth counts it, so the handler never reads a
// half-written one. Calls nested deeper than kCallDepth are counted, not named.
constexpr std::size_t kCallCapacity = 1024;
constexpr int kCallDepth = 8;
inline char calls[3 * kCallCapacity];
inline std::size_t callEnd[kCallDepth];
inline std::atomic<int> callDepth{0};
// The case's own call: the level of its text while it runs (-1 otherwise); ownCallMade
// once the case has made it or a further call, after which no call is its own call.
inline int ownCallLevel = -1;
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

// Pushes the text made of `parts` as the innermost running call's; returns its level.
inline int push_call(std::initializer_list<std::string_view> parts) {
    const int level = callDepth.load(std::memory_order_relaxed);
    if (level < kCallDepth) {
        std::size_t end = level == 0 ? 0 : callEnd[level - 1];
        for (const std::string_view part : parts) {
            const std::size_t length = std::min(part.size(), sizeof(calls) - end);
            std::memcpy(calls + end, part.data(), length);
            end += length;
        }
        callEnd[level] = end;
    }
    callDepth.store(level + 1, std::memory_order_release);
    return level;
}

// The running call at `level` has ended, and so has every call inside it.
inline void pop_call(int level) {
    if (callDepth.load(std::memory_order_relaxed) > level) callDepth.store(level, std::memory_order_release);
}

// Writes all of [text, text + length) to fd, in one write where the descriptor takes it.
inline void write_all(int fd, const char* text, std::size_t length) {
    report_file_detail::write_whole(fd, text, length);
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
    std::size_t size() const { return used_; }

private:
    std::size_t used_ = 0;
};

// The notice's line for `sig`, in `line`; its length.
inline std::size_t build_line(int sig) {
    LineBuilder b;
    const std::size_t length = static_cast<std::size_t>(caseLength);
    b.add("\nfatal ");
    const EndingSignal* row = ending_signal(sig);
    b.add(row != nullptr ? row->name : "signal");
    if (length > 0) {
        b.add(" while running ");
        b.add(caseName, length);
        const int depth = std::min(callDepth.load(std::memory_order_acquire), kCallDepth);
        if (depth > 0) b.add(calls, callEnd[depth - 1]);
    } else {
        b.add(" outside any case");
    }
    b.add("\n");
    return b.size();
}

// The signal takes the course it had before the notice was installed: a fault recurs when
// the handler returns (the default action, or a sanitizer's handler); a fault that was sent
// is sent again. A stop signal, which the handler takes only from its default, gets it back
// and is sent again, which ends the process with it.
inline void take_previous_course(int sig, const siginfo_t* info) {
    for (std::size_t i = 0; i < kEndingSignalCount; ++i) {
        if (kEndingSignals[i].number != sig) continue;
        struct sigaction restore = previous[i];
        if (kEndingSignals[i].kind == SignalKind::Stop) {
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

}  // namespace fatal_signal_detail

// The case's own call (note_call_through_handle, below) has ended: its handle's stream was
// waited for, its body ended, its handle was destroyed, or a further call starts.
inline void end_own_call() {
    using namespace fatal_signal_detail;
    if (ownCallLevel < 0) return;
    pop_call(ownCallLevel);
    ownCallLevel = -1;
}

namespace fatal_signal_detail {

// Keeps the running case's name where the handler finds it, and ends the case's own call at
// a fatal failure, which ends the case's body, and at the case's end.
class FatalSignalNotice : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo& info) override {
        caseLength = 0;
        failuresLength = 0;
        const std::string full = std::string(info.test_suite_name()) + "." + info.name();
        const std::size_t length = full.size() < kNameCapacity ? full.size() : kNameCapacity;
        std::memcpy(caseName, full.data(), length);
        end_own_call();
        ownCallMade = false;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        caseLength = static_cast<std::sig_atomic_t>(length);
    }
    void OnTestPartResult(const testing::TestPartResult& part) override {
        if (part.fatally_failed()) end_own_call();
    }
    void OnTestEnd(const testing::TestInfo& /*info*/) override {
        caseLength = 0;
        failuresLength = 0;
        end_own_call();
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

// The texts of the calls running now, as a fatal signal's line names them after the case
// (`, in further call "NAME" (FILE:LINE), in the suite's call tavuMemcpy`); empty while no
// call runs. An error of the suite's own call names them so.
inline std::string running_calls_text() {
    using namespace fatal_signal_detail;
    const int depth = std::min(callDepth.load(std::memory_order_relaxed), kCallDepth);
    return depth > 0 ? std::string(calls, callEnd[depth - 1]) : std::string();
}

// The case's own call: its first call through the case's handle, made while no other call
// runs, is named `, in its own call ENTRY` until it ends: the handle's stream is waited for
// (VexoHandle::sync), a fatal failure ends the case's body or the case ends (the listener
// above), the handle is destroyed, or a further call starts. After a further call, no call
// is the case's own call.
inline void note_call_through_handle() {
    using namespace fatal_signal_detail;
    if (ownCallMade || callDepth.load(std::memory_order_relaxed) != 0) return;
    ownCallMade = true;
    const std::string entryPoint = running_entry_point();
    ownCallLevel = entryPoint == "the library" ? push_call({", in its own call"})
                                               : push_call({", in its own call ", entryPoint});
}

// Names, while it lives, a call that runs: its text follows those of the calls it runs in.
// The kinds of call the line names are made here.
class CallNotice {
public:
    // A further call, from the step's start to its end: `, in further call "NAME"
    // (FILE:LINE)`. The case's own call has ended by then.
    static CallNotice further_call(const std::string& name, const char* file, int line) {
        end_own_call();
        fatal_signal_detail::ownCallMade = true;
        const std::string at = std::to_string(line);
        return CallNotice(fatal_signal_detail::push_call({", in further call \"", name, "\" (", file, ":", at, ")"}));
    }
    // A library run that the running further call's expected output is made of: `, in RUN`.
    static CallNotice expected_run(const std::string& run) {
        return CallNotice(fatal_signal_detail::push_call({", in ", run}));
    }
    // What the suite does for a further call outside its step (the copies of the call's own
    // input to the device and back): `, for further call "NAME" (FILE:LINE)`.
    static CallNotice for_further_call(const std::string& name, const char* file, int line) {
        const std::string at = std::to_string(line);
        return CallNotice(fatal_signal_detail::push_call({", for further call \"", name, "\" (", file, ":", at, ")"}));
    }
    // A library or runtime call the suite makes itself (`call`, its name): `, in the
    // suite's call CALL`.
    static CallNotice suite_call(const char* call) {
        return CallNotice(fatal_signal_detail::push_call({", in the suite's call ", call}));
    }
    // A wait for the handle's stream, the suite's call `call` only while no other call runs:
    // inside a call, the wait finishes that call's queued work, and the call is named.
    static CallNotice wait_for_stream(const char* call) {
        if (fatal_signal_detail::callDepth.load(std::memory_order_relaxed) != 0) return CallNotice(-1);
        return suite_call(call);
    }
    ~CallNotice() {
        if (level_ >= 0) fatal_signal_detail::pop_call(level_);
    }
    CallNotice(const CallNotice&) = delete;
    CallNotice& operator=(const CallNotice&) = delete;

private:
    explicit CallNotice(int level) : level_(level) {}
    int level_;
};

// Installs the handler for the signals that end a run (kEndingSignals), as the program's
// first step once it knows its report file, so that a signal at any moment after it
// removes that report and ends the run with its own status. A stop signal the process was
// started with ignored (a background job of a shell without job control ignores SIGINT,
// nohup SIGHUP) or handled (a profiler's SIGPROF) stays so.
inline void install_fatal_signal_handler() {
    using namespace fatal_signal_detail;
    for (std::size_t i = 0; i < kEndingSignalCount; ++i) {
        const int sig = kEndingSignals[i].number;
        if (kEndingSignals[i].kind == SignalKind::Stop) {
            struct sigaction current {};
            ::sigaction(sig, nullptr, &current);
            if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL) continue;
        }
        struct sigaction action {};
        action.sa_sigaction = on_fatal_signal;
        action.sa_flags = SA_SIGINFO;
        // One notice at a time: a stop signal waits while the handler writes.
        action.sa_mask = stop_signal_set();
        ::sigaction(sig, &action, &previous[i]);
    }
}

// Puts in place the listener that tells the handler the running case.
inline void install_fatal_signal_notice() {
    testing::UnitTest::GetInstance()->listeners().Append(new fatal_signal_detail::FatalSignalNotice);
}

}  // namespace vexotest
