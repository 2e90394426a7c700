// The Tavu runtime stand-in: allocation registry, poison, checked copies,
// streams and the missing-synchronisation guard.

#include <half.hpp>
#include <tavu_standin.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// A device and a pinned allocation for one test; released at the end.
struct Buffers {
    // Uses EXPECT because the fatal ASSERT forms return from the function, which a constructor
    // does not allow. After a failure the test therefore carries on.
    explicit Buffers(size_t bytes) : size(bytes) {
        EXPECT_EQ(tavuMalloc(&dev, bytes), tavuSuccess);
        EXPECT_EQ(tavuHostMalloc(&pinned, bytes, 0), tavuSuccess);
    }
    ~Buffers() {
        // Has to come first: memory that queued work uses cannot be freed, so without it a test
        // that ends early would leave both allocations behind.
        tavuDeviceSynchronize();
        tavuFree(dev);
        tavuHostFree(pinned);
    }
    size_t size;
    // Null until allocated, and releasing null succeeds, so the destructor also works after a
    // failed allocation.
    void* dev = nullptr;
    void* pinned = nullptr;
};

TEST(PlatformTavu, FreshMemoryHoldsPoison) {
    for (int round = 0; round < 2; ++round) {  // also memory handed out again after a free
        // Destroyed at the end of each round, so the second round may get the same memory back and
        // the poison has to be written anew.
        Buffers b(256);
        for (void* p : {b.dev, b.pinned}) {
            std::vector<unsigned char> bytes(b.size);
            ASSERT_EQ(tavuMemcpy(bytes.data(), p, b.size,
                                 p == b.dev ? tavuMemcpyDeviceToHost : tavuMemcpyHostToHost),
                      tavuSuccess);
            std::set<unsigned char> distinct;
            for (size_t i = 0; i < b.size; ++i) {
                EXPECT_EQ(bytes[i], tavuPoisonByte(i)) << "byte " << i;
                EXPECT_NE(bytes[i], 0x00) << "byte " << i;
                EXPECT_NE(bytes[i], 0xCD) << "byte " << i;
                distinct.insert(bytes[i]);
            }
            // A pattern with several values can reveal a shifted or misplaced copy, which one
            // repeated byte would hide.
            EXPECT_GE(distinct.size(), 8u);
            for (size_t i = 0; i + 4 <= b.size; i += 4) {
                float f;
                std::memcpy(&f, bytes.data() + i, 4);
                // NaN compares unequal to every number, so an element that an operation forgot to
                // write cannot match an expected value by accident.
                EXPECT_TRUE(std::isnan(f)) << "F32 element at byte " << i;
            }
            // The same bytes must also be NaN when read in pairs, for F16 data.
            for (size_t i = 0; i + 2 <= b.size; i += 2) {
                half_float::half h;
                std::memcpy(&h, bytes.data() + i, 2);
                EXPECT_TRUE(half_float::isnan(h)) << "F16 element at byte " << i;
            }
        }
    }
}

TEST(PlatformTavu, CopiesRoundTripAndPartialWritesKeepTheRest) {
    Buffers b(64);
    std::vector<unsigned char> in(64), out(64, 0);
    // The values wrap at 256, but 7 is odd, so all 64 bytes differ and a wrong offset shows up.
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<unsigned char>(i * 7 + 1);
    ASSERT_EQ(tavuMemcpy(b.dev, in.data(), 16, tavuMemcpyHostToDevice), tavuSuccess);
    ASSERT_EQ(tavuMemcpy(out.data(), b.dev, 64, tavuMemcpyDeviceToHost), tavuSuccess);
    for (size_t i = 0; i < 64; ++i)
        EXPECT_EQ(out[i], i < 16 ? in[i] : tavuPoisonByte(i)) << i;
    // Device to device into the middle, and a set.
    ASSERT_EQ(tavuMemcpy(static_cast<char*>(b.dev) + 32, b.dev, 16, tavuMemcpyDeviceToDevice), tavuSuccess);
    // Covers bytes 60..63, the last four, so a range that ends exactly at the allocation's end is
    // accepted.
    ASSERT_EQ(tavuMemset(static_cast<char*>(b.dev) + 60, 0x11, 4), tavuSuccess);
    ASSERT_EQ(tavuMemcpy(out.data(), b.dev, 64, tavuMemcpyDeviceToHost), tavuSuccess);
    // The device copy took bytes 0..15 to 32..47, hence the shift by 32 into the input.
    for (size_t i = 32; i < 48; ++i) EXPECT_EQ(out[i], in[i - 32]) << i;
    for (size_t i = 60; i < 64; ++i) EXPECT_EQ(out[i], 0x11) << i;
}

TEST(PlatformTavu, BadCopiesFailWithoutTouchingMemory) {
    Buffers b(64);
    // Allocated and released at once to get an address the runtime used to know. Nothing is
    // allocated after it, so the address is not handed out again during the test.
    void* freed = nullptr;
    ASSERT_EQ(tavuMalloc(&freed, 64), tavuSuccess);
    ASSERT_EQ(tavuFree(freed), tavuSuccess);
    unsigned char host[128];
    // A known fill, so that the failed copies can be shown to have left host memory alone.
    std::memset(host, 0x5A, sizeof host);
    char* dev = static_cast<char*>(b.dev);

    struct Case {
        const char* what;
        void* dst;
        const void* src;
        size_t count;
        tavuMemcpyKind kind;
        tavuError_t expected;
    };
    // The errors follow a pattern. An address the runtime does not know fails on the device side
    // as an invalid device pointer; a known one of the wrong kind fails as a wrong direction; a
    // range that leaves its allocation, such as 8 bytes from offset 60 of 64, is an invalid range.
    // With the directions swapped both sides are wrong, and the direction is what is reported.
    const Case cases[] = {
        {"foreign pointer as device source", host, host + 64, 16, tavuMemcpyDeviceToHost,
         tavuErrorInvalidDevicePointer},
        {"foreign pointer as device destination", host + 64, host, 16, tavuMemcpyHostToDevice,
         tavuErrorInvalidDevicePointer},
        {"freed device pointer", host, freed, 16, tavuMemcpyDeviceToHost, tavuErrorInvalidDevicePointer},
        {"read past the end", host, b.dev, 65, tavuMemcpyDeviceToHost, tavuErrorInvalidMemoryRange},
        {"write past the end from an offset", dev + 60, host, 8, tavuMemcpyHostToDevice,
         tavuErrorInvalidMemoryRange},
        {"pinned overrun as host side", b.dev, b.pinned, 65, tavuMemcpyHostToDevice,
         tavuErrorInvalidMemoryRange},
        {"device pointer as host source", b.dev, dev + 32, 16, tavuMemcpyHostToDevice,
         tavuErrorInvalidMemcpyDirection},
        {"device pointer as host destination", dev + 32, b.dev, 16, tavuMemcpyDeviceToHost,
         tavuErrorInvalidMemcpyDirection},
        {"pinned pointer as device side", host, b.pinned, 16, tavuMemcpyDeviceToHost,
         tavuErrorInvalidMemcpyDirection},
        {"directions swapped", b.dev, host, 16, tavuMemcpyDeviceToHost, tavuErrorInvalidMemcpyDirection},
        {"null destination", nullptr, b.dev, 16, tavuMemcpyDeviceToHost, tavuErrorInvalidValue},
        {"null source", b.dev, nullptr, 16, tavuMemcpyHostToDevice, tavuErrorInvalidValue},
        {"unknown kind", host, b.dev, 16, static_cast<tavuMemcpyKind>(7), tavuErrorInvalidMemcpyDirection},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tavuMemcpy(c.dst, c.src, c.count, c.kind), c.expected) << c.what;
        // Reading the last error also clears it, so each pass sees the error of its own copy and
        // not one left over from the case before.
        EXPECT_EQ(tavuGetLastError(), c.expected) << c.what;
    }
    EXPECT_EQ(tavuGetLastError(), tavuSuccess) << "reading the last error resets it";
    for (unsigned char v : host) ASSERT_EQ(v, 0x5A) << "a failed copy wrote host memory";
    std::vector<unsigned char> out(64);
    ASSERT_EQ(tavuMemcpy(out.data(), b.dev, 64, tavuMemcpyDeviceToHost), tavuSuccess);
    // No copy into this buffer succeeded, so it must still hold the pattern it had when allocated.
    for (size_t i = 0; i < 64; ++i) ASSERT_EQ(out[i], tavuPoisonByte(i)) << "a failed copy wrote device memory";

    // 32 + 33 is 65, one byte past the end.
    EXPECT_EQ(tavuMemset(dev + 32, 0, 33), tavuErrorInvalidMemoryRange);
    EXPECT_EQ(tavuMemset(host, 0, 4), tavuErrorInvalidDevicePointer);
    // Pinned memory is known to the runtime but is not device memory, so it gets the direction
    // error, while the unknown host array above gets the pointer error.
    EXPECT_EQ(tavuMemset(b.pinned, 0, 4), tavuErrorInvalidMemcpyDirection);
}

TEST(PlatformTavu, ReleaseChecksItsPointer) {
    void* dev = nullptr;
    void* pinned = nullptr;
    ASSERT_EQ(tavuMalloc(&dev, 32), tavuSuccess);
    ASSERT_EQ(tavuHostMalloc(&pinned, 32, 0), tavuSuccess);
    int local = 0;
    EXPECT_NE(tavuFree(&local), tavuSuccess);
    // An address inside an allocation is not enough; a release needs the pointer that the
    // allocation returned.
    EXPECT_NE(tavuFree(static_cast<char*>(dev) + 4), tavuSuccess);
    EXPECT_NE(tavuFree(pinned), tavuSuccess);
    EXPECT_NE(tavuHostFree(dev), tavuSuccess);
    EXPECT_NE(tavuHostFree(&local), tavuSuccess);
    // The refused releases above must have left the allocation registered, or this one would fail.
    EXPECT_EQ(tavuFree(dev), tavuSuccess);
    EXPECT_EQ(tavuFree(dev), tavuErrorInvalidDevicePointer) << "double free";
    EXPECT_EQ(tavuHostFree(pinned), tavuSuccess);
    EXPECT_NE(tavuHostFree(pinned), tavuSuccess) << "double free";
    EXPECT_EQ(tavuFree(nullptr), tavuSuccess);
    EXPECT_EQ(tavuHostFree(nullptr), tavuSuccess);
    EXPECT_EQ(tavuMalloc(nullptr, 8), tavuErrorInvalidValue);
    // Starts as a non-null address so that the later check proves the failed allocation itself
    // stored null.
    void* huge = &local;
    EXPECT_EQ(tavuMalloc(&huge, ~size_t(0)), tavuErrorMemoryAllocation);
    EXPECT_EQ(huge, nullptr);
}

TEST(PlatformTavu, PointerAttributes) {
    Buffers b(100);
    tavuPointerAttributes a{};
    // Offset 99 is the last byte of 100. Any address inside an allocation is resolved to its start
    // and full size.
    ASSERT_EQ(tavuPointerGetAttributes(&a, static_cast<char*>(b.dev) + 99), tavuSuccess);
    EXPECT_EQ(a.type, tavuMemoryTypeDevice);
    EXPECT_EQ(a.base, b.dev);
    EXPECT_EQ(a.size, 100u);
    ASSERT_EQ(tavuPointerGetAttributes(&a, static_cast<char*>(b.pinned) + 10), tavuSuccess);
    EXPECT_EQ(a.type, tavuMemoryTypeHost);
    EXPECT_EQ(a.base, b.pinned);
    EXPECT_EQ(a.size, 100u);
    std::vector<int> heap(4);
    // The query succeeds for addresses it does not know and says so through the type. One past the
    // end already counts as outside, and base must be reset, since the struct still holds the
    // pinned buffer's answer.
    for (const void* p : {static_cast<const void*>(heap.data()),
                          static_cast<const void*>(static_cast<char*>(b.dev) + 100), static_cast<const void*>(nullptr)}) {
        ASSERT_EQ(tavuPointerGetAttributes(&a, p), tavuSuccess);
        EXPECT_EQ(a.type, tavuMemoryTypeUnregistered);
        EXPECT_EQ(a.base, nullptr);
    }
    EXPECT_EQ(tavuPointerGetAttributes(nullptr, b.dev), tavuErrorInvalidValue);
}

// Collects the ids of the work items in the order they ran.
struct Log {
    std::vector<int> order;
};

void record(void* userData, int id) { static_cast<Log*>(userData)->order.push_back(id); }
// Queued work receives a single pointer, which is taken by the log, so each id needs a function of
// its own.
void record1(void* u) { record(u, 1); }
void record2(void* u) { record(u, 2); }
void record3(void* u) { record(u, 3); }

TEST(PlatformTavu, QueuedWorkRunsInOrderAtSynchronisation) {
    tavuStream_t s1 = nullptr, s2 = nullptr;
    ASSERT_EQ(tavuStreamCreate(&s1), tavuSuccess);
    ASSERT_EQ(tavuStreamCreate(&s2), tavuSuccess);
    Log log;
    ASSERT_EQ(tavuLaunchHostFunc(s1, record1, &log), tavuSuccess);
    // Queued between the two items of s1, so that running everything in launch order would give 1,
    // 3, 2 and be noticed.
    ASSERT_EQ(tavuLaunchHostFunc(s2, record3, &log), tavuSuccess);
    ASSERT_EQ(tavuLaunchHostFunc(s1, record2, &log), tavuSuccess);
    EXPECT_TRUE(log.order.empty()) << "work ran before synchronisation";
    ASSERT_EQ(tavuStreamSynchronize(s1), tavuSuccess);
    EXPECT_EQ(log.order, (std::vector<int>{1, 2})) << "only the synchronised stream runs";
    ASSERT_EQ(tavuStreamSynchronize(s1), tavuSuccess);
    EXPECT_EQ(log.order.size(), 2u) << "work runs once";
    // Destroying a stream completes its work.
    ASSERT_EQ(tavuStreamDestroy(s2), tavuSuccess);
    EXPECT_EQ(log.order, (std::vector<int>{1, 2, 3}));
    // The null stream synchronises every stream.
    ASSERT_EQ(tavuLaunchHostFunc(s1, record1, &log), tavuSuccess);
    ASSERT_EQ(tavuLaunchHostFunc(nullptr, record2, &log), tavuSuccess);
    ASSERT_EQ(tavuStreamSynchronize(nullptr), tavuSuccess);
    // Three earlier items plus one from s1 and one from the null stream. Only the number is
    // checked, which leaves the order between streams open.
    EXPECT_EQ(log.order.size(), 5u);
    ASSERT_EQ(tavuStreamDestroy(s1), tavuSuccess);

    EXPECT_EQ(tavuStreamSynchronize(s1), tavuErrorInvalidResourceHandle) << "destroyed stream";
    EXPECT_EQ(tavuLaunchHostFunc(s1, record1, &log), tavuErrorInvalidResourceHandle);
    EXPECT_EQ(tavuStreamDestroy(s1), tavuErrorInvalidResourceHandle);
    // The null stream accepts work and can be synchronised, but it cannot be destroyed.
    EXPECT_EQ(tavuStreamDestroy(nullptr), tavuErrorInvalidResourceHandle);
    EXPECT_EQ(tavuLaunchHostFunc(nullptr, nullptr, &log), tavuErrorInvalidValue);
    EXPECT_EQ(tavuStreamCreate(nullptr), tavuErrorInvalidValue);
    // The refused launches must not have run or queued anything that ran, so the count stays at 5.
    EXPECT_EQ(log.order.size(), 5u);
}

// Work that writes 0x42 over a whole buffer, as a library call would.
struct Fill {
    // The queue keeps only a pointer to this record, so the record and the buffer must both live
    // until the stream is synchronised.
    void* dst;
    size_t bytes;
};
void fill42(void* u) {
    const Fill* f = static_cast<const Fill*>(u);
    std::memset(f->dst, 0x42, f->bytes);
}

TEST(PlatformTavu, MissingSynchronisationIsCaught) {
    tavuStream_t s = nullptr;
    ASSERT_EQ(tavuStreamCreate(&s), tavuSuccess);
    Buffers used(32), other(32);
    Fill fill{used.dev, 32};
    // The second entry points 8 bytes into the pinned buffer. The guard is expected to cover the
    // whole allocation around such a pointer, not just the bytes from there on.
    const void* uses[] = {used.dev, static_cast<char*>(used.pinned) + 8};
    ASSERT_EQ(tavuLaunchHostFuncUsing(s, fill42, &fill, uses, 2), tavuSuccess);

    std::vector<unsigned char> host(32, 0);
    char* dev = static_cast<char*>(used.dev);
    EXPECT_EQ(tavuMemcpy(host.data(), dev + 16, 4, tavuMemcpyDeviceToHost), tavuErrorPendingWork)
        << "read of a result before synchronisation";
    EXPECT_EQ(tavuMemcpy(dev, host.data(), 4, tavuMemcpyHostToDevice), tavuErrorPendingWork)
        << "write into an operand before synchronisation";
    // The destination is not in use; the source alone causes the refusal. The copy reads bytes
    // 0..3, before the declared offset of 8, and is refused all the same.
    EXPECT_EQ(tavuMemcpy(other.dev, used.pinned, 4, tavuMemcpyHostToDevice), tavuErrorPendingWork)
        << "pinned memory the work uses";
    EXPECT_EQ(tavuMemset(dev, 0, 4), tavuErrorPendingWork);
    // A refused free must leave the memory allocated, because the queued fill writes to it during
    // the synchronisation below.
    EXPECT_EQ(tavuFree(used.dev), tavuErrorPendingWork) << "free before synchronisation";
    EXPECT_EQ(tavuHostFree(used.pinned), tavuErrorPendingWork) << "free before synchronisation";
    for (unsigned char v : host) EXPECT_EQ(v, 0);
    // Memory the work does not use is free to move.
    EXPECT_EQ(tavuMemcpy(host.data(), other.dev, 32, tavuMemcpyDeviceToHost), tavuSuccess);

    // Runs the fill and lifts the guard, after which the same buffer can be read and written
    // again.
    ASSERT_EQ(tavuStreamSynchronize(s), tavuSuccess);
    ASSERT_EQ(tavuMemcpy(host.data(), used.dev, 32, tavuMemcpyDeviceToHost), tavuSuccess);
    for (unsigned char v : host) EXPECT_EQ(v, 0x42);
    EXPECT_EQ(tavuMemcpy(used.dev, host.data(), 32, tavuMemcpyHostToDevice), tavuSuccess);
    EXPECT_EQ(tavuStreamDestroy(s), tavuSuccess);
}

// Work that announces its start, runs until the test lets it end, then marks itself done.
struct HeldWork {
    // The flags are atomic because the thread that runs the work and the test's own thread use
    // them at the same time.
    std::atomic<bool> started{false};
    std::atomic<bool> released{false};
    std::atomic<bool> done{false};
};
void held_work(void* u) {
    HeldWork* w = static_cast<HeldWork*>(u);
    w->started = true;
    while (!w->released) std::this_thread::yield();
    // Set last, so whoever reads true knows the work has nothing left to do.
    w->done = true;
}

// Whether the thread `tid` of this process sleeps in the kernel (state S or D in its
// /proc/self/task/TID/stat), as a thread that waits for a lock or a condition does.
bool thread_sleeps(pid_t tid) {
    // If the thread has ended, the file cannot be read, the line stays empty and the function
    // answers false.
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    // The thread name stands in parentheses and may itself contain spaces or a closing
    // parenthesis, so the last one is searched for. In "12 (a) b) S 1" the state S is two
    // characters after it.
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos || nameEnd + 2 >= stat.size()) return false;
    const char state = stat[nameEnd + 2];
    return state == 'S' || state == 'D';
}

// A synchronisation returns only once the stream's work has finished, also
// when another thread took that work from the queue and is still running it.
// The work runs until the synchronising thread sleeps (or has returned), so a
// synchronisation that does not wait returns while it runs, however fast the
// machine.
TEST(PlatformTavu, SynchronisationWaitsForWorkAnotherThreadRuns) {
    for (bool deviceWide : {false, true}) {
        SCOPED_TRACE(deviceWide ? "device synchronisation" : "stream synchronisation");
        tavuStream_t s = nullptr;
        ASSERT_EQ(tavuStreamCreate(&s), tavuSuccess);
        HeldWork work;
        ASSERT_EQ(tavuLaunchHostFunc(s, held_work, &work), tavuSuccess);
        // This thread takes the work from the queue by synchronising and is then held inside it.
        // The wait for started that follows makes sure it has the work before the second thread
        // tries.
        std::thread first([s] { tavuStreamSynchronize(s); });
        while (!work.started) std::this_thread::yield();
        // 0 means that the waiter has not yet published its id, so its state cannot be looked up.
        std::atomic<pid_t> waiterTid{0};
        std::atomic<bool> returned{false};
        // Neither this nor doneAtReturn is atomic. The waiter writes them and the test reads them
        // only after join, which orders the two.
        tavuError_t result = tavuErrorUnknown;
        bool doneAtReturn = false;
        std::thread waiter([&] {
            // The /proc path needs the kernel's thread id, which std::thread does not provide.
            waiterTid = static_cast<pid_t>(syscall(SYS_gettid));
            result = deviceWide ? tavuDeviceSynchronize() : tavuStreamSynchronize(s);
            // Sampled directly after the synchronisation returns. Read later, after the work has
            // been released, it would be true even if the call had not waited.
            doneAtReturn = work.done;
            returned = true;
        });
        while (!returned && (waiterTid == 0 || !thread_sleeps(waiterTid))) std::this_thread::yield();
        // Reached when the waiter sleeps or has returned. Releasing the work any earlier could let
        // it finish first and hide a synchronisation that does not wait.
        work.released = true;
        // Both threads are joined before the checks, since they use the local variables and the
        // stream that is destroyed below.
        waiter.join();
        first.join();
        EXPECT_EQ(result, tavuSuccess);
        EXPECT_TRUE(doneAtReturn) << "returned while the work was still running";
        EXPECT_EQ(tavuStreamDestroy(s), tavuSuccess);
    }
}

void no_work(void*) {}

// Streams created, used and destroyed on one thread while another keeps
// synchronising the whole device: no stream is used after it is gone (the
// sanitizer build catches that) and every queued item runs.
TEST(PlatformTavu, StreamsDestroyedWhileTheDeviceIsSynchronised) {
    std::atomic<bool> stop{false};
    std::thread syncer([&stop] {
        while (!stop) tavuDeviceSynchronize();
    });
    // Atomic because an item may run on either thread: the one synchronising the device or the one
    // destroying the stream.
    std::atomic<int> ran{0};
    // Captures nothing, so it converts to the plain function pointer the runtime takes; the
    // counter travels through the data pointer.
    auto count = [](void* u) { ++*static_cast<std::atomic<int>*>(u); };
    constexpr int kRounds = 2000;
    for (int i = 0; i < kRounds; ++i) {
        tavuStream_t s = nullptr;
        ASSERT_EQ(tavuStreamCreate(&s), tavuSuccess);
        ASSERT_EQ(tavuLaunchHostFunc(s, count, &ran), tavuSuccess);
        // A second item, so the queue may still hold work when the first has been taken by the
        // other thread.
        ASSERT_EQ(tavuLaunchHostFunc(s, no_work, nullptr), tavuSuccess);
        ASSERT_EQ(tavuStreamDestroy(s), tavuSuccess);
    }
    stop = true;
    // The other thread may still be inside a synchronisation when stop is set, so it is joined
    // before the count is read.
    syncer.join();
    // Exactly one run per round: a lower count means a lost item, a higher one an item that ran
    // twice.
    EXPECT_EQ(ran.load(), kRounds);
}

TEST(PlatformTavu, ErrorTextsAreReadableAndDistinct) {
    const tavuError_t codes[] = {tavuSuccess,
                                 tavuErrorInvalidValue,
                                 tavuErrorMemoryAllocation,
                                 tavuErrorInitializationError,
                                 tavuErrorInvalidDevicePointer,
                                 tavuErrorInvalidMemcpyDirection,
                                 tavuErrorInvalidResourceHandle,
                                 tavuErrorInvalidMemoryRange,
                                 tavuErrorPendingWork,
                                 tavuErrorIllegalAddress,
                                 tavuErrorLaunchFailure,
                                 tavuErrorUnknown};
    // Sets drop duplicates, so their sizes equal the number of codes only if no two codes share a
    // text or a name.
    std::set<std::string> texts, names;
    for (tavuError_t e : codes) {
        const std::string text = tavuGetErrorString(e);
        EXPECT_GE(text.size(), 5u) << e;
        texts.insert(text);
        names.insert(tavuGetErrorName(e));
    }
    EXPECT_EQ(texts.size(), sizeof codes / sizeof codes[0]);
    EXPECT_EQ(names.size(), sizeof codes / sizeof codes[0]);
    // A value outside the enumeration must still give some text, because error messages are built
    // from it.
    EXPECT_STRNE(tavuGetErrorString(static_cast<tavuError_t>(12345)), "");
    EXPECT_STREQ(tavuGetErrorString(tavuErrorMemoryAllocation), "out of memory");
}

}  // namespace
