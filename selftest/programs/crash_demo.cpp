// Cases that end the process with a fatal signal, for the self-tests of the crash notice:
// the suite's own entry point (included below) over a passing case, cases that crash, and
// one that hangs until a signal stops it.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include <unistd.h>

#include "main.cpp"

namespace {

TEST(Crash, Pass) {}

// A fault the way a library call makes one: the signal comes from the faulting access.
// (Not instrumented for null stores, so that a sanitizer build faults as well.)
__attribute__((no_sanitize("undefined"))) void store_through_null() {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

TEST(Crash, Segfault) { store_through_null(); }

TEST(Crash, Abort) { std::abort(); }

// A library call that never returns; says on standard error when it has started.
TEST(Crash, Hang) {
    static const char started[] = "hanging\n";
    ASSERT_EQ(write(STDERR_FILENO, started, sizeof(started) - 1), static_cast<ssize_t>(sizeof(started) - 1));
    for (;;) pause();
}

class CrashParam : public testing::TestWithParam<int> {};

TEST_P(CrashParam, Sent) { std::raise(SIGBUS); }

INSTANTIATE_TEST_SUITE_P(Image_Demo, CrashParam, testing::Values(7));

}  // namespace
