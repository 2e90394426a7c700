// Captures what the process writes to standard error (the file descriptor, so the
// library's own writes too) between start_stderr_capture() and captured_stderr().
#ifndef VEXOTEST_FRAMEWORK_STDERR_CAPTURE_HPP
#define VEXOTEST_FRAMEWORK_STDERR_CAPTURE_HPP

#include <cstdio>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace vexotest {

namespace capture_detail {
struct State {
    std::FILE* file = nullptr;
    int saved = -1;
};
inline State& state() {
    static State s;
    return s;
}
}  // namespace capture_detail

inline void start_stderr_capture() {
    capture_detail::State& s = capture_detail::state();
    if (s.file != nullptr) throw std::logic_error("standard error is captured already");
    std::fflush(stderr);
    s.file = std::tmpfile();
    if (s.file == nullptr) throw std::runtime_error("cannot create a file for standard error");
    s.saved = dup(STDERR_FILENO);
    if (s.saved < 0 || dup2(fileno(s.file), STDERR_FILENO) < 0) {
        std::fclose(s.file);
        s.file = nullptr;
        throw std::runtime_error("cannot redirect standard error");
    }
}

// Ends the capture and returns what was written.
inline std::string captured_stderr() {
    capture_detail::State& s = capture_detail::state();
    if (s.file == nullptr) throw std::logic_error("standard error is not captured");
    std::fflush(stderr);
    dup2(s.saved, STDERR_FILENO);
    close(s.saved);
    std::string text;
    std::rewind(s.file);
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, s.file)) > 0) text.append(buffer, n);
    std::fclose(s.file);
    s.file = nullptr;
    s.saved = -1;
    return text;
}

}  // namespace vexotest

#endif  // VEXOTEST_FRAMEWORK_STDERR_CAPTURE_HPP
