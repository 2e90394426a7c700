// Cases that end the process with a fatal signal, for the self-tests of the crash notice:
// the suite's own entry point (included below) over a passing case, cases that crash, and
// one that hangs until a signal stops it, and cases that do so only in a repeated run; and
// cases of a suite with an entry-point row that crash in the case's own call, in a further
// call, or after the own call, on the host backend inside the call and on the Tavu backend
// at the stream's synchronisation.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include <unistd.h>

#include <string>
#include <vector>

#include "main.cpp"

#include "framework/backend_memory.hpp"
#include "framework/further_call.hpp"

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

// Cases that pass in a run's first iteration (--gtest_repeat) and, from the second on,
// hang as Hang does or fault as Segfault does.
TEST(Crash, HangFromSecondRun) {
    static int runs = 0;
    if (++runs == 1) return;
    static const char started[] = "hanging\n";
    ASSERT_EQ(write(STDERR_FILENO, started, sizeof(started) - 1), static_cast<ssize_t>(sizeof(started) - 1));
    for (;;) pause();
}

TEST(Crash, SegfaultFromSecondRun) {
    static int runs = 0;
    if (++runs > 1) store_through_null();
}

class CrashParam : public testing::TestWithParam<int> {};

TEST_P(CrashParam, Sent) { std::raise(SIGBUS); }

INSTANTIATE_TEST_SUITE_P(Image_Demo, CrashParam, testing::Values(7));

// ---- the call a crash names ----------------------------------------------------------

#if defined(VEXOTEST_STANDIN_RUNTIME)
void crash_on_stream(void*) { store_through_null(); }
#endif

// What a library that crashes does on `backend`: on the host backend it faults in the
// call; on the Tavu backend it queues the faulting work, which runs when the stream is
// waited for (with the stand-in runtime; against an installed one it faults in the call,
// as on the host backend). Returns the call's status.
VexoStatus crashing_call(VexoBackend backend, vexotest::VexoHandle& handle) {
    vexoHandle_t h = handle.get();
#if defined(VEXOTEST_STANDIN_RUNTIME)
    if (backend == VEXO_HOST_BACKEND) store_through_null();
    vexoAcceleratorQueue_t stream = nullptr;
    if (vexoGetStream(h, &stream) != vexoStatusSuccess) return VEXO_ERROR_INVALID_ARGUMENTS;
    tavuLaunchHostFunc(stream, crash_on_stream, nullptr);
    return VEXO_SUCCESS;
#else
    (void)backend;
    (void)h;
    store_through_null();
    return VEXO_SUCCESS;
#endif
}

// A library call that never returns, through the case's handle.
VexoStatus hanging_call(vexotest::VexoHandle& handle) {
    (void)handle.get();
    static const char started[] = "hanging\n";
    if (write(STDERR_FILENO, started, sizeof(started) - 1) < 0) std::abort();
    for (;;) pause();
}

// The dilation suite's fixture name: its own call is vexot_dilate_host on the host
// backend and vexot_dilate on the Tavu backend.
class DilateTest : public testing::TestWithParam<VexoBackend> {
protected:
    VexoBackend backend() const { return GetParam(); }
};

// A further call through the step, whose call is `call`.
template <typename Call>
void further_call_of(VexoBackend backend, vexotest::VexoHandle& handle, Call call) {
    vexotest::DeviceTensor dst(backend, 2);
    const vexotest::CallTarget<unsigned char> target{
        nullptr, dst, handle,
        [](const std::vector<unsigned char>& expected) {
            return std::vector<unsigned char>{static_cast<unsigned char>(expected[0] ^ 0x80u),
                                              static_cast<unsigned char>(expected[1] ^ 0x80u)};
        },
        [](const std::vector<unsigned char>& actual, const std::vector<unsigned char>& expected) {
            return actual == expected ? testing::AssertionSuccess() : testing::AssertionFailure();
        }};
    vexotest::further_call<unsigned char>(
        vexotest::Resembled::no_case(), target, [] { return std::vector<unsigned char>{1, 2}; }, call,
        "every image with k5");
}

TEST_P(DilateTest, OwnCall) {
    vexotest::VexoHandle handle(backend(), 1);
    EXPECT_EQ(crashing_call(backend(), handle), VEXO_SUCCESS);
    handle.sync();
}

TEST_P(DilateTest, FurtherCall) {
    vexotest::VexoHandle handle(backend(), 1);
    (void)handle.get();
    handle.sync();
    further_call_of(backend(), handle, [&] { return crashing_call(backend(), handle); });
}

TEST_P(DilateTest, FurtherCallHangs) {
    vexotest::VexoHandle handle(backend(), 1);
    further_call_of(backend(), handle, [&] { return hanging_call(handle); });
}

// A crash after the own call has ended and outside any further call names no call.
TEST_P(DilateTest, AfterOwnCall) {
    vexotest::VexoHandle handle(backend(), 1);
    (void)handle.get();
    handle.sync();
    further_call_of(backend(), handle, [] { return VEXO_SUCCESS; });
    store_through_null();
}

INSTANTIATE_TEST_SUITE_P(Image_Demo, DilateTest, testing::Values(VEXO_HOST_BACKEND, VEXO_TAVU_BACKEND),
                         [](const testing::TestParamInfo<VexoBackend>& info) {
                             return std::string(info.param == VEXO_HOST_BACKEND ? "HOST" : "TAVU") + "_case";
                         });

}  // namespace
