// Runs a program as a child process with a controlled environment and captures what it
// writes, for the self-tests that check the suite's console output and exit status.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/stop_signals.hpp"

extern char** environ;

namespace vexotest_selftest {

struct ProgramRun {
    std::string out;   // standard output
    std::string err;   // standard error
    int status = -1;   // exit status; -1 when the child did not exit normally
    int signal = 0;    // the signal that ended the child, 0 when it exited
};

// Environment changes for a child: a value sets the variable, std::nullopt removes it.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

// Variables that change the suite's output or selection. They are removed from the child's
// environment unless a test sets them, so that the developer's own settings (GTEST_COLOR,
// TERM, ...) cannot change the expected texts. GoogleTest also reads the variables a Bazel
// test run sets: a default filter, fail-fast, the XML report's path and the premature-exit
// file.
inline bool is_controlled_variable(const std::string& name) {
    return name.rfind("GTEST_", 0) == 0 || name.rfind("VEXO_TEST_", 0) == 0 || name == "TERM" ||
           name == "TESTBRIDGE_TEST_ONLY" || name == "TESTBRIDGE_TEST_RUNNER_FAIL_FAST" || name == "XML_OUTPUT_FILE" ||
           name == "TEST_PREMATURE_EXIT_FILE";
}

inline std::vector<std::string> child_environment(const EnvChanges& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        if (is_controlled_variable(name) || changes.count(name) != 0) continue;
        env.push_back(entry);
    }
    for (const auto& change : changes) {
        if (change.second) env.push_back(change.first + "=" + *change.second);
    }
    return env;
}

inline std::vector<char*> c_strings(std::vector<std::string>& items) {
    std::vector<char*> out;
    for (std::string& s : items) out.push_back(&s[0]);
    out.push_back(nullptr);
    return out;
}

inline int decode_status(int wstatus) { return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1; }

// Signals sent to a running child, one after the other, once its standard error holds
// `after` (a signal the child ignores is dropped as it is sent, so the next one finds the
// child as the one before left it); then each of `then`, once standard error holds its text;
// then the child's end is waited for.
struct Interrupt {
    std::string after;
    std::vector<int> signals;
    std::vector<std::pair<std::string, int>> then = {};
};

// Runs `path` with `args`; standard output and standard error are pipes.
inline ProgramRun run_program(const std::string& path, const std::vector<std::string>& args,
                              const EnvChanges& env = {}, const std::optional<Interrupt>& interrupt = {}) {
    std::vector<std::string> argvStore{path};
    argvStore.insert(argvStore.end(), args.begin(), args.end());
    std::vector<std::string> envStore = child_environment(env);
    std::vector<char*> argv = c_strings(argvStore);
    std::vector<char*> envp = c_strings(envStore);

    int outPipe[2];
    int errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    // The stop signals take their default action in the child, even where this process was
    // started with them ignored or handled.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults = vexotest::stop_signal_set();
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(errPipe[1]);
    if (rc != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        throw std::runtime_error("cannot start " + path + ": " + std::strerror(rc));
    }

    ProgramRun run;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int openStreams = 2;
    bool sent = false;
    std::size_t thenSent = 0;
    while (openStreams > 0) {
        if (interrupt && !sent && run.err.find(interrupt->after) != std::string::npos) {
            for (const int sig : interrupt->signals) kill(pid, sig);
            sent = true;
        }
        while (sent && thenSent < interrupt->then.size() &&
               run.err.find(interrupt->then[thenSent].first) != std::string::npos) {
            kill(pid, interrupt->then[thenSent++].second);
        }
        const int ready = poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buf[4096];
            const ssize_t n = read(fds[i].fd, buf, sizeof(buf));
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --openStreams;
            }
        }
    }
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    run.status = decode_status(wstatus);
    run.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
    return run;
}

// Runs `path` with its standard output on a pseudo-terminal in raw mode (no line-feed
// translation), so that isatty(stdout) holds in the child. Standard error goes to
// /dev/null; `err` stays empty.
inline ProgramRun run_program_on_terminal(const std::string& path, const std::vector<std::string>& args,
                                          const EnvChanges& env = {}) {
    std::vector<std::string> argvStore{path};
    argvStore.insert(argvStore.end(), args.begin(), args.end());
    std::vector<std::string> envStore = child_environment(env);
    std::vector<char*> argv = c_strings(argvStore);
    std::vector<char*> envp = c_strings(envStore);

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) throw std::runtime_error("no pseudo-terminal");
    const std::string slaveName = ptsname(master);
    const int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    if (slave < 0) throw std::runtime_error("cannot open " + slaveName);
    termios mode{};
    tcgetattr(slave, &mode);
    cfmakeraw(&mode);
    tcsetattr(slave, TCSANOW, &mode);
    const int devNull = open("/dev/null", O_RDWR);

    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(devNull, 0);
        dup2(slave, 1);
        dup2(devNull, 2);
        close(master);
        close(slave);
        close(devNull);
        execve(path.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(slave);
    close(devNull);

    ProgramRun run;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(master, buf, sizeof(buf));
        if (n > 0) {
            run.out.append(buf, static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // EIO once the child has closed its side
        }
    }
    close(master);
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    run.status = decode_status(wstatus);
    return run;
}

// Runs `path` on a pseudo-terminal of its own (its controlling terminal, the child leading a
// new session, with the terminal's signal keys on) and, once the output holds `after`,
// types the interrupt key (Ctrl-C): the terminal sends SIGINT itself, as the kernel does when
// a user presses it. Standard output and standard error both go to the terminal and come
// back in `out`, with the terminal's carriage returns removed; `err` stays empty.
inline ProgramRun run_program_interrupted_on_terminal(const std::string& path, const std::vector<std::string>& args,
                                                      const std::string& after, const EnvChanges& env = {}) {
    std::vector<std::string> argvStore{path};
    argvStore.insert(argvStore.end(), args.begin(), args.end());
    std::vector<std::string> envStore = child_environment(env);
    std::vector<char*> argv = c_strings(argvStore);
    std::vector<char*> envp = c_strings(envStore);

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) throw std::runtime_error("no pseudo-terminal");
    const std::string slaveName = ptsname(master);

    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        setsid();
        const int slave = open(slaveName.c_str(), O_RDWR);  // the new session's controlling terminal
        if (slave < 0) _exit(127);
        termios mode{};
        tcgetattr(slave, &mode);
        mode.c_lflag |= ISIG;
        mode.c_cc[VINTR] = 3;
        tcsetattr(slave, TCSANOW, &mode);
        signal(SIGINT, SIG_DFL);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        close(master);
        if (slave > 2) close(slave);
        execve(path.c_str(), argv.data(), envp.data());
        _exit(127);
    }

    ProgramRun run;
    bool typed = false;
    char buf[4096];
    for (;;) {
        if (!typed && run.out.find(after) != std::string::npos) {
            const char key = 3;
            typed = write(master, &key, 1) == 1;
        }
        pollfd fd{master, POLLIN, 0};
        if (poll(&fd, 1, -1) <= 0) continue;
        const ssize_t n = read(master, buf, sizeof(buf));
        if (n > 0) {
            for (ssize_t i = 0; i < n; ++i) {
                if (buf[i] != '\r') run.out.push_back(buf[i]);
            }
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // EIO once the child has closed its side
        }
    }
    close(master);
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    run.status = decode_status(wstatus);
    run.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
    return run;
}

// The folder for the self-tests' scratch and report files, as an absolute path ending in
// "/": the programs name a file by its absolute path, also under a relative TMPDIR.
inline std::string absolute_temp_folder() {
    std::string folder = testing::TempDir();
    char* resolved = realpath(folder.c_str(), nullptr);
    if (resolved != nullptr) {
        folder = resolved;
        std::free(resolved);
    }
    if (folder.empty() || folder.back() != '/') folder += "/";
    return folder;
}

// Elapsed times are the only parts of the reports that vary between runs: the concise
// reporter's "0.00s" forms become "#.##s" and GoogleTest's "(0 ms" forms become "(# ms".
inline std::string normalize_times(const std::string& text) {
    static const std::regex secondsForm("[0-9]+\\.[0-9][0-9]s");
    static const std::regex millisForm("\\([0-9]+ ms");
    return std::regex_replace(std::regex_replace(text, secondsForm, "#.##s"), millisForm, "(# ms");
}

// Expected texts with colour are written with the markers {G} {R} {Y} {D} (green, red,
// yellow, grey) and {0} (reset), turned into the escape sequences here.
inline std::string ansi(const std::string& text) {
    static const std::pair<const char*, const char*> markers[] = {
        {"{G}", "\033[0;32m"}, {"{R}", "\033[0;31m"}, {"{Y}", "\033[0;33m"}, {"{D}", "\033[0;90m"}, {"{0}", "\033[0m"}};
    std::string out = text;
    for (const auto& m : markers) {
        for (size_t pos = out.find(m.first); pos != std::string::npos; pos = out.find(m.first, pos)) {
            out.replace(pos, 3, m.second);
        }
    }
    return out;
}

// Drops the markers: the same expected text without colour.
inline std::string plain(const std::string& text) {
    static const std::regex markers("\\{[GRYD0]\\}");
    return std::regex_replace(text, markers, "");
}

}  // namespace vexotest_selftest
