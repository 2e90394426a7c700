// The signals that end a run, as the crash notice handles them: one table, which the
// notice's handler reads for each signal's name and kind, which it masks while it writes,
// and which a rewrite of the report file holds back.
// - A fault of the running code (a crash inside a library call, an abort): the signal takes
//   the course it had before (the default action, or a sanitizer's handler).
// - A stop: every other signal whose default action ends a process, sent from outside (CI or
//   `timeout` stopping a hanging run, Ctrl-C, a closed terminal, Ctrl-\, a timer, a user
//   signal, a CPU or file size limit, a closed pipe): the run ends with it, as by default.
//   One the run finds ignored or handled by someone else (nohup's SIGHUP, a profiler's
//   SIGPROF) stays theirs.
// SIGKILL and SIGSTOP cannot be caught, and the real-time signals are left as they are.
#pragma once

#include <csignal>
#include <cstddef>

#include <signal.h>

namespace vexotest {

enum class SignalKind { Fault, Stop };

struct EndingSignal {
    int number;
    const char* name;
    SignalKind kind;
};

constexpr EndingSignal kEndingSignals[] = {
    {SIGSEGV, "SIGSEGV", SignalKind::Fault},  {SIGBUS, "SIGBUS", SignalKind::Fault},
    {SIGFPE, "SIGFPE", SignalKind::Fault},    {SIGILL, "SIGILL", SignalKind::Fault},
    {SIGABRT, "SIGABRT", SignalKind::Fault},  {SIGTERM, "SIGTERM", SignalKind::Stop},
    {SIGINT, "SIGINT", SignalKind::Stop},     {SIGHUP, "SIGHUP", SignalKind::Stop},
    {SIGQUIT, "SIGQUIT", SignalKind::Stop},   {SIGALRM, "SIGALRM", SignalKind::Stop},
    {SIGUSR1, "SIGUSR1", SignalKind::Stop},   {SIGUSR2, "SIGUSR2", SignalKind::Stop},
    {SIGVTALRM, "SIGVTALRM", SignalKind::Stop}, {SIGPROF, "SIGPROF", SignalKind::Stop},
    {SIGXCPU, "SIGXCPU", SignalKind::Stop},   {SIGXFSZ, "SIGXFSZ", SignalKind::Stop},
    {SIGPIPE, "SIGPIPE", SignalKind::Stop},   {SIGTRAP, "SIGTRAP", SignalKind::Stop},
    {SIGSYS, "SIGSYS", SignalKind::Stop},     {SIGIO, "SIGIO", SignalKind::Stop},
#ifdef SIGPWR
    {SIGPWR, "SIGPWR", SignalKind::Stop},
#endif
#ifdef SIGSTKFLT
    {SIGSTKFLT, "SIGSTKFLT", SignalKind::Stop},
#endif
};
constexpr std::size_t kEndingSignalCount = sizeof(kEndingSignals) / sizeof(kEndingSignals[0]);

// The table's row for `sig`, null for a signal outside it.
inline const EndingSignal* ending_signal(int sig) {
    for (const EndingSignal& row : kEndingSignals) {
        if (row.number == sig) return &row;
    }
    return nullptr;
}

inline bool is_stop_signal(int sig) {
    const EndingSignal* row = ending_signal(sig);
    return row != nullptr && row->kind == SignalKind::Stop;
}

// The stop signals as a signal set.
inline sigset_t stop_signal_set() {
    sigset_t set;
    sigemptyset(&set);
    for (const EndingSignal& row : kEndingSignals) {
        if (row.kind == SignalKind::Stop) sigaddset(&set, row.number);
    }
    return set;
}

// Holds back, while it lives, the signals that stop a run: one sent meanwhile arrives when
// it ends.
class StopSignalsHeld {
public:
    StopSignalsHeld() {
        const sigset_t stop = stop_signal_set();
        pthread_sigmask(SIG_BLOCK, &stop, &previous_);
    }
    ~StopSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

private:
    sigset_t previous_;
};

}  // namespace vexotest
