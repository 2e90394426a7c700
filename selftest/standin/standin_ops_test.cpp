// Tests of the stand-in library's magnitude, bitwise and colour point
// operations beyond what the suite's cases show: argument refusals made at call
// time on both backends, LTRB regions, the untouched rest of the destination,
// the I8 magnitude and the descriptors captured at the call.

#include <gtest/gtest.h>

#include <vexo.h>
#include <tavu_runtime.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/stderr_capture.hpp"
#include "selftest/support.hpp"

namespace {

using selftest::xywh;
using selftest::ltrb;

// Drives twelve point operations through one table, so that the same refusal, queuing and
// descriptor checks apply to each of them on both backends. The fixture owns the operands,
// parameter arrays and handle of one valid call and hands them out as an Args record, which a test
// copies, alters and passes to a table entry. The destination is filled with a poison byte before
// a call, and what differs from it afterwards shows what was written. On Tavu, calls only queue
// work, so the handle must be synchronised before operands are read or refilled through the
// runtime.
const char* backend_tag(VexoBackend b) { return b == VEXO_TAVU_BACKEND ? "TAVU" : "HOST"; }

// Swaps the two backends, to build a call whose backend disagrees with its handle.
VexoBackend other_backend(VexoBackend b) {
    return b == VEXO_TAVU_BACKEND ? VEXO_HOST_BACKEND : VEXO_TAVU_BACKEND;
}

// Descriptor with padded rows of pw elements: NHWC packed or NCHW planar.
VexotDesc make_desc(VexotDataType t, VexotLayout layout, unsigned n, unsigned c, unsigned h,
                    unsigned w, unsigned pw) {
    // Strides count elements, not bytes. For three packed channels, 4 rows and pw 8 they are
    // wStride 3, hStride 24 and nStride 96; one planar channel of the same size gives 1, 8 and 32.
    // Since pw may exceed w, a row can end in padding that no operation should touch.
    VexotDesc d{};
    d.numDims = 4;
    d.offsetInBytes = 0;
    d.dataType = t;
    d.n = n;
    d.c = c;
    d.h = h;
    d.w = w;
    d.layout = layout;
    if (layout == VexotLayout::NHWC) {
        d.strides.wStride = c;
        d.strides.cStride = 1;
        d.strides.hStride = c * pw;
        d.strides.nStride = c * pw * h;
    } else {
        d.strides.wStride = 1;
        d.strides.hStride = pw;
        d.strides.cStride = pw * h;
        d.strides.nStride = c * pw * h;
    }
    return d;
}

// Gives an element index, which equals the byte offset only for 8-bit types. It leaves
// offsetInBytes out, which is right for descriptors from make_desc, where it is 0.
size_t index_of(const VexotDesc& d, size_t n, size_t c, size_t y, size_t x) {
    return n * d.strides.nStride + c * d.strides.cStride + y * d.strides.hStride +
           x * d.strides.wStride;
}

// Operand memory of a backend: device memory on Tavu, the heap on the host.
class Operand {
public:
    // The backend given here decides the kind of memory, whatever backend the running test uses;
    // the refusal test relies on this to get device memory during a host run. A failed allocation
    // leaves a null pointer, which the tests assert against where it matters.
    Operand(VexoBackend b, size_t bytes) : backend_(b), bytes_(bytes) {
        if (b == VEXO_TAVU_BACKEND) {
            if (tavuMalloc(&data_, bytes) != tavuSuccess) data_ = nullptr;
        } else {
            data_ = std::malloc(bytes);
        }
    }
    ~Operand() {
        if (backend_ == VEXO_TAVU_BACKEND) tavuFree(data_);
        else std::free(data_);
    }
    // The object owns its allocation, and a copy would release the same memory twice.
    Operand(const Operand&) = delete;
    Operand& operator=(const Operand&) = delete;
    void* ptr() const { return data_; }
    // Copies the full size of the operand, so the caller's buffer must hold at least that many
    // bytes.
    void write(const void* host) {
        if (backend_ == VEXO_TAVU_BACKEND) tavuMemcpy(data_, host, bytes_, tavuMemcpyHostToDevice);
        else std::memcpy(data_, host, bytes_);
    }
    // Synchronise the handle first. The runtime refuses to copy memory held by queued work, and
    // the result would then be the zeros the vector starts with.
    std::vector<unsigned char> read() const {
        std::vector<unsigned char> out(bytes_);
        if (backend_ == VEXO_TAVU_BACKEND) tavuMemcpy(out.data(), data_, bytes_, tavuMemcpyDeviceToHost);
        else std::memcpy(out.data(), data_, bytes_);
        return out;
    }

private:
    VexoBackend backend_;
    size_t bytes_;
    void* data_ = nullptr;
};

// Host array the library reads: pinned on Tavu, the heap on the host.
template <class T>
class HostArray {
public:
    // Plain element types start without a value, so the fixture fills each array before the first
    // call.
    HostArray(VexoBackend b, size_t count) : backend_(b) {
        if (b == VEXO_TAVU_BACKEND) {
            void* p = nullptr;
            if (tavuHostMalloc(&p, count * sizeof(T), 0) == tavuSuccess) data_ = static_cast<T*>(p);
        } else {
            data_ = new T[count];
        }
    }
    ~HostArray() {
        if (backend_ == VEXO_TAVU_BACKEND) tavuHostFree(data_);
        else delete[] data_;
    }
    HostArray(const HostArray&) = delete;
    HostArray& operator=(const HostArray&) = delete;
    T* data() const { return data_; }
    // Writes go straight to memory without passing through the runtime, so they take effect even
    // while queued work holds the array. The test that breaks a region after the call depends on
    // this.
    T& operator[](size_t i) { return data_[i]; }

private:
    VexoBackend backend_;
    T* data_ = nullptr;
};

// Owns one library handle for its lifetime. Creation failure leaves it null, which the tests check
// with get(), and destruction needs the same backend that created it.
class Handle {
public:
    Handle(VexoBackend b, size_t batch) : backend_(b) {
        if (vexoCreate(&h_, batch, 0, nullptr, b) != vexoStatusSuccess) h_ = nullptr;
    }
    ~Handle() {
        if (h_) vexoDestroy(h_, backend_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    vexoHandle_t get() const { return h_; }
    // Returns at once on the host, where calls have already done their work. The function returns
    // void because GoogleTest's ASSERT macros need that; a failure here leaves this function, not
    // the calling test.
    void sync() const {
        if (backend_ != VEXO_TAVU_BACKEND) return;
        vexoAcceleratorQueue_t stream = nullptr;
        ASSERT_EQ(vexoGetStream(h_, &stream), vexoStatusSuccess);
        ASSERT_EQ(tavuStreamSynchronize(stream), tavuSuccess);
    }

private:
    VexoBackend backend_;
    vexoHandle_t h_ = nullptr;
};

// Everything one call of any of the twelve entry points takes.
struct Args {
    VexoPtr_t src1, src2;
    VexotDesc* srcDesc;
    VexoPtr_t dst;
    VexotDesc* dstDesc;
    Vexo32f* f1;
    Vexo32f* f2;
    VexotRGB* rgb;
    Vexo32s* adj;
    VexotROI* roi;
    VexotRoiType roiType;
    vexoHandle_t handle;
    VexoBackend backend;
};

// Which per-image arrays an entry point reads.
enum Uses : unsigned { kSrc2 = 1, kF1 = 2, kF2 = 4, kRgb = 8, kAdj = 16 };

struct EntryPoint {
    // More than a label: tests select entries by the prefixes "bitwise" and "color_", and the
    // expected diagnostic is built from it. Renaming an entry changes which checks cover it.
    const char* name;
    unsigned uses;
    std::function<VexoStatus(const Args&)> call;
};

// Adapts functions with different parameter lists to one signature; each lambda passes on just the
// fields its function takes. A new row must state its uses exactly, since they decide which
// null-pointer and pending-work checks run on it.
const std::vector<EntryPoint>& entry_points() {
    // Built on first use and kept for the whole run, so pointers to its entries stay valid after
    // the function returns.
    static const std::vector<EntryPoint> table = {
        {"magnitude", kSrc2,
         [](const Args& a) {
             return vexot_magnitude(a.src1, a.src2, a.srcDesc, a.dst, a.dstDesc, a.roi, a.roiType,
                                    a.handle, a.backend);
         }},
        {"bitwise_and", kSrc2,
         [](const Args& a) {
             return vexot_bitwise_and(a.src1, a.src2, a.srcDesc, a.dst, a.dstDesc, a.roi, a.roiType,
                                      a.handle, a.backend);
         }},
        {"bitwise_or", kSrc2,
         [](const Args& a) {
             return vexot_bitwise_or(a.src1, a.src2, a.srcDesc, a.dst, a.dstDesc, a.roi, a.roiType,
                                     a.handle, a.backend);
         }},
        {"bitwise_xor", kSrc2,
         [](const Args& a) {
             return vexot_bitwise_xor(a.src1, a.src2, a.srcDesc, a.dst, a.dstDesc, a.roi, a.roiType,
                                      a.handle, a.backend);
         }},
        {"bitwise_not", 0,
         [](const Args& a) {
             return vexot_bitwise_not(a.src1, a.srcDesc, a.dst, a.dstDesc, a.roi, a.roiType, a.handle,
                                      a.backend);
         }},
        {"brightness", kF1 | kF2,
         [](const Args& a) {
             return vexot_brightness(a.src1, a.srcDesc, a.dst, a.dstDesc, a.f1, a.f2, a.roi,
                                     a.roiType, a.handle, a.backend);
         }},
        {"contrast", kF1 | kF2,
         [](const Args& a) {
             return vexot_contrast(a.src1, a.srcDesc, a.dst, a.dstDesc, a.f1, a.f2, a.roi, a.roiType,
                                   a.handle, a.backend);
         }},
        {"exposure", kF1,
         [](const Args& a) {
             return vexot_exposure(a.src1, a.srcDesc, a.dst, a.dstDesc, a.f1, a.roi, a.roiType,
                                   a.handle, a.backend);
         }},
        {"gamma_correction", kF1,
         [](const Args& a) {
             return vexot_gamma_correction(a.src1, a.srcDesc, a.dst, a.dstDesc, a.f1, a.roi,
                                           a.roiType, a.handle, a.backend);
         }},
        {"blend", kSrc2 | kF1,
         [](const Args& a) {
             return vexot_blend(a.src1, a.src2, a.srcDesc, a.dst, a.dstDesc, a.f1, a.roi, a.roiType,
                                a.handle, a.backend);
         }},
        {"color_cast", kRgb | kF1,
         [](const Args& a) {
             return vexot_color_cast(a.src1, a.srcDesc, a.dst, a.dstDesc, a.rgb, a.f1, a.roi,
                                     a.roiType, a.handle, a.backend);
         }},
        {"color_temperature", kAdj,
         [](const Args& a) {
             return vexot_color_temperature(a.src1, a.srcDesc, a.dst, a.dstDesc, a.adj, a.roi,
                                            a.roiType, a.handle, a.backend);
         }},
    };
    return table;
}

// Rows hold 8 pixels but only 6 belong to the image, leaving two pixels of padding per row that
// show stray writes. A packed U8 batch takes 2 * 4 * 8 * 3 = 192 bytes.
constexpr unsigned kN = 2, kC = 3, kH = 4, kW = 6, kPw = 8;
constexpr unsigned char kPoison = 0xEE;

// A valid U8 PKD3 call of every entry point, on one backend: two sources with
// different patterns, a poisoned destination, whole-image regions.
class StandinOpsTest : public testing::TestWithParam<VexoBackend> {
protected:
    // The sizes come from sd_ and bytes_, so both must stay declared before the operands. handle_
    // is declared last and thus destroyed first, while the operands still exist.
    StandinOpsTest()
        : backend_(GetParam()),
          sd_(make_desc(VexotDataType::U8, VexotLayout::NHWC, kN, kC, kH, kW, kPw)),
          dd_(sd_),
          bytes_(kN * sd_.strides.nStride),
          src1_(backend_, bytes_), src2_(backend_, bytes_), dst_(backend_, bytes_),
          f1_(backend_, kN), f2_(backend_, kN), rgb_(backend_, kN), adj_(backend_, kN),
          roi_(backend_, kN), handle_(backend_, kN) {
        in1_.resize(bytes_);
        in2_.resize(bytes_);
        for (size_t i = 0; i < bytes_; ++i) {
            // The multipliers are odd and the buffer is shorter than 256 bytes, so no value
            // repeats within a source. Reading a wrong element therefore gives a wrong input
            // value: bytes 0 and 1 are 11 and 48 here, 97 and 150 in the second source.
            in1_[i] = static_cast<unsigned char>((11 + 37 * i) % 256);
            in2_[i] = static_cast<unsigned char>((97 + 53 * i) % 256);
        }
        src1_.write(in1_.data());
        src2_.write(in2_.data());
        reset_dst();
        for (unsigned i = 0; i < kN; ++i) {
            f1_[i] = 0.5f;
            f2_[i] = 20.0f;
            rgb_[i] = VexotRGB{30, 90, 150};
            // The expected colour temperature values in the LTRB test are written for this 10;
            // change both together.
            adj_[i] = 10;
            roi_[i] = xywh(0, 0, kW, kH);
        }
    }

    // Fills the padding as well as the image. Earlier work on the destination must be synchronised
    // first, because the runtime refuses to write an operand that is still held.
    void reset_dst() {
        std::vector<unsigned char> poison(bytes_, kPoison);
        dst_.write(poison.data());
    }

    Args args() {
        // The values follow the field order of Args. Neighbouring fields such as f1 and f2 share a
        // type, so a swap would still compile.
        return Args{src1_.ptr(), src2_.ptr(), &sd_,        dst_.ptr(),   &dd_,
                    f1_.data(),  f2_.data(),  rgb_.data(), adj_.data(),  roi_.data(),
                    VexotRoiType::XYWH, handle_.get(), backend_};
    }

    // Synchronises first, so that work queued by mistake gets its chance to write before the bytes
    // are compared. The comparison covers the whole buffer, padding included.
    bool dst_untouched() {
        handle_.sync();
        for (unsigned char b : dst_.read())
            if (b != kPoison) return false;
        return true;
    }

    VexoBackend backend_;
    VexotDesc sd_, dd_;
    size_t bytes_;
    std::vector<unsigned char> in1_, in2_;
    Operand src1_, src2_, dst_;
    HostArray<Vexo32f> f1_, f2_;
    HostArray<VexotRGB> rgb_;
    HostArray<Vexo32s> adj_;
    HostArray<VexotROI> roi_;
    Handle handle_;
};

std::string backend_param_name(const testing::TestParamInfo<VexoBackend>& info) {
    return backend_tag(info.param);
}

// The valid call succeeds for every entry point; each broken argument is
// refused by the call itself, and nothing reaches the destination (on the Tavu
// backend: not even after the stream's synchronisation).
TEST_P(StandinOpsTest, RefusesBadArgumentsAtCallTime) {
    // Checked up front, because with a null handle or destination the refusals below would prove
    // nothing.
    ASSERT_NE(handle_.get(), nullptr);
    ASSERT_NE(dst_.ptr(), nullptr);

    VexotDesc f32Dst = dd_;
    f32Dst.dataType = VexotDataType::F32;  // type differs from the source's
    // Three columns wide, against regions of six. The row stride stays at 8 pixels, so the
    // descriptor still matches the size of dst_.
    VexotDesc narrowDst = make_desc(VexotDataType::U8, VexotLayout::NHWC, kN, kC, kH, kW / 2, kPw);
    VexotDesc badDims = sd_;
    badDims.numDims = 3;
    Operand wideDst(backend_, bytes_ * 4);  // room for the F32 destination
    void* heap = std::malloc(bytes_);
    // Device memory on purpose, even in the host run, where it serves as the source the host
    // backend must refuse.
    Operand deviceImage(VEXO_TAVU_BACKEND, bytes_);
    Operand deviceArray(VEXO_TAVU_BACKEND, 64);

    // Some mutations swap a pointer in the Args copy, others overwrite the fixture's regions,
    // which that copy points to. The second kind outlives the copy and has to be undone after each
    // case.
    struct Mutation {
        std::string what;
        unsigned needs;  // entry points it applies to (0: all)
        std::function<void(Args&)> apply;
    };
    std::vector<Mutation> mutations = {
        {"null first source", 0, [](Args& a) { a.src1 = nullptr; }},
        {"null second source", kSrc2, [](Args& a) { a.src2 = nullptr; }},
        {"null destination", 0, [](Args& a) { a.dst = nullptr; }},
        {"null source descriptor", 0, [](Args& a) { a.srcDesc = nullptr; }},
        {"null destination descriptor", 0, [](Args& a) { a.dstDesc = nullptr; }},
        {"source descriptor of 3 dims", 0, [&](Args& a) { a.srcDesc = &badDims; }},
        {"null region array", 0, [](Args& a) { a.roi = nullptr; }},
        {"null first parameter array", kF1, [](Args& a) { a.f1 = nullptr; }},
        {"null second parameter array", kF2, [](Args& a) { a.f2 = nullptr; }},
        {"null colour array", kRgb, [](Args& a) { a.rgb = nullptr; }},
        {"null adjustment array", kAdj, [](Args& a) { a.adj = nullptr; }},
        {"device memory as region array", 0,
         [&](Args& a) { a.roi = static_cast<VexotROI*>(deviceArray.ptr()); }},
        {"device memory as parameter array", kF1,
         [&](Args& a) { a.f1 = static_cast<Vexo32f*>(deviceArray.ptr()); }},
        {"region past the right edge", 0, [&](Args&) { roi_[1] = xywh(1, 0, kW, kH); }},
        {"region with negative y", 0, [&](Args&) { roi_[0] = xywh(0, -1, 2, 2); }},
        {"region of negative width", 0, [&](Args&) { roi_[0] = xywh(2, 0, -1, 2); }},
        {"region of the largest int width", 0, [&](Args&) { roi_[1] = xywh(1, 0, INT_MAX, kH); }},
        {"LTRB region spanning the whole int range", 0,
         [&](Args& a) {
             a.roiType = VexotRoiType::LTRB;
             // Region 0 is restated as valid corners, columns 0 to 5 and rows 0 to 3. Left as x,
             // y, width and height it would be read as corners reaching column 6, and region 1
             // would not be the only fault.
             roi_[0] = ltrb(0, 0, kW - 1, kH - 1);
             // The width, INT_MAX - INT_MIN + 1, is 2^32 and does not fit an int; in wrapping
             // 32-bit arithmetic it would come out as 0 and look harmless.
             roi_[1] = ltrb(INT_MIN, 0, INT_MAX, kH - 1);
         }},
        {"LTRB region with inclusive right edge at the width", 0,
         [&](Args& a) {
             a.roiType = VexotRoiType::LTRB;
             roi_[0] = ltrb(0, 0, kW - 1, kH - 1);
             // Corners are inclusive, so a right edge of 6 means seven columns in an image of six;
             // 5 is the last valid value.
             roi_[1] = ltrb(0, 0, kW, kH - 1);
         }},
        {"unknown region type", 0, [](Args& a) { a.roiType = static_cast<VexotRoiType>(7); }},
        {"destination of another element type", 0,
         [&](Args& a) {
             // The larger buffer keeps its size from being a reason for refusal, leaving the
             // element type as the cause.
             a.dst = wideDst.ptr();
             a.dstDesc = &f32Dst;
         }},
        {"destination narrower than the region", 0, [&](Args& a) { a.dstDesc = &narrowDst; }},
        {"null handle", 0, [](Args& a) { a.handle = nullptr; }},
        {"backend other than the handle's", 0, [](Args& a) { a.backend = other_backend(a.backend); }},
    };
    // Which memory is foreign depends on the backend: heap memory for Tavu, device memory for the
    // host.
    if (backend_ == VEXO_TAVU_BACKEND) {
        mutations.push_back({"host heap memory as source", 0, [&](Args& a) { a.src1 = heap; }});
        mutations.push_back({"host heap memory as destination", 0, [&](Args& a) { a.dst = heap; }});
    } else {
        mutations.push_back({"device memory as source", 0,
                             [&](Args& a) { a.src1 = deviceImage.ptr(); }});
    }

    for (const EntryPoint& ep : entry_points()) {
        SCOPED_TRACE(ep.name);
        reset_dst();
        // Shows that the unmodified arguments are accepted, so each refusal below comes from its
        // mutation.
        ASSERT_EQ(ep.call(args()), VEXO_SUCCESS);
        handle_.sync();
        EXPECT_FALSE(dst_untouched()) << "the valid call wrote nothing";
        for (const Mutation& m : mutations) {
            // Skips cases about arrays the entry does not read. For exposure, which uses kF1 = 2,
            // the case needing kF2 = 4 gives 2 & 4 = 0 and is left out.
            if (m.needs != 0 && (ep.uses & m.needs) == 0) continue;
            SCOPED_TRACE(m.what);
            reset_dst();
            Args a = args();
            m.apply(a);
            // Any status but success will do, as the mutations fail for different reasons.
            EXPECT_NE(ep.call(a), VEXO_SUCCESS);
            EXPECT_TRUE(dst_untouched());
            // Undoes the mutations that wrote to the shared region array; otherwise the next case
            // would start from a broken region.
            for (unsigned i = 0; i < kN; ++i) roi_[i] = xywh(0, 0, kW, kH);
        }
    }
    std::free(heap);
}

// On the Tavu backend the queued work holds every operand and host array the
// call named until the stream is synchronised: reading the result, writing a
// source or rewriting a parameter or region array before then fails with the
// runtime's pending-work error, so a suite that forgets to synchronise fails.
TEST_P(StandinOpsTest, QueuedWorkHoldsEveryOperandUntilSynchronised) {
    if (backend_ != VEXO_TAVU_BACKEND) GTEST_SKIP() << "the host backend runs every call at once";
    ASSERT_NE(handle_.get(), nullptr);
    std::vector<unsigned char> scratch(bytes_);
    // Rewriting a pinned array in place with its own bytes: harmless if wrongly allowed.
    auto rewrite = [&](void* p, size_t bytes) {
        std::vector<unsigned char> copy(static_cast<unsigned char*>(p), static_cast<unsigned char*>(p) + bytes);
        return tavuMemcpy(p, copy.data(), bytes, tavuMemcpyHostToHost);
    };
    for (const EntryPoint& e : entry_points()) {
        SCOPED_TRACE(e.name);
        reset_dst();
        ASSERT_EQ(e.call(args()), VEXO_SUCCESS);
        EXPECT_EQ(tavuMemcpy(scratch.data(), dst_.ptr(), bytes_, tavuMemcpyDeviceToHost), tavuErrorPendingWork);
        // Writes back the bytes the source already holds, so the operand stays the same even if
        // the copy is let through.
        EXPECT_EQ(tavuMemcpy(src1_.ptr(), in1_.data(), bytes_, tavuMemcpyHostToDevice), tavuErrorPendingWork);
        // Only arrays the entry point reads are expected to be held, hence the checks on its
        // flags.
        if (e.uses & kSrc2) {
            EXPECT_EQ(tavuMemcpy(src2_.ptr(), in2_.data(), bytes_, tavuMemcpyHostToDevice), tavuErrorPendingWork);
        }
        EXPECT_EQ(rewrite(roi_.data(), kN * sizeof(VexotROI)), tavuErrorPendingWork);
        if (e.uses & kF1) {
            EXPECT_EQ(rewrite(f1_.data(), kN * sizeof(Vexo32f)), tavuErrorPendingWork);
        }
        if (e.uses & kF2) {
            EXPECT_EQ(rewrite(f2_.data(), kN * sizeof(Vexo32f)), tavuErrorPendingWork);
        }
        if (e.uses & kRgb) {
            EXPECT_EQ(rewrite(rgb_.data(), kN * sizeof(VexotRGB)), tavuErrorPendingWork);
        }
        if (e.uses & kAdj) {
            EXPECT_EQ(rewrite(adj_.data(), kN * sizeof(Vexo32s)), tavuErrorPendingWork);
        }
        handle_.sync();
        // The same copies succeed after synchronisation, which shows that the earlier errors came
        // from the queued work and not from bad arguments.
        EXPECT_EQ(tavuMemcpy(scratch.data(), dst_.ptr(), bytes_, tavuMemcpyDeviceToHost), tavuSuccess);
        EXPECT_EQ(rewrite(roi_.data(), kN * sizeof(VexotROI)), tavuSuccess);
    }
}

// A region array changed after the call, so that a region no longer fits
// when the queued work runs: that image is skipped, and the library says so
// on its diagnostic channel instead of failing silently.
TEST_P(StandinOpsTest, RegionInvalidWhenTheWorkRunsIsReported) {
    if (backend_ != VEXO_TAVU_BACKEND) GTEST_SKIP() << "the host backend reads the regions during the call";
    for (const EntryPoint& e : entry_points()) {
        SCOPED_TRACE(e.name);
        reset_dst();
        // The previous round left this region out of bounds, and the call would refuse it before
        // queuing anything.
        roi_[1] = xywh(0, 0, kW, kH);
        ASSERT_EQ(e.call(args()), VEXO_SUCCESS);
        roi_[1] = xywh(2, 0, kW, kH);  // reaches two columns past the image
        // The message is printed while the synchronisation runs the work, so capturing has to
        // start before it.
        vexotest::start_stderr_capture();
        handle_.sync();
        const std::string said = vexotest::captured_stderr();
        EXPECT_NE(said.find(std::string("vexo: vexot_") + e.name + ": region of interest outside the image"),
                  std::string::npos)
            << said;
        const std::vector<unsigned char> out = dst_.read();
        // Image 1 starts at nStride, byte 96, and runs to the end of the buffer. Image 0 keeps its
        // valid region and may be written, so it is not compared.
        for (size_t i = sd_.strides.nStride; i < bytes_; ++i) ASSERT_EQ(out[i], kPoison) << "image 1 was written";
    }
    roi_[1] = xywh(0, 0, kW, kH);
}

// An empty batch with null region and parameter arrays: whether the call is
// accepted or refused, it reads none of them and writes nothing.
TEST_P(StandinOpsTest, EmptyBatchWritesNothing) {
    VexotDesc empty = sd_;
    // Only the image count is zero; the other extents and the strides stay valid, so emptiness is
    // the one unusual property of the descriptor.
    empty.n = 0;
    for (const EntryPoint& ep : entry_points()) {
        SCOPED_TRACE(ep.name);
        reset_dst();
        Args a = args();
        a.srcDesc = &empty;
        a.dstDesc = &empty;
        a.roi = nullptr;
        a.f1 = a.f2 = nullptr;
        a.rgb = nullptr;
        a.adj = nullptr;
        // The status is dropped deliberately, since either answer is acceptable; what counts is
        // that the null arrays are not read and the destination keeps its poison.
        ep.call(a);
        EXPECT_TRUE(dst_untouched());
    }
}

// The per-type rules of the operations the suite runs on U8 only, or not at all.
TEST_P(StandinOpsTest, RefusesTypesAndChannelCountsTheOperationDoesNotTake) {
    // Bitwise operations work on 8-bit images only.
    VexotDesc f32 = make_desc(VexotDataType::F32, VexotLayout::NHWC, kN, kC, kH, kW / 4, 2);
    // One pixel wide with rows of two, the F32 batch needs 2 * 24 * 4 = 192 bytes, exactly the
    // operand size. Changing the image constants could break this fit, so it is asserted.
    ASSERT_LE(kN * f32.strides.nStride * 4, bytes_);
    for (const EntryPoint& ep : entry_points()) {
        // rfind with position 0 can match only at the start of the name, which makes it a prefix
        // test.
        if (std::string(ep.name).rfind("bitwise", 0) != 0) continue;
        SCOPED_TRACE(ep.name);
        // The regions shrink to the F32 image, so that a refusal is due to the element type and
        // not to the bounds.
        for (unsigned i = 0; i < kN; ++i) roi_[i] = xywh(0, 0, f32.w, f32.h);
        reset_dst();
        Args a = args();
        a.srcDesc = &f32;
        a.dstDesc = &f32;
        EXPECT_NE(ep.call(a), VEXO_SUCCESS);
        EXPECT_TRUE(dst_untouched());
    }

    // Colour cast and colour temperature need three channels.
    VexotDesc pln1 = make_desc(VexotDataType::U8, VexotLayout::NCHW, kN, 1, kH, kW, kPw);
    // Back to full-size regions, because the one-channel image is again 6 by 4.
    for (unsigned i = 0; i < kN; ++i) roi_[i] = xywh(0, 0, kW, kH);
    for (const EntryPoint& ep : entry_points()) {
        reset_dst();
        Args a = args();
        a.srcDesc = &pln1;
        a.dstDesc = &pln1;
        const bool colour = std::string(ep.name).rfind("color_", 0) == 0;
        SCOPED_TRACE(ep.name);
        if (colour) {
            EXPECT_NE(ep.call(a), VEXO_SUCCESS);
            EXPECT_TRUE(dst_untouched());
        } else {
            EXPECT_EQ(ep.call(a), VEXO_SUCCESS);  // one-channel images are fine elsewhere
            // The accepted call may still be queued, and the next round's reset_dst() would be
            // refused while it holds the destination. In the other branch dst_untouched() does the
            // waiting.
            handle_.sync();
        }
    }
}

// An LTRB region (right and bottom inclusive) of each image, read where it lies
// in the source; its result lands at the top-left corner of the destination and
// nothing else of the destination changes. One entry point of each kind.
TEST_P(StandinOpsTest, LtrbRegionsAreReadThroughTheirOwnView) {
    roi_[0] = ltrb(2, 1, 4, 3);  // 3 x 3 at (2, 1)
    roi_[1] = ltrb(1, 0, 5, 1);  // 5 x 2 at (1, 0)
    // Computes the expected byte from both source bytes and the channel number; operations with
    // one source ignore the second byte.
    struct Expect {
        const char* name;
        std::function<unsigned char(unsigned char, unsigned char, size_t c)> value;
    };
    const std::vector<Expect> expects = {
        {"bitwise_not", [](unsigned char a, unsigned char, size_t) { return static_cast<unsigned char>(255 - a); }},
        {"magnitude",
         [](unsigned char a, unsigned char b, size_t) {
             // Rounds to the nearest integer before limiting to 255, so large inputs saturate: 255
             // and 255 give about 360.6 and store 255.
             double m = std::nearbyint(std::sqrt(double(a) * a + double(b) * b));
             return static_cast<unsigned char>(m > 255 ? 255 : m);
         }},
        {"color_temperature",
         [](unsigned char a, unsigned char, size_t c) {
             // Channel 0 gains the adjustment, channel 2 loses it and channel 1 stays, with limits
             // at 0 and 255: a first-channel 250 becomes 255, a third-channel 4 becomes 0.
             int v = a + (c == 0 ? 10 : (c == 2 ? -10 : 0));
             return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
         }},
    };
    // The same regions as origin and size. Inclusive edges add one: columns 2 to 4 are 4 - 2 + 1 =
    // 3 wide. Keep these in step with the corners above.
    const int rx[2] = {2, 1}, ry[2] = {1, 0}, rw[2] = {3, 5}, rh[2] = {3, 2};
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.name);
        const EntryPoint* ep = nullptr;
        for (const EntryPoint& cand : entry_points())
            if (std::string(cand.name) == e.name) ep = &cand;
        ASSERT_NE(ep, nullptr);
        reset_dst();
        Args a = args();
        a.roiType = VexotRoiType::LTRB;
        ASSERT_EQ(ep->call(a), VEXO_SUCCESS);
        handle_.sync();
        // Starting from poison makes the final comparison also cover padding and everything
        // outside the result block.
        std::vector<unsigned char> want(bytes_, kPoison);
        for (unsigned n = 0; n < kN; ++n)
            for (unsigned c = 0; c < kC; ++c)
                for (int j = 0; j < rh[n]; ++j)
                    for (int i = 0; i < rw[n]; ++i) {
                        // The source index includes the region's origin, the destination index
                        // does not. In image 0 the first element comes from 1 * 24 + 2 * 3 = 30,
                        // where the first source holds 97, so bitwise_not must store 158 at index
                        // 0.
                        size_t s = index_of(sd_, n, c, ry[n] + j, rx[n] + i);
                        want[index_of(dd_, n, c, j, i)] = e.value(in1_[s], in2_[s], c);
                    }
        EXPECT_EQ(dst_.read(), want);
    }
}

// I8 magnitude works on the values moved up by 128 and moves the result back.
TEST_P(StandinOpsTest, I8MagnitudeOfShiftedValues) {
    // A single row of one image, so only region 0 has to be set, although the handle was created
    // for two images.
    VexotDesc d = make_desc(VexotDataType::I8, VexotLayout::NCHW, 1, 1, 1, 4, 4);
    const signed char a[4] = {-117, -128, 127, 0};
    const signed char b[4] = {-16, -128, 127, -128};
    // The other columns cover the limits: -128 twice is 0 and 0, giving -128; 127 twice is 255 and
    // 255, which saturates and returns to 127; 0 with -128 is 128 and 0, giving 0.
    const signed char want[4] = {-15, -128, 127, 0};  // first: sqrt(11^2 + 112^2) ~ 112.54 -> 113, less 128
    Operand s1(backend_, 4), s2(backend_, 4), out(backend_, 4);
    s1.write(a);
    s2.write(b);
    roi_[0] = xywh(0, 0, 4, 1);
    ASSERT_EQ(vexot_magnitude(s1.ptr(), s2.ptr(), &d, out.ptr(), &d, roi_.data(), VexotRoiType::XYWH,
                              handle_.get(), backend_),
              VEXO_SUCCESS);
    handle_.sync();
    std::vector<unsigned char> got = out.read();
    // The raw bytes are converted to signed values before comparing, so that stored 241 matches
    // -15.
    EXPECT_EQ(std::vector<signed char>(got.begin(), got.end()), std::vector<signed char>(want, want + 4));
}

// The call copies the descriptors: what the caller does to its own records
// after the call does not change the queued work.
TEST_P(StandinOpsTest, DescriptorsAreTakenAtTheCall) {
    // The record points at sd_ and dd_ themselves, so the edits below reach the very descriptors
    // passed to the call.
    Args a = args();
    ASSERT_EQ(vexot_bitwise_not(a.src1, a.srcDesc, a.dst, a.dstDesc, a.roi, a.roiType, a.handle,
                                a.backend),
              VEXO_SUCCESS);
    VexotDesc saved = sd_;
    // If the queued work still looked at these records, a row stride of 0 would send every source
    // row to the first one, and a count of 0 would leave it no images.
    sd_.strides.hStride = 0;  // scribbled before the stream runs
    dd_.n = 0;
    handle_.sync();
    // Restored before the check, because index_of reads sd_. One saved copy is enough for both, as
    // they were equal at the call.
    sd_ = saved;
    dd_ = saved;
    std::vector<unsigned char> got = dst_.read();
    for (unsigned n = 0; n < kN; ++n)
        for (unsigned c = 0; c < kC; ++c)
            for (unsigned y = 0; y < kH; ++y)
                for (unsigned x = 0; x < kW; ++x) {
                    size_t i = index_of(sd_, n, c, y, x);
                    // Inverting a byte is 255 minus its value, so the first source byte, 11, must
                    // come out as 244.
                    ASSERT_EQ(got[i], 255 - in1_[i]) << "n=" << n << " c=" << c << " y=" << y << " x=" << x;
                }
}

// Runs each fixture test once per backend. Tests of queued behaviour skip themselves on the host,
// where nothing is left to queue.
INSTANTIATE_TEST_SUITE_P(Backends, StandinOpsTest,
                         testing::Values(VEXO_HOST_BACKEND, VEXO_TAVU_BACKEND), backend_param_name);

}  // namespace
