// The library core: handle calls, element access, regions, the call-time
// argument checks and work submission on both backends.

#include "platform/vexo/internal.hpp"
#include "framework/stderr_capture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace vexo_impl;

// Memory the checks in these tests accept; nothing is submitted with it.
Uses scratchUses;

// Tests that loop over this table hold for both backends. They put name(b) in a SCOPED_TRACE, so a
// failure message says which backend it came from.
const VexoBackend kBackends[] = {VEXO_HOST_BACKEND, VEXO_TAVU_BACKEND};

const char* name(VexoBackend b) { return b == VEXO_TAVU_BACKEND ? "TAVU" : "HOST"; }

// ---- handle calls ----

TEST(PlatformVexoHandle, LifecycleOnBothBackends) {
    // The order of calls is the point here: each step relies on the state the step before left,
    // and the handle is used again after a refused destroy and once more after the successful one.
    for (VexoBackend b : kBackends) {
        SCOPED_TRACE(name(b));
        vexoHandle_t handle = nullptr;
        ASSERT_EQ(vexoCreate(&handle, 4, 0, nullptr, b), vexoStatusSuccess);
        ASSERT_NE(handle, nullptr);
        size_t batchSize = 0;
        EXPECT_EQ(vexoGetBatchSize(handle, &batchSize), vexoStatusSuccess);
        EXPECT_EQ(batchSize, 4u);
        EXPECT_EQ(vexoSetBatchSize(handle, 16), vexoStatusSuccess);
        // Cleared so that a getter which reports success without writing its output can't pass on
        // the 4 left over from the first query.
        batchSize = 0;
        EXPECT_EQ(vexoGetBatchSize(handle, &batchSize), vexoStatusSuccess);
        EXPECT_EQ(batchSize, 16u);
        // An unknown backend value is refused and leaves the handle intact.
        EXPECT_EQ(vexoDestroy(handle, static_cast<VexoBackend>(99)), vexoStatusNotImplemented);
        // Cleared again: reading 16 here shows that the refused destroy kept both the handle and
        // its stored batch size.
        batchSize = 0;
        EXPECT_EQ(vexoGetBatchSize(handle, &batchSize), vexoStatusSuccess);
        EXPECT_EQ(batchSize, 16u);
        EXPECT_EQ(vexoDestroy(handle, b), vexoStatusSuccess);
        // A destroyed handle is no longer accepted (and not touched).
        EXPECT_EQ(vexoDestroy(handle, b), vexoStatusBadParm);
        EXPECT_EQ(vexoGetBatchSize(handle, &batchSize), vexoStatusBadParm);
    }
}

TEST(PlatformVexoHandle, DestroyWithTheOtherBackendSucceeds) {
    for (VexoBackend b : kBackends) {
        SCOPED_TRACE(name(b));
        vexoHandle_t handle = nullptr;
        ASSERT_EQ(vexoCreate(&handle, 4, 0, nullptr, b), vexoStatusSuccess);
        // The backend passed to destroy need not be the one the handle was created with. It only
        // has to be a known value, unlike the 99 in the lifecycle test.
        const VexoBackend other = b == VEXO_HOST_BACKEND ? VEXO_TAVU_BACKEND : VEXO_HOST_BACKEND;
        EXPECT_EQ(vexoDestroy(handle, other), vexoStatusSuccess);
    }
}

TEST(PlatformVexoHandle, NullArgumentsAreRefusedWithADiagnostic) {
    // A working handle for the two "into null" getter cases, so that the null output pointer is
    // the only thing wrong with those calls.
    vexoHandle_t live = nullptr;
    ASSERT_EQ(vexoCreate(&live, 1, 0, nullptr, VEXO_TAVU_BACKEND), vexoStatusSuccess);
    size_t batchSize = 0;
    vexoAcceleratorQueue_t stream = nullptr;
    struct Case {
        const char* what;
        // std::function lets lambdas with and without captures share one table. Those with [&]
        // refer to live, batchSize and stream, which therefore have to be declared before the
        // table and outlive the loop.
        std::function<vexoStatus_t()> call;
    };
    const Case cases[] = {
        {"destroy null handle (host)", [] { return vexoDestroy(nullptr, VEXO_HOST_BACKEND); }},
        {"destroy null handle (tavu)", [] { return vexoDestroy(nullptr, VEXO_TAVU_BACKEND); }},
        {"set batch size of null", [] { return vexoSetBatchSize(nullptr, 3); }},
        {"get batch size of null", [&] { return vexoGetBatchSize(nullptr, &batchSize); }},
        {"get batch size into null", [&] { return vexoGetBatchSize(live, nullptr); }},
        {"get stream of null", [&] { return vexoGetStream(nullptr, &stream); }},
        {"get stream into null", [&] { return vexoGetStream(live, nullptr); }},
        {"create into null", [] { return vexoCreate(nullptr, 4, 0, nullptr, VEXO_HOST_BACKEND); }},
    };
    for (const Case& c : cases) {
        // Capture is restarted for each case, so the text searched below was written by this call
        // and not by an earlier one. The log is fetched before the expectations run.
        vexotest::start_stderr_capture();
        const vexoStatus_t status = c.call();
        const std::string log = vexotest::captured_stderr();
        EXPECT_EQ(status, vexoStatusBadParm) << c.what;
        EXPECT_NE(log.find("Dereferencing nullptr"), std::string::npos) << c.what << ": " << log;
    }
    EXPECT_EQ(vexoDestroy(live, VEXO_TAVU_BACKEND), vexoStatusSuccess);
}

TEST(PlatformVexoHandle, CreateWithAnUnknownBackendFails) {
    vexoHandle_t handle = nullptr;
    // The handle starts as null and must still be null afterwards, so a failed create hands
    // nothing back that a caller might try to destroy.
    EXPECT_EQ(vexoCreate(&handle, 4, 0, nullptr, static_cast<VexoBackend>(99)), vexoStatusNotImplemented);
    EXPECT_EQ(handle, nullptr);
}

TEST(PlatformVexoHandle, StreamsOfTheBackends) {
    // Four handles cover the stream cases: t1 and t2 get streams of their own, given is created on
    // the caller's stream, and host belongs to the backend without streams.
    vexoHandle_t t1 = nullptr, t2 = nullptr, host = nullptr, given = nullptr;
    ASSERT_EQ(vexoCreate(&t1, 2, 0, nullptr, VEXO_TAVU_BACKEND), vexoStatusSuccess);
    ASSERT_EQ(vexoCreate(&t2, 2, 0, nullptr, VEXO_TAVU_BACKEND), vexoStatusSuccess);
    ASSERT_EQ(vexoCreate(&host, 2, 0, nullptr, VEXO_HOST_BACKEND), vexoStatusSuccess);
    tavuStream_t own = nullptr;
    ASSERT_EQ(tavuStreamCreate(&own), tavuSuccess);
    ASSERT_EQ(vexoCreate(&given, 2, 0, own, VEXO_TAVU_BACKEND), vexoStatusSuccess);

    vexoAcceleratorQueue_t s1 = nullptr, s2 = nullptr, sg = nullptr;
    ASSERT_EQ(vexoGetStream(t1, &s1), vexoStatusSuccess);
    ASSERT_EQ(vexoGetStream(t2, &s2), vexoStatusSuccess);
    ASSERT_EQ(vexoGetStream(given, &sg), vexoStatusSuccess);
    EXPECT_NE(s1, nullptr);
    EXPECT_NE(s1, s2) << "each Tavu handle has its own stream";
    EXPECT_EQ(sg, own) << "a stream given at creation is the handle's stream";
    // Shows that s1 is a working stream while t1 lives, which gives meaning to the invalid-handle
    // error expected from the same call after t1 is destroyed.
    EXPECT_EQ(tavuStreamSynchronize(s1), tavuSuccess);

    // The host backend has no stream: the query fails and yields null.
    vexoAcceleratorQueue_t sh = own;
    // sh starts out as the non-null own, so finding null afterwards proves that the failing query
    // wrote its output and did not just leave it alone.
    EXPECT_NE(vexoGetStream(host, &sh), vexoStatusSuccess);
    EXPECT_EQ(sh, nullptr);

    // The raw value s1 is kept past the destroy on purpose: synchronising on it must now report an
    // invalid handle. The stream own gets the same treatment below with the opposite result, so
    // the test has to destroy it itself.
    EXPECT_EQ(vexoDestroy(t1, VEXO_TAVU_BACKEND), vexoStatusSuccess);
    EXPECT_EQ(tavuStreamSynchronize(s1), tavuErrorInvalidResourceHandle) << "the handle's own stream goes with it";
    EXPECT_EQ(vexoDestroy(given, VEXO_TAVU_BACKEND), vexoStatusSuccess);
    EXPECT_EQ(tavuStreamSynchronize(own), tavuSuccess) << "a given stream stays the caller's";
    EXPECT_EQ(tavuStreamDestroy(own), tavuSuccess);
    EXPECT_EQ(vexoDestroy(t2, VEXO_TAVU_BACKEND), vexoStatusSuccess);
    EXPECT_EQ(vexoDestroy(host, VEXO_HOST_BACKEND), vexoStatusSuccess);
}

TEST(PlatformVexoHandle, StatusStrings) {
    std::set<std::string> texts;
    // Codes 0 down to -29 make 30 values. The set drops equal texts, so a size of 30 means that no
    // two codes share a message. The values -30 and 1 checked below lie just outside each end of
    // that range.
    for (int s = 0; s >= -29; --s) {
        const char* t = vexoGetStatusString(static_cast<VexoStatus>(s));
        ASSERT_NE(t, nullptr);
        texts.insert(t);
    }
    EXPECT_EQ(texts.size(), 30u);
    EXPECT_STREQ(vexoGetStatusString(static_cast<VexoStatus>(-30)), "unknown status");
    EXPECT_STREQ(vexoGetStatusString(static_cast<VexoStatus>(1)), "unknown status");
}

// ---- element access ----

TEST(PlatformVexoElements, StoreRulesPerType) {
    // One input value with the two results expected from the two store functions. The results are
    // compared after load has turned the stored element back into a number.
    struct Case {
        VexotDataType t;
        double v;
        double rounded;  // store_round_sat, read back
        double raw;      // store_raw, read back
    };
    // Worked through: 0.7 is 1.4 x 2^-1, and 0.4 x 1024 = 409.6. Keeping 409 gives (1 + 409/1024)
    // / 2 = 0.69970703125, whereas rounding to 410 would give 0.7001953125. F16 stores therefore
    // truncate, even in the rounding variant.
    const double half07 = 0.69970703125;  // 0.7 with the surplus mantissa bits cut
    // For integer types the rounding store takes ties to the even neighbour and then clamps: 2.5
    // gives 2, 3.5 gives 4, and 127.5 as I8 rounds to 128 and is clamped to 127. The raw store
    // drops the fraction, so 3.5 gives 3 and -3.7 gives -3, but it clamps as well. NaN becomes 0
    // in both. As F16, 65519 is cut to 65504, the largest finite value.
    const Case cases[] = {
        {VexotDataType::U8, 2.5, 2, 2},       {VexotDataType::U8, 3.5, 4, 3},
        {VexotDataType::U8, 200.9, 201, 200}, {VexotDataType::U8, 300, 255, 255},
        {VexotDataType::U8, -1.5, 0, 0},      {VexotDataType::U8, NAN, 0, 0},
        {VexotDataType::I8, -3.7, -4, -3},    {VexotDataType::I8, -0.5, 0, 0},
        {VexotDataType::I8, -200, -128, -128}, {VexotDataType::I8, 127.5, 127, 127},
        {VexotDataType::I16, 40000, 32767, 32767}, {VexotDataType::I16, -32768.4, -32768, -32768},
        {VexotDataType::I16, 1234.5, 1234, 1234},
        {VexotDataType::F32, 0.1, 0.1f, 0.1f}, {VexotDataType::F32, -2.5, -2.5, -2.5},
        {VexotDataType::F16, 0.7, half07, half07}, {VexotDataType::F16, 11.0 / 255, 0.043121337890625, 0.043121337890625},
        {VexotDataType::F16, 65519.0, 65504, 65504},
    };
    for (const Case& c : cases) {
        unsigned char buf[16];
        // Element 1 is the target, and the fill pattern around it acts as a guard. For F32 the
        // store may change bytes 4 to 7 only; the loops below check bytes 0 to 3 and 8 to 15.
        std::memset(buf, 0xEE, sizeof buf);
        const size_t bytes = dtype_bytes(c.t);
        store_round_sat(buf, c.t, 1, c.v);
        EXPECT_EQ(load(buf, c.t, 1), c.rounded) << "type " << unsigned(c.t) << " value " << c.v;
        for (size_t i = 0; i < bytes; ++i) EXPECT_EQ(buf[i], 0xEE) << "element 0 touched";
        for (size_t i = 2 * bytes; i < sizeof buf; ++i) EXPECT_EQ(buf[i], 0xEE) << "element 2 touched";
        store_raw(buf, c.t, 1, c.v);
        EXPECT_EQ(load(buf, c.t, 1), c.raw) << "raw, type " << unsigned(c.t) << " value " << c.v;
    }
    // An unknown type has size 0 instead of raising an error, so a caller has to tell that value
    // apart before using it as an element size.
    EXPECT_EQ(dtype_bytes(static_cast<VexotDataType>(42)), 0u);
    EXPECT_TRUE(dtype_supported(VexotDataType::I16));
    EXPECT_FALSE(dtype_supported(VexotDataType::U16));
    EXPECT_EQ(type_min(VexotDataType::I8), -128.0);
    EXPECT_EQ(type_max(VexotDataType::U8), 255.0);
    // The limits of F16 are infinite, unlike those of the integer types, so type_max can't be used
    // to find its largest finite value, 65504.
    EXPECT_TRUE(std::isinf(type_max(VexotDataType::F16)));
}

TEST(PlatformVexoElements, RegionViews) {
    // The same bytes are read below through both region types. This works because the corner view
    // and the origin-and-size view of a VexotROI share storage; the type argument alone decides
    // what the numbers mean.
    VexotROI r{};
    r.ltrbROI.lt = {2, 1};
    r.ltrbROI.rb = {9, 5};
    // The right and bottom corners are inclusive, so the width is 9 - 2 + 1 = 8 and the height 5 -
    // 1 + 1 = 5. Read as XYWH, the same numbers give width 9 and height 5 directly.
    const Rect ltrb = roi_rect(r, VexotRoiType::LTRB);
    EXPECT_EQ(ltrb.x, 2); EXPECT_EQ(ltrb.y, 1); EXPECT_EQ(ltrb.w, 8); EXPECT_EQ(ltrb.h, 5);
    const Rect xywh = roi_rect(r, VexotRoiType::XYWH);
    EXPECT_EQ(xywh.x, 2); EXPECT_EQ(xywh.y, 1); EXPECT_EQ(xywh.w, 9); EXPECT_EQ(xywh.h, 5);

    // The 3D corners are inclusive on each axis too: 11 - 4 + 1 = 8 wide, 8 - 3 + 1 = 6 high and 2
    // - 1 + 1 = 2 deep.
    VexotROI3D v{};
    v.ltfrbbROI.ltf = {4, 3, 1};
    v.ltfrbbROI.rbb = {11, 8, 2};
    const Box b = roi3d_box(v, VexotRoi3DType::LTFRBB);
    EXPECT_EQ(b.x, 4); EXPECT_EQ(b.y, 3); EXPECT_EQ(b.z, 1);
    EXPECT_EQ(b.w, 8); EXPECT_EQ(b.h, 6); EXPECT_EQ(b.d, 2);
}

// ---- argument checks ----

// A padded descriptor as the suite builds them (rows padded to the next
// multiple of 8 above the width).
VexotDesc image_desc(Vexo32u n, Vexo32u c, Vexo32u h, Vexo32u w, VexotDataType t, bool packed) {
    // A width of 12 gives 16 and a width of 55 gives 56. A width that is already a multiple of 8
    // still grows, 48 to 56, so each row has at least one padding column and code that confuses
    // width with stride shows up.
    const Vexo32u pw = (w / 8 + 1) * 8;
    VexotDesc d{};
    d.numDims = 4;
    d.dataType = t;
    d.n = n; d.c = c; d.h = h; d.w = w;
    if (packed) {
        d.layout = VexotLayout::NHWC;
        // Strides count elements, not bytes, in the order n, c, h, w. In the packed form
        // neighbouring channels are 1 apart and pixels c apart; in the planar form below, pixels
        // are 1 apart and planes h * pw apart.
        d.strides = {c * h * pw, 1, c * pw, c};
    } else {
        d.layout = VexotLayout::NCHW;
        d.strides = {c * h * pw, h * pw, pw, 1};
    }
    return d;
}

// Owns one handle and the memory a test uses with it, and releases both when the test leaves its
// scope, including after a failed ASSERT. Pointers from device, host_pinned and operand must not
// be freed by the test.
struct Fixture {
    explicit Fixture(VexoBackend b) : backend(b) {
        // EXPECT is used here and in the allocators because a fatal ASSERT expands to a bare
        // return, which a constructor or a function with a result can't contain.
        EXPECT_EQ(vexoCreate(&handle, 2, 0, nullptr, b), vexoStatusSuccess);
    }
    ~Fixture() {
        vexoAcceleratorQueue_t s = nullptr;
        // Queued work has to finish first, since freeing memory that pending work uses is refused
        // with tavuErrorPendingWork and would leave it allocated. The stream has to be fetched
        // before the handle goes. On the host backend the query fails and there is nothing to wait
        // for.
        if (vexoGetStream(handle, &s) == vexoStatusSuccess) tavuStreamSynchronize(s);
        vexoDestroy(handle, backend);
        for (void* p : dev) tavuFree(p);
        for (void* p : pinned) tavuHostFree(p);
    }
    void* device(size_t bytes) {
        void* p = nullptr;
        EXPECT_EQ(tavuMalloc(&p, bytes), tavuSuccess);
        dev.push_back(p);
        return p;
    }
    void* host_pinned(size_t bytes) {
        void* p = nullptr;
        EXPECT_EQ(tavuHostMalloc(&p, bytes, 0), tavuSuccess);
        pinned.push_back(p);
        return p;
    }
    // Memory for an operand of this backend.
    void* operand(size_t bytes) {
        if (backend == VEXO_TAVU_BACKEND) return device(bytes);
        // Each operand is a separate vector. When the outer vector grows, the inner ones are moved
        // and keep their buffers, so pointers handed out earlier stay valid.
        heap.emplace_back(bytes);
        return heap.back().data();
    }
    // Gives the checks the reference they take. It needs a handle that was created successfully,
    // as it dereferences without a test.
    const Handle& h() const { return *handle; }

    VexoBackend backend;
    vexoHandle_t handle = nullptr;
    std::vector<void*> dev, pinned;
    std::vector<std::vector<unsigned char>> heap;
};

TEST(PlatformVexoChecks, HandleAndBackend) {
    Fixture host(VEXO_HOST_BACKEND), tavu(VEXO_TAVU_BACKEND);
    Handle* out = nullptr;
    EXPECT_EQ(check_handle(host.handle, VEXO_HOST_BACKEND, &out), VEXO_SUCCESS);
    // The check hands back the very handle it was given. The output is optional: the submission
    // test passes null for it.
    EXPECT_EQ(out, host.handle);
    EXPECT_EQ(check_handle(tavu.handle, VEXO_TAVU_BACKEND, &out), VEXO_SUCCESS);
    EXPECT_NE(check_handle(host.handle, VEXO_TAVU_BACKEND, &out), VEXO_SUCCESS) << "wrong backend";
    EXPECT_NE(check_handle(tavu.handle, VEXO_HOST_BACKEND, &out), VEXO_SUCCESS) << "wrong backend";
    EXPECT_NE(check_handle(tavu.handle, static_cast<VexoBackend>(7), &out), VEXO_SUCCESS);
    EXPECT_NE(check_handle(nullptr, VEXO_HOST_BACKEND, &out), VEXO_SUCCESS);
    // After the destroy, dead still holds its old non-null value, so this case is separate from
    // the null case above: the check must recognise that the handle is no longer live.
    vexoHandle_t dead = nullptr;
    ASSERT_EQ(vexoCreate(&dead, 1, 0, nullptr, VEXO_HOST_BACKEND), vexoStatusSuccess);
    ASSERT_EQ(vexoDestroy(dead, VEXO_HOST_BACKEND), vexoStatusSuccess);
    EXPECT_NE(check_handle(dead, VEXO_HOST_BACKEND, &out), VEXO_SUCCESS) << "destroyed handle";
}

TEST(PlatformVexoChecks, ImageOperandMemory) {
    const VexotDesc d = image_desc(2, 3, 4, 12, VexotDataType::F32, true);
    const size_t bytes = img_slots(d) * 4;
    // Width 12 is padded to 16, so the operand takes 2 x 3 x 4 x 16 slots of 4 bytes, or 1536
    // bytes. The padding counts towards the memory an operand must provide.
    ASSERT_EQ(bytes, 2u * 3 * 4 * 16 * 4);

    Fixture tavu(VEXO_TAVU_BACKEND);
    void* exact = tavu.device(bytes);
    // Together with exact this pins the limit: 1536 bytes pass and 1535 fail. What counts is the
    // space from the given pointer to the end of its allocation, so exact + 4, with 1532 bytes
    // left, fails as well.
    void* shortBuf = tavu.device(bytes - 1);
    void* pinned = tavu.host_pinned(bytes);
    std::vector<unsigned char> heap(bytes);
    EXPECT_EQ(check_image(tavu.h(), exact, &d, scratchUses), VEXO_SUCCESS);
    EXPECT_NE(check_image(tavu.h(), shortBuf, &d, scratchUses), VEXO_SUCCESS) << "buffer one byte short";
    EXPECT_NE(check_image(tavu.h(), static_cast<char*>(exact) + 4, &d, scratchUses), VEXO_SUCCESS)
        << "pointer into the buffer leaves too little";
    EXPECT_NE(check_image(tavu.h(), heap.data(), &d, scratchUses), VEXO_SUCCESS) << "host pointer on the Tavu backend";
    EXPECT_NE(check_image(tavu.h(), pinned, &d, scratchUses), VEXO_SUCCESS) << "pinned pointer on the Tavu backend";
    EXPECT_NE(check_image(tavu.h(), nullptr, &d, scratchUses), VEXO_SUCCESS);
    EXPECT_NE(check_image(tavu.h(), exact, nullptr, scratchUses), VEXO_SUCCESS);
    // Has the right size and was valid device memory a moment ago, so only its having been freed
    // can be the reason for refusal.
    void* freed = nullptr;
    ASSERT_EQ(tavuMalloc(&freed, bytes), tavuSuccess);
    ASSERT_EQ(tavuFree(freed), tavuSuccess);
    EXPECT_NE(check_image(tavu.h(), freed, &d, scratchUses), VEXO_SUCCESS) << "freed device memory";

    Fixture host(VEXO_HOST_BACKEND);
    // The host backend takes ordinary and pinned host memory alike, while the Tavu backend above
    // refused both of these same pointers.
    EXPECT_EQ(check_image(host.h(), heap.data(), &d, scratchUses), VEXO_SUCCESS);
    EXPECT_EQ(check_image(host.h(), pinned, &d, scratchUses), VEXO_SUCCESS);
    EXPECT_NE(check_image(host.h(), exact, &d, scratchUses), VEXO_SUCCESS) << "device pointer on the host backend";
    EXPECT_NE(check_image(host.h(), static_cast<char*>(pinned) + 1, &d, scratchUses), VEXO_SUCCESS)
        << "pinned buffer too short";
}

TEST(PlatformVexoChecks, ImageDescriptors) {
    Fixture tavu(VEXO_TAVU_BACKEND);
    // 64 KiB is more than the largest accepted case needs (one-channel F16: 2 x 36 x 56 slots of 2
    // bytes, 8064 bytes), so the outcome of a case depends on its descriptor and not on a short
    // buffer.
    void* buf = tavu.device(1 << 16);
    struct Case {
        const char* what;
        VexotDesc d;
        bool ok;
    };
    // Takes the descriptor by value, so each change is made to a copy and pkd and pln stay valid
    // for the other cases.
    auto with = [](VexotDesc d, auto change) { change(d); return d; };
    const VexotDesc pkd = image_desc(2, 3, 4, 12, VexotDataType::U8, true);
    const VexotDesc pln = image_desc(2, 3, 4, 12, VexotDataType::I8, false);
    // The overlap cases follow from the extent of the inner axes. A packed row of 12 pixels with 3
    // channels covers 36 slots, so an hStride of 33 is too small. A planar plane reaches 3 x 16 +
    // 12 = 60 slots, so a cStride of 59 is one short. The image stride must cover a whole image
    // even when n is 1 and no second image follows.
    const Case cases[] = {
        {"packed", pkd, true},
        {"planar", pln, true},
        {"one-channel planar", image_desc(2, 1, 36, 55, VexotDataType::F16, false), true},
        {"dense packed", with(pkd, [](VexotDesc& d) { d.strides = {144, 1, 36, 3}; }), true},
        {"I16", with(pln, [](VexotDesc& d) { d.dataType = VexotDataType::I16; }), true},
        {"numDims 3", with(pkd, [](VexotDesc& d) { d.numDims = 3; }), false},
        {"unsupported type", with(pkd, [](VexotDesc& d) { d.dataType = VexotDataType::U32; }), false},
        {"voxel layout", with(pkd, [](VexotDesc& d) { d.layout = VexotLayout::NCDHW; }), false},
        {"packed strides with planar layout", with(pkd, [](VexotDesc& d) { d.layout = VexotLayout::NCHW; }), false},
        {"pixels overlap", with(pkd, [](VexotDesc& d) { d.strides.wStride = 2; }), false},
        {"rows overlap", with(pkd, [](VexotDesc& d) { d.strides.hStride = 33; }), false},
        {"planes overlap", with(pln, [](VexotDesc& d) { d.strides.cStride = 59; }), false},
        {"images overlap", with(pln, [](VexotDesc& d) { d.strides.nStride = 100; }), false},
        {"single image too short", with(pln, [](VexotDesc& d) { d.n = 1; d.strides.nStride = 10; }), false},
        // 2^31 images of 2^31 F32 slots: a byte count of 2^64, which wraps to 0.
        {"byte count past the address range", with(pln, [](VexotDesc& d) {
             // F32 matters here: 2^62 slots only reach 2^64 bytes at 4 bytes each. With a single
             // pixel per image the strides themselves don't overlap, so the overflow is what must
             // cause the refusal; a wrapped size of 0 would fit in the buffer.
             d.dataType = VexotDataType::F32;
             d.n = 1u << 31; d.c = 1; d.h = 1; d.w = 1;
             d.strides = {1u << 31, 1, 1, 1};
         }), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(check_image(tavu.h(), buf, &c.d, scratchUses) == VEXO_SUCCESS, c.ok) << c.what;

    // A descriptor the library would have to read from device memory.
    VexotDesc* devDesc = static_cast<VexotDesc*>(tavu.device(sizeof(VexotDesc)));
    // The contents equal pkd, which was accepted above, so the refusal comes from where the
    // descriptor lives and not from what it says.
    ASSERT_EQ(tavuMemcpy(devDesc, &pkd, sizeof pkd, tavuMemcpyHostToDevice), tavuSuccess);
    EXPECT_NE(check_image(tavu.h(), buf, devDesc, scratchUses), VEXO_SUCCESS);
}

TEST(PlatformVexoChecks, HostArraysAndRegions) {
    Fixture tavu(VEXO_TAVU_BACKEND);
    VexotROI* pinned = static_cast<VexotROI*>(tavu.host_pinned(2 * sizeof(VexotROI)));
    void* dev = tavu.device(2 * sizeof(VexotROI));
    std::vector<VexotROI> heap(2);
    EXPECT_EQ(check_host_array(tavu.h(), pinned, 2 * sizeof(VexotROI), scratchUses), VEXO_SUCCESS);
    EXPECT_EQ(check_host_array(tavu.h(), heap.data(), 2 * sizeof(VexotROI), scratchUses), VEXO_SUCCESS);
    // The array holds two regions and room for three is asked for, which shows that the size of a
    // pinned allocation is checked as well as its kind.
    EXPECT_NE(check_host_array(tavu.h(), pinned, 3 * sizeof(VexotROI), scratchUses), VEXO_SUCCESS) << "pinned array too short";
    EXPECT_NE(check_host_array(tavu.h(), dev, 2 * sizeof(VexotROI), scratchUses), VEXO_SUCCESS) << "array in device memory";
    EXPECT_NE(check_host_array(tavu.h(), nullptr, 4, scratchUses), VEXO_SUCCESS);

    // Two images of 48 x 36 pixels with rows padded to 56. A region is held against the width of
    // 48, not the padded row: x = 1 with w = 48 ends at 49 and is refused although that column
    // exists in memory.
    const VexotDesc d = image_desc(2, 3, 36, 48, VexotDataType::U8, true);
    auto xywh = [](int x, int y, int w, int h) {
        VexotROI r{};
        r.xywhROI = {{x, y}, w, h};
        return r;
    };
    auto ltrb = [](int l, int t, int r, int b) {
        VexotROI v{};
        v.ltrbROI = {{l, t}, {r, b}};
        return v;
    };
    struct Case {
        const char* what;
        VexotROI second;  // the first image's region is always the whole image
        VexotRoiType type;
        bool ok;
    };
    // Corners are inclusive, so (47, 35) is the last pixel and 48 is outside. An empty region may
    // start right at the edge, at (48, 36). The last two cases use the same four numbers: as
    // corners they end at column 40, but as origin and size they end at 12 + 40 = 52, past the
    // width.
    const Case cases[] = {
        {"whole image", xywh(0, 0, 48, 36), VexotRoiType::XYWH, true},
        {"centred half", xywh(12, 9, 24, 18), VexotRoiType::XYWH, true},
        {"empty at the far corner", xywh(48, 36, 0, 0), VexotRoiType::XYWH, true},
        {"one column too wide", xywh(1, 0, 48, 36), VexotRoiType::XYWH, false},
        {"one row too tall", xywh(0, 0, 48, 37), VexotRoiType::XYWH, false},
        {"negative origin", xywh(-1, 0, 10, 10), VexotRoiType::XYWH, false},
        {"negative width", xywh(5, 5, -2, 3), VexotRoiType::XYWH, false},
        {"whole image, corners", ltrb(0, 0, 47, 35), VexotRoiType::LTRB, true},
        {"corner outside", ltrb(0, 0, 48, 35), VexotRoiType::LTRB, false},
        {"XYWH values read as corners", xywh(12, 9, 40, 30), VexotRoiType::LTRB, true},
        {"corners read as XYWH", ltrb(12, 9, 40, 30), VexotRoiType::XYWH, false},
    };
    for (const Case& c : cases) {
        // The first region is valid in the notation of the case, so a refusal can only come from
        // the second one. That proves the check goes past the first entry of the array.
        pinned[0] = c.type == VexotRoiType::XYWH ? xywh(0, 0, 48, 36) : ltrb(0, 0, 47, 35);
        pinned[1] = c.second;
        EXPECT_EQ(check_rois(pinned, c.type, d) == VEXO_SUCCESS, c.ok) << c.what;
    }
    EXPECT_NE(check_rois(pinned, static_cast<VexotRoiType>(5), d), VEXO_SUCCESS);
    EXPECT_NE(check_rois(nullptr, VexotRoiType::XYWH, d), VEXO_SUCCESS);
}

TEST(PlatformVexoChecks, GenericDescriptors) {
    Fixture tavu(VEXO_TAVU_BACKEND);
    VexotGenericDesc* g = static_cast<VexotGenericDesc*>(tavu.host_pinned(sizeof(VexotGenericDesc)));
    *g = VexotGenericDesc{};
    g->numDims = 4;
    g->dataType = VexotDataType::F32;
    g->layout = VexotLayout::NCHW;
    // Each stride is the next one times its extent: the last axis of 19 is padded to 24, then 24 x
    // 12 = 288 and 288 x 5 = 1440. Two batches make the 2880 slots expected below.
    const Vexo32u dims[4] = {2, 5, 12, 19}, strides[4] = {1440, 288, 24, 1};  // last axis padded
    for (int i = 0; i < 4; ++i) { g->dims[i] = dims[i]; g->strides[i] = strides[i]; }
    const size_t bytes = gen_slots(*g) * 4;
    ASSERT_EQ(bytes, 2880u * 4);
    void* exact = tavu.device(bytes);
    void* shortBuf = tavu.device(bytes - 4);
    std::vector<float> heap(2880);
    EXPECT_EQ(check_generic(tavu.h(), exact, g, scratchUses), VEXO_SUCCESS);
    EXPECT_NE(check_generic(tavu.h(), shortBuf, g, scratchUses), VEXO_SUCCESS);
    EXPECT_NE(check_generic(tavu.h(), heap.data(), g, scratchUses), VEXO_SUCCESS);

    // Each variant starts again from the accepted descriptor and changes one field, so its refusal
    // can be put down to that field. The buffer stays exact, which is large enough for the
    // unchanged descriptor.
    VexotGenericDesc bad = *g;
    bad.strides[0] = 100;  // the batch stride reaches less far than the other axes
    EXPECT_NE(check_generic(tavu.h(), exact, &bad, scratchUses), VEXO_SUCCESS);
    bad = *g; bad.numDims = 0;
    EXPECT_NE(check_generic(tavu.h(), exact, &bad, scratchUses), VEXO_SUCCESS);
    bad = *g; bad.numDims = 6;
    EXPECT_NE(check_generic(tavu.h(), exact, &bad, scratchUses), VEXO_SUCCESS);
    bad = *g; bad.dataType = VexotDataType::I32;
    EXPECT_NE(check_generic(tavu.h(), exact, &bad, scratchUses), VEXO_SUCCESS);
    // Starts from an empty descriptor because a single axis is enough to make the product
    // overflow.
    bad = VexotGenericDesc{};  // 2^31 x 2^31 F32 slots: 2^64 bytes, which wrap to 0
    bad.numDims = 1;
    bad.dataType = VexotDataType::F32;
    bad.dims[0] = 1u << 31;
    bad.strides[0] = 1u << 31;
    EXPECT_NE(check_generic(tavu.h(), exact, &bad, scratchUses), VEXO_SUCCESS) << "byte count past the address range";
    VexotGenericDesc* devDesc = static_cast<VexotGenericDesc*>(tavu.device(sizeof(VexotGenericDesc)));
    ASSERT_EQ(tavuMemcpy(devDesc, g, sizeof *g, tavuMemcpyHostToDevice), tavuSuccess);
    EXPECT_NE(check_generic(tavu.h(), exact, devDesc, scratchUses), VEXO_SUCCESS) << "descriptor in device memory";
}

// ---- submission ----

TEST(PlatformVexoSubmit, HostRunsAtOnceTavuAtSynchronisation) {
    for (VexoBackend b : kBackends) {
        SCOPED_TRACE(name(b));
        Fixture f(b);
        // Width 3 is padded to 8, so the operand is 2 x 8 = 16 bytes. The work below fills the
        // padding too, which is why the final loop can expect 7 in each byte.
        const VexotDesc d = image_desc(1, 1, 2, 3, VexotDataType::U8, false);
        const size_t bytes = img_slots(d);
        void* dst = f.operand(bytes);
        ASSERT_EQ(check_handle(f.handle, b, nullptr), VEXO_SUCCESS);
        // The check adds the accepted operand to uses, and submit takes that list along with the
        // work. On Tavu this is how dst counts as busy until the queued work has run.
        Uses uses;
        ASSERT_EQ(check_image(f.h(), dst, &d, uses), VEXO_SUCCESS);
        bool ran = false;
        // ran is captured by reference because the test watches it change, so it has to exist when
        // the work runs: inside this call on the host, and during tavuStreamSynchronize on Tavu.
        ASSERT_EQ(submit(f.h(), uses, [dst, bytes, &ran] {
                      std::memset(dst, 7, bytes);
                      ran = true;
                  }),
                  VEXO_SUCCESS);
        std::vector<unsigned char> out(bytes, 0);
        if (b == VEXO_HOST_BACKEND) {
            EXPECT_TRUE(ran);
            std::memcpy(out.data(), dst, bytes);
        } else {
            EXPECT_FALSE(ran) << "queued work ran before synchronisation";
            EXPECT_EQ(tavuMemcpy(out.data(), dst, bytes, tavuMemcpyDeviceToHost), tavuErrorPendingWork)
                << "reading the result without synchronising must fail";
            // A refused free leaves the allocation as it was, so dst can still be read after the
            // synchronisation and is released later by the Fixture.
            EXPECT_EQ(tavuFree(dst), tavuErrorPendingWork);
            vexoAcceleratorQueue_t s = nullptr;
            ASSERT_EQ(vexoGetStream(f.handle, &s), vexoStatusSuccess);
            ASSERT_EQ(tavuStreamSynchronize(s), tavuSuccess);
            EXPECT_TRUE(ran);
            ASSERT_EQ(tavuMemcpy(out.data(), dst, bytes, tavuMemcpyDeviceToHost), tavuSuccess);
        }
        for (unsigned char v : out) EXPECT_EQ(v, 7);
    }
}

// Through a library entry point: the missing synchronisation is caught at the
// read-back, and the pinned region array stays reserved until the work ran.
TEST(PlatformVexoSubmit, EntryPointOnTavuNeedsSynchronisation) {
    Fixture f(VEXO_TAVU_BACKEND);
    VexotDesc d = image_desc(2, 1, 4, 5, VexotDataType::U8, false);
    const size_t bytes = img_slots(d);
    void* src = f.device(bytes);
    void* dst = f.device(bytes);
    VexotROI* roi = static_cast<VexotROI*>(f.host_pinned(2 * sizeof(VexotROI)));
    // Each region covers its whole 5 x 4 image, so both the first and the last pixel of each image
    // must be inverted.
    for (int i = 0; i < 2; ++i) roi[i].xywhROI = {{0, 0}, 5, 4};
    std::vector<unsigned char> in(bytes, 0x0F), out(bytes, 0);
    ASSERT_EQ(tavuMemcpy(src, in.data(), bytes, tavuMemcpyHostToDevice), tavuSuccess);
    ASSERT_EQ(vexot_bitwise_not(src, &d, dst, &d, roi, VexotRoiType::XYWH, f.handle, VEXO_TAVU_BACKEND),
              VEXO_SUCCESS);
    EXPECT_EQ(tavuMemcpy(out.data(), dst, bytes, tavuMemcpyDeviceToHost), tavuErrorPendingWork);
    // The regions are read when the work runs, not copied out for good at the call, as far as a
    // caller is concerned: the array must stay allocated until the stream has been synchronised.
    EXPECT_EQ(tavuHostFree(roi), tavuErrorPendingWork);
    vexoAcceleratorQueue_t s = nullptr;
    ASSERT_EQ(vexoGetStream(f.handle, &s), vexoStatusSuccess);
    ASSERT_EQ(tavuStreamSynchronize(s), tavuSuccess);
    ASSERT_EQ(tavuMemcpy(out.data(), dst, bytes, tavuMemcpyDeviceToHost), tavuSuccess);
    EXPECT_EQ(out[0], 0xF0);
    // Row 3, column 4 of the second image is the last pixel of the batch. Checking it besides
    // out[0] shows that the work covered both images to the end, with 0x0F turned into 0xF0.
    EXPECT_EQ(out[img_index(d, 1, 0, 3, 4)], 0xF0);

    // The same call with host memory, a short buffer, or the other backend's
    // value fails at call time.
    std::vector<unsigned char> hostBuf(bytes);
    void* shortBuf = f.device(bytes - 1);
    // From here on each call has one thing wrong with it. Since the stream is idle now, the copy
    // at the end would report pending work if a refused call had queued something on dst.
    EXPECT_NE(vexot_bitwise_not(hostBuf.data(), &d, dst, &d, roi, VexotRoiType::XYWH, f.handle, VEXO_TAVU_BACKEND),
              VEXO_SUCCESS);
    EXPECT_NE(vexot_bitwise_not(src, &d, shortBuf, &d, roi, VexotRoiType::XYWH, f.handle, VEXO_TAVU_BACKEND),
              VEXO_SUCCESS);
    EXPECT_NE(vexot_bitwise_not(src, &d, dst, &d, roi, VexotRoiType::XYWH, f.handle, VEXO_HOST_BACKEND),
              VEXO_SUCCESS);
    // Rewriting the array is allowed here because the work that used it has finished. The region
    // now ends at 1 + 5 = 6, past the width of 5 though still inside the padded row of 8.
    roi[1].xywhROI = {{1, 0}, 5, 4};
    EXPECT_NE(vexot_bitwise_not(src, &d, dst, &d, roi, VexotRoiType::XYWH, f.handle, VEXO_TAVU_BACKEND),
              VEXO_SUCCESS)
        << "region outside the image";
    // None of the refused calls queued anything.
    EXPECT_EQ(tavuMemcpy(out.data(), dst, bytes, tavuMemcpyDeviceToHost), tavuSuccess);
}

}  // namespace
