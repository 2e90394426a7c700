// Cases that end the process with a fatal signal, for the self-tests of the crash notice:
// the suite's own entry point (included below) over a passing case, cases that crash, and
// one that hangs until a signal stops it, and cases that do so only in a repeated run; and
// cases of a suite with an entry-point row that crash in the case's own call, in a further
// call, or after the own call, on the host backend inside the call and on the Tavu backend
// at the stream's synchronisation, and, with the stand-in runtime, in the suite's copies to
// and from Tavu memory (a further call's input copies among them) and in its allocations and
// releases of Tavu memory.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "main.cpp"

#include "framework/backend_memory.hpp"
#include "framework/effects_driver.hpp"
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

// Standard error a full pipe: the notice's write blocks until the reader drains it. Says
// "full" on standard output once it is full, then faults.
TEST(Crash, SegfaultWithStderrFull) {
    const int flags = fcntl(STDERR_FILENO, F_GETFL);
    ASSERT_EQ(fcntl(STDERR_FILENO, F_SETFL, flags | O_NONBLOCK), 0);
    static const char filler[4096] = {};
    while (write(STDERR_FILENO, filler, sizeof(filler)) > 0) {
    }
    ASSERT_EQ(fcntl(STDERR_FILENO, F_SETFL, flags), 0);
    static const char full[] = "full\n";
    ASSERT_EQ(write(STDOUT_FILENO, full, sizeof(full) - 1), static_cast<ssize_t>(sizeof(full) - 1));
    store_through_null();
}

// Eight threads that fault at the same moment, as the worker threads of a host backend.
TEST(Crash, ThreadsFaultTogether) {
    constexpr int kThreads = 8;
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&ready] {
            ready.fetch_add(1);
            while (ready.load() < kThreads) {
            }
            store_through_null();
        });
    }
    for (std::thread& thread : threads) thread.join();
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

// The expected output of the demo's further calls.
std::vector<unsigned char> two_values() { return {1, 2}; }

// A further call through the step on a destination of two values: its expected output
// from expected(), its call call(), named `what`, and so at the line of the case that
// writes the name.
template <typename Expected, typename Call>
void further_call_of(VexoBackend backend, vexotest::VexoHandle& handle, Expected expected, Call call,
                     const vexotest::CallName& what) {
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
    vexotest::further_call<unsigned char>(vexotest::Resembled::no_case(), target, expected, call, what);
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
    const auto call = [&] { return crashing_call(backend(), handle); };
    further_call_of(backend(), handle, two_values, call, "every image with k5");
}

TEST_P(DilateTest, FurtherCallHangs) {
    vexotest::VexoHandle handle(backend(), 1);
    further_call_of(backend(), handle, two_values, [&] { return hanging_call(handle); }, "every image with k5");
}

// A library call through the case's handle that queues work which faults (Tavu backend,
// run when the stream is waited for or destroyed) and returns a refusal.
VexoStatus refusing_call_that_queues_a_fault(vexotest::VexoHandle& handle) {
    vexoHandle_t h = handle.get();
#if defined(VEXOTEST_STANDIN_RUNTIME)
    vexoAcceleratorQueue_t stream = nullptr;
    if (vexoGetStream(h, &stream) != vexoStatusSuccess) return VEXO_ERROR_INVALID_ARGUMENTS;
    tavuLaunchHostFunc(stream, crash_on_stream, nullptr);
#else
    (void)h;
#endif
    return VEXO_ERROR_INVALID_ARGUMENTS;
}

// The own call is refused; its queued work faults when the case's handle is destroyed, after
// the case's body has ended.
TEST_P(DilateTest, RefusedOwnCallFaultsInDestroy) {
    vexotest::VexoHandle handle(backend(), 1);
    ASSERT_EQ(refusing_call_that_queues_a_fault(handle), VEXO_SUCCESS);
    handle.sync();
}

// The own call is refused, and the case's body faults as it ends, after the assertion that
// ended it (a local's destructor): no call is running by then.
TEST_P(DilateTest, RefusedOwnCallThenFaultAtBodyEnd) {
    vexotest::VexoHandle handle(backend(), 1);
    struct FaultsWhenDestroyed {
        ~FaultsWhenDestroyed() { store_through_null(); }
    } faults;
    ASSERT_EQ([&] {
        (void)handle.get();
        return VEXO_ERROR_INVALID_ARGUMENTS;
    }(), VEXO_SUCCESS);
    handle.sync();
}

// A further call that mismatches, then one that crashes.
TEST_P(DilateTest, MismatchThenCrashInFurtherCall) {
    vexotest::VexoHandle handle(backend(), 1);
    (void)handle.get();
    handle.sync();
    further_call_of(backend(), handle, two_values, [] { return VEXO_SUCCESS; }, "every image with k5");
    const auto call = [&] { return crashing_call(backend(), handle); };
    further_call_of(backend(), handle, two_values, call, "every image with k5");
}

// A crash in a library run that a further call's expected output is made of.
TEST_P(DilateTest, CrashInExpectedRun) {
    vexotest::VexoHandle handle(backend(), 1);
    (void)handle.get();
    handle.sync();
    further_call_of(
        backend(), handle,
        [&] {
            const vexotest::CallNotice run = vexotest::CallNotice::expected_run(
                    "the run of its expected output with image 1's values given to every image");
            (void)crashing_call(backend(), handle);
            handle.sync();
            return two_values();
        },
        [] { return VEXO_SUCCESS; }, "alternating factors");
}

#if defined(VEXOTEST_STANDIN_RUNTIME)
// The Tavu runtime's memory calls, as this program makes them (the demo's own definitions
// below), fault where a case asks: the next call of the function `faultingCall` names, or
// the next copy to `faultingCopyTo`. Every other call is passed on to the runtime's own.
const char* faultingCall = nullptr;
const void* faultingCopyTo = nullptr;

void fault_in(const char* call) {
    if (faultingCall != nullptr && std::strcmp(faultingCall, call) == 0) store_through_null();
}

template <typename Function>
Function* runtime_function(const char* name) {
    void* address = dlsym(RTLD_NEXT, name);
    if (address == nullptr) std::abort();
    Function* function = nullptr;
    std::memcpy(&function, &address, sizeof(function));
    return function;
}

}  // namespace

extern "C" {
tavuError_t tavuMalloc(void** devPtr, size_t size) {
    fault_in("tavuMalloc");
    static auto* const next = runtime_function<tavuError_t(void**, size_t)>("tavuMalloc");
    return next(devPtr, size);
}
tavuError_t tavuFree(void* devPtr) {
    fault_in("tavuFree");
    static auto* const next = runtime_function<tavuError_t(void*)>("tavuFree");
    return next(devPtr);
}
tavuError_t tavuHostMalloc(void** ptr, size_t size, unsigned int flags) {
    fault_in("tavuHostMalloc");
    static auto* const next = runtime_function<tavuError_t(void**, size_t, unsigned int)>("tavuHostMalloc");
    return next(ptr, size, flags);
}
tavuError_t tavuHostFree(void* ptr) {
    fault_in("tavuHostFree");
    static auto* const next = runtime_function<tavuError_t(void*)>("tavuHostFree");
    return next(ptr);
}
tavuError_t tavuMemcpy(void* dst, const void* src, size_t count, tavuMemcpyKind kind) {
    if (faultingCopyTo != nullptr && dst == faultingCopyTo) store_through_null();
    static auto* const next = runtime_function<tavuError_t(void*, const void*, size_t, tavuMemcpyKind)>("tavuMemcpy");
    return next(dst, src, count, kind);
}
}

namespace {

// Host memory that faults when it is touched. The stand-in runtime takes a host pointer on
// trust, so a copy to or from Tavu memory through it faults inside the runtime's copy.
void* faulting_host_memory() {
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) std::abort();
    return page;
}

// Crashes in the suite's copies (Tavu backend: the host backend's buffers are copied by
// the suite's own code, no runtime call): to the device before the own call, back from it
// before and after the own call's wait, and inside a further call, where its expected
// output is made.
TEST_P(DilateTest, CrashInCopyToDevice) {
    vexotest::VexoHandle handle(backend(), 1);
    vexotest::DeviceTensor src(backend(), 2);
    src.write(faulting_host_memory(), 2);
}

TEST_P(DilateTest, CrashInCopyBack) {
    vexotest::VexoHandle handle(backend(), 1);
    vexotest::DeviceTensor dst(backend(), 2);
    (void)handle.get();
    handle.sync();
    dst.read(faulting_host_memory(), 2);
}

TEST_P(DilateTest, CrashInCopyInOwnCall) {
    vexotest::VexoHandle handle(backend(), 1);
    vexotest::DeviceTensor dst(backend(), 2);
    (void)handle.get();
    dst.read(faulting_host_memory(), 2);
    handle.sync();
}

TEST_P(DilateTest, CrashInCopyInFurtherCall) {
    vexotest::VexoHandle handle(backend(), 1);
    (void)handle.get();
    handle.sync();
    vexotest::DeviceTensor other(backend(), 2);
    further_call_of(
        backend(), handle,
        [&] {
            other.read(faulting_host_memory(), 2);
            return two_values();
        },
        [] { return VEXO_SUCCESS; }, "every image with k5");
}

// Crashes in the copies of a further call's own input to the device, before the call and
// after it, when the case's own input is copied back.
vexotest::ImageCase<unsigned char> demo_image_case(VexoBackend backend) {
    return vexotest::ImageCase<unsigned char>(
        vexotest::TestConfig{backend, vexotest::DType::U8, vexotest::Layout::PKD3, vexotest::Layout::PKD3,
                             vexotest::Roi::Full, vexotest::Size{1, 2, 2}},
        0, vexotest::DstStart::CopyOfSource);
}

TEST_P(DilateTest, CrashInCopyOfFurtherCallInput) {
    vexotest::ImageCase<unsigned char> c = demo_image_case(backend());
    const std::vector<unsigned char> input(c.count, 7);
    const auto target = vexotest::blocks_within(c, vexotest::DType::U8, 0.0);
    const auto expected = [&] { return c.golden; };
    const auto step = [] { return VEXO_SUCCESS; };
    faultingCopyTo = c.srcDev.ptr();
    vexotest::effect_further_call(c, vexotest::Resembled::no_case(), target, expected, step, "another input", &input);
}

TEST_P(DilateTest, CrashInCopyAfterFurtherCall) {
    vexotest::ImageCase<unsigned char> c = demo_image_case(backend());
    const std::vector<unsigned char> input(c.count, 7);
    const auto target = vexotest::blocks_within(c, vexotest::DType::U8, 0.0);
    const auto expected = [&] { return c.golden; };
    const auto step = [&] {
        c.dst.write(c.golden.data(), c.imageBytes);
        faultingCopyTo = c.srcDev.ptr();
        return VEXO_SUCCESS;
    };
    vexotest::effect_further_call(c, vexotest::Resembled::no_case(), target, expected, step, "another input", &input);
}

// Crashes in the suite's allocations and releases of Tavu memory.
TEST_P(DilateTest, CrashInTavuMalloc) {
    faultingCall = "tavuMalloc";
    vexotest::DeviceTensor buffer(backend(), 2);
}

TEST_P(DilateTest, CrashInTavuFree) {
    vexotest::DeviceTensor buffer(backend(), 2);
    faultingCall = "tavuFree";
}

TEST_P(DilateTest, CrashInTavuHostMalloc) {
    faultingCall = "tavuHostMalloc";
    vexotest::PinnedArray<float> values(backend(), 2);
}

TEST_P(DilateTest, CrashInTavuHostFree) {
    vexotest::PinnedArray<float> values(backend(), 2);
    faultingCall = "tavuHostFree";
}
#endif

// A crash after the own call has ended and outside any further call names no call.
TEST_P(DilateTest, AfterOwnCall) {
    vexotest::VexoHandle handle(backend(), 1);
    (void)handle.get();
    handle.sync();
    further_call_of(backend(), handle, two_values, [] { return VEXO_SUCCESS; }, "every image with k5");
    store_through_null();
}

INSTANTIATE_TEST_SUITE_P(Image_Demo, DilateTest, testing::Values(VEXO_HOST_BACKEND, VEXO_TAVU_BACKEND),
                         [](const testing::TestParamInfo<VexoBackend>& info) {
                             return std::string(info.param == VEXO_HOST_BACKEND ? "HOST" : "TAVU") + "_case";
                         });

}  // namespace
