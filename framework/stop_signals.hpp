// The signals that stop a run from outside (CI or `timeout` stopping a hanging run, Ctrl-C,
// a closed terminal, Ctrl-\), as opposed to a fault of the running code: one list, which the
// crash notice handles and masks while it writes, and which a rewrite of the report file
// holds back.
#pragma once

#include <csignal>
#include <cstddef>

#include <signal.h>

namespace vexotest {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
constexpr std::size_t kStopSignalCount = sizeof(kStopSignals) / sizeof(kStopSignals[0]);

inline bool is_stop_signal(int sig) {
    for (const int stop : kStopSignals) {
        if (sig == stop) return true;
    }
    return false;
}

// The stop signals as a signal set.
inline sigset_t stop_signal_set() {
    sigset_t set;
    sigemptyset(&set);
    for (const int sig : kStopSignals) sigaddset(&set, sig);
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
