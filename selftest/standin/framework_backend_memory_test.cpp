// The backend owners (library handle, pinned arrays, operand buffers, generic
// descriptors) against the runtime and library stand-ins: where memory comes
// from, what copies touch, and the exceptions of the failure paths.
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <half.hpp>
#include <tavu_standin.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/stderr_capture.hpp"
#include "selftest/support.hpp"

namespace {

using namespace vexotest;

const VexoBackend kBackends[] = {VEXO_HOST_BACKEND, VEXO_TAVU_BACKEND};

tavuMemoryType memory_type(const void* p) {
    tavuPointerAttributes attr{};
    EXPECT_EQ(tavuPointerGetAttributes(&attr, p), tavuSuccess);
    return attr.type;
}

std::string tavu_message(tavuError_t e) { return std::string("TAVU error: ") + tavuGetErrorString(e); }

using selftest::runtime_error_of;

// ---- the Tavu error check --------------------------------------------------

TEST(FrameworkTavuCheck, MessageIsThePrefixAndTheRuntimeText) {
    EXPECT_NO_THROW(tavu_check(tavuSuccess));
    for (tavuError_t e : {tavuErrorInvalidValue, tavuErrorMemoryAllocation, tavuErrorUnknown})
        EXPECT_EQ(runtime_error_of([&] { VEXO_TEST_TAVU_CHECK(e); }), tavu_message(e));
}

// ---- VexoHandle ------------------------------------------------------------

TEST(FrameworkVexoHandle, CreatesAHandlePerBackend) {
    for (VexoBackend b : kBackends) {
        VexoHandle h(b, 3);
        ASSERT_NE(h.get(), nullptr);
        size_t batch = 0;
        EXPECT_EQ(vexoGetBatchSize(h.get(), &batch), vexoStatusSuccess);
        EXPECT_EQ(batch, 3u);
        EXPECT_NO_THROW(h.sync());
    }
}

TEST(FrameworkVexoHandle, FailedCreateThrows) {
    EXPECT_EQ(runtime_error_of([] { VexoHandle h(static_cast<VexoBackend>(7), 2); }), "vexoCreate failed");
}

TEST(FrameworkVexoHandle, SyncWaitsForTheHandlesStream) {
    VexoHandle h(VEXO_TAVU_BACKEND, 1);
    DeviceTensor t(VEXO_TAVU_BACKEND, 16);
    const std::vector<unsigned char> in(16, 0x5A);
    t.write(in.data(), in.size());

    vexoAcceleratorQueue_t stream = nullptr;
    ASSERT_EQ(vexoGetStream(h.get(), &stream), vexoStatusSuccess);
    bool ran = false;
    const void* uses[] = {t.ptr()};
    ASSERT_EQ(tavuLaunchHostFuncUsing(
                  stream, [](void* flag) { *static_cast<bool*>(flag) = true; }, &ran, uses, 1),
              tavuSuccess);

    // Reading back before sync fails: the buffer belongs to queued work.
    std::vector<unsigned char> out(16, 0);
    const std::string early = runtime_error_of([&] { t.read(out.data(), out.size()); });
    EXPECT_EQ(early.rfind("TAVU error: ", 0), 0u) << early;
    EXPECT_FALSE(ran);

    h.sync();
    EXPECT_TRUE(ran);
    t.read(out.data(), out.size());
    EXPECT_EQ(out, in);
}

TEST(FrameworkVexoHandle, FailedStreamQueryThrowsAndHostSyncCallsNothing) {
    // The library no longer knows the handle: the Tavu owner's stream query
    // fails, the host owner's sync asks the library nothing.
    for (VexoBackend b : kBackends) {
        vexotest::start_stderr_capture();
        {
            VexoHandle h(b, 1);
            ASSERT_EQ(vexoDestroy(h.get(), b), vexoStatusSuccess);
            if (b == VEXO_TAVU_BACKEND)
                EXPECT_EQ(runtime_error_of([&] { h.sync(); }), "vexoGetStream failed");
            else
                EXPECT_NO_THROW(h.sync());
        }  // the destructor ignores the failing destroy
        vexotest::captured_stderr();
    }
}

// ---- PinnedArray -----------------------------------------------------------

TEST(FrameworkPinnedArray, MemoryKindSizeAndRelease) {
    const void* released = nullptr;
    {
        PinnedArray<VexotROI> rois(VEXO_TAVU_BACKEND, 2);
        EXPECT_EQ(rois.size(), 2u);  // elements, not bytes
        EXPECT_EQ(memory_type(rois.data()), tavuMemoryTypeHost);
        rois[1].xywhROI.roiWidth = 17;
        EXPECT_EQ(rois.data()[1].xywhROI.roiWidth, 17);
        released = rois.data();
    }
    EXPECT_EQ(memory_type(released), tavuMemoryTypeUnregistered);

    PinnedArray<unsigned int> host(VEXO_HOST_BACKEND, 5);
    EXPECT_EQ(host.size(), 5u);
    EXPECT_EQ(memory_type(host.data()), tavuMemoryTypeUnregistered);
}

TEST(FrameworkPinnedArray, HostHalfElementsStartAtPositiveZero) {
    PinnedArray<half_float::half> a(VEXO_HOST_BACKEND, 64);
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::uint16_t bits;
        std::memcpy(&bits, &a[i], sizeof bits);
        ASSERT_EQ(bits, 0u) << i;
    }
}

TEST(FrameworkPinnedArray, FailedAllocationsThrow) {
    // Too large for the runtime.
    const std::size_t huge = std::size_t(1) << 40;
    void* probe = nullptr;
    const tavuError_t e = tavuHostMalloc(&probe, huge * sizeof(float), 0);
    ASSERT_NE(e, tavuSuccess);
    EXPECT_EQ(runtime_error_of([&] { PinnedArray<float> a(VEXO_TAVU_BACKEND, huge); }),
              tavu_message(e) + ", in the suite's call tavuHostMalloc of 4398046511104 bytes");
    // A byte count that does not fit in size_t is refused on both backends before
    // anything is allocated, instead of allocating a wrapped-around size.
    const std::size_t overflowing = std::numeric_limits<std::size_t>::max() / 2;
    for (VexoBackend b : kBackends) EXPECT_THROW(PinnedArray<float>(b, overflowing), std::bad_alloc);
}

// ---- DeviceTensor ----------------------------------------------------------

TEST(FrameworkDeviceTensor, MemoryKindAndRelease) {
    const void* released = nullptr;
    {
        DeviceTensor t(VEXO_TAVU_BACKEND, 100);
        EXPECT_EQ(memory_type(t.ptr()), tavuMemoryTypeDevice);
        released = t.ptr();
    }
    EXPECT_EQ(memory_type(released), tavuMemoryTypeUnregistered);
    DeviceTensor h(VEXO_HOST_BACKEND, 100);
    ASSERT_NE(h.ptr(), nullptr);
    EXPECT_EQ(memory_type(h.ptr()), tavuMemoryTypeUnregistered);
}

TEST(FrameworkDeviceTensor, CopiesTouchExactlyTheBytesGivenFromTheStart) {
    for (VexoBackend b : kBackends) {
        SCOPED_TRACE(backend_name(b));
        DeviceTensor t(b, 32);
        std::vector<unsigned char> a(32), c(8, 0xEE), out(32, 0);
        for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<unsigned char>(i + 1);
        t.write(a.data(), 32);
        t.write(c.data(), 8);  // the first 8 bytes only
        t.read(out.data(), 12);
        for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(out[i], i < 8 ? 0xEE : i + 1) << i;
        for (std::size_t i = 12; i < 32; ++i) EXPECT_EQ(out[i], 0) << i;  // read only 12
    }
}

TEST(FrameworkDeviceTensor, CopiesPastTheBufferFail) {
    std::vector<unsigned char> host(65, 1);
    // Tavu backend: the runtime refuses, and the owner reports its text and the copy.
    {
        DeviceTensor t(VEXO_TAVU_BACKEND, 64);
        t.write(host.data(), 64);
        const tavuError_t e = tavuMemcpy(host.data(), t.ptr(), 65, tavuMemcpyDeviceToHost);
        ASSERT_NE(e, tavuSuccess);
        EXPECT_EQ(runtime_error_of([&] { t.read(host.data(), 65); }),
                  tavu_message(e) + ", in the suite's call tavuMemcpy of 65 bytes from a Tavu buffer of 64 bytes");
        const tavuError_t w = tavuMemcpy(t.ptr(), host.data(), 65, tavuMemcpyHostToDevice);
        ASSERT_NE(w, tavuSuccess);
        EXPECT_EQ(runtime_error_of([&] { t.write(host.data(), 65); }),
                  tavu_message(w) + ", in the suite's call tavuMemcpy of 65 bytes to a Tavu buffer of 64 bytes");
        // The owner is unchanged and still usable.
        std::vector<unsigned char> back(64, 0);
        t.read(back.data(), 64);
        EXPECT_EQ(back, std::vector<unsigned char>(64, 1));
    }
    // Host backend: the same copy would overrun the heap buffer; it throws.
    {
        DeviceTensor t(VEXO_HOST_BACKEND, 64);
        EXPECT_THROW(t.write(host.data(), 65), std::out_of_range);
        EXPECT_THROW(t.read(host.data(), 65), std::out_of_range);
        EXPECT_NO_THROW(t.write(host.data(), 64));
        EXPECT_NO_THROW(t.read(host.data(), 0));
    }
}

TEST(FrameworkDeviceTensor, FailedAllocationsThrow) {
    const std::size_t huge = std::size_t(1) << 40;
    void* probe = nullptr;
    const tavuError_t e = tavuMalloc(&probe, huge);
    ASSERT_NE(e, tavuSuccess);
    EXPECT_EQ(runtime_error_of([&] { DeviceTensor t(VEXO_TAVU_BACKEND, huge); }),
              tavu_message(e) + ", in the suite's call tavuMalloc of 1099511627776 bytes");
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer aborts on an impossible heap allocation";
#else
    // Host backend: a failed allocation is reported, never handed out as a
    // null buffer.
    EXPECT_THROW(DeviceTensor(VEXO_HOST_BACKEND, std::size_t(1) << 62), std::bad_alloc);
#endif
}

// ---- GenericDescriptor ownership ----------------------------------------------

// The library reads the record from pinned host memory on the Tavu backend,
// from ordinary memory on the host backend.
TEST(FrameworkGenericDescriptorOwner, RecordMemoryKindPerBackend) {
    for (VexoBackend b : kBackends) {
        SCOPED_TRACE(backend_name(b));
        GenericDescriptor d(b, {2, 5, 12, 19}, DType::I8, VexotLayout::NHWC, 3);
        EXPECT_EQ(memory_type(d.get()), b == VEXO_TAVU_BACKEND ? tavuMemoryTypeHost : tavuMemoryTypeUnregistered);
    }
}

TEST(FrameworkGenericDescriptorOwner, ReleasesItsPinnedRecord) {
    const void* released = nullptr;
    {
        GenericDescriptor d(VEXO_TAVU_BACKEND, {2, 24, 35}, DType::U8, VexotLayout::NCHW, -1);
        EXPECT_EQ(memory_type(d.get()), tavuMemoryTypeHost);
        released = d.get();
    }
    EXPECT_EQ(memory_type(released), tavuMemoryTypeUnregistered);
}

}  // namespace
