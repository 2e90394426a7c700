// Tests of the stand-in library's geometric and morphology operations beyond
// what the suites' cases show: the refusals made at call time on both
// backends, parameter arrays and remap tables read when the work runs, and a
// region found invalid when the work runs skipped with a diagnostic.

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/dtype.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/stderr_capture.hpp"
#include "selftest/support.hpp"

namespace {

using namespace vexotest;
using selftest::xywh;
using selftest::ltrb;

// Runs geometric and morphology calls against small two-image batches and checks the returned
// status, or the bytes left after synchronisation. Each test builds its own Rig, edits its
// descriptors or arrays, and makes the call either through the Rig's helpers or directly on its
// members. Host work is done when a call returns, while Tavu work waits for the handle's
// synchronisation. Several tests therefore change a pinned array between call and synchronisation
// and expect a different result per backend.
constexpr VexotRoiType XYWH = VexotRoiType::XYWH;
// Nearest neighbour copies source values without mixing them, so the expected outputs can be
// stated as exact bytes.
constexpr VexotInterpolationType NN = VexotInterpolationType::NEAREST_NEIGHBOR;

const char* tag(VexoBackend b) { return b == VEXO_TAVU_BACKEND ? "TAVU" : "HOST"; }

// One 2x8x8 three-channel U8 batch as source and destination, region arrays
// and per-image parameters, on one backend. The descriptors may be edited
// before a call.
struct Rig {
    // Declaration order matters: the buffers are sized from srcDesc, so the descriptors must be
    // initialised first. The handle comes last and is therefore destroyed before the memory its
    // work uses.
    VexoBackend backend;
    VexotDesc srcDesc, dstDesc;
    DeviceTensor src, dst;
    PinnedArray<VexotROI> roi;
    PinnedArray<float> f;          // 12 floats: angles, means, ...
    PinnedArray<Vexo32u> u;        // 2 flags
    PinnedArray<VexotImagePatch> sizes;
    VexoHandle handle;

    // The element type is fixed here because it sets the buffer sizes. A test that needs another
    // type builds another Rig instead of editing the descriptor.
    explicit Rig(VexoBackend b, DType dt = DType::U8)
        : backend(b),
          srcDesc(make_descriptor({2, 3, 8, 8}, dt, Layout::PKD3, true)),
          dstDesc(srcDesc),
          src(b, byte_size(srcDesc, dt)),
          dst(b, byte_size(srcDesc, dt)),
          roi(b, 2),
          f(b, 12),
          u(b, 2),
          sizes(b, 2),
          handle(b, 2) {
        std::vector<unsigned char> bytes(byte_size(srcDesc, dt));
        // Every byte holds its own index modulo 256, so a value tells where it was read: index 3
        // holds 3, index 259 holds 3 again.
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i);
        src.write(bytes.data(), bytes.size());
        // The destination starts with the same pattern as the source, so an image that is skipped
        // still reads back as its byte indices.
        dst.write(bytes.data(), bytes.size());
        for (int i = 0; i < 2; ++i) {
            roi[i] = xywh(0, 0, 8, 8);
            u[i] = 0;
            // Half the image in each direction, which fits the 8x8 destination. Tests that break a
            // size put this value back.
            sizes[i] = VexotImagePatch{4, 4};
        }
        // Ones keep the array valid as a divisor until a test puts a zero in it.
        for (int i = 0; i < 12; ++i) f[i] = 1.0f;
    }

    // Returns the status of the call only. On Tavu the rotation may still be queued, and the
    // angles and regions can still be changed until the handle is synchronised.
    VexoStatus rotate(VexotInterpolationType interp = NN) {
        return vexot_rotate(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, f.data(), interp, roi.data(), XYWH, handle.get(),
                            backend);
    }
    VexoStatus resize() {
        return vexot_resize(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, sizes.data(), NN, roi.data(), XYWH,
                            handle.get(), backend);
    }
    // Synchronises before reading, which is also the moment when queued Tavu work runs. The size
    // is computed for U8, so this serves U8 batches only.
    std::vector<unsigned char> result() {
        handle.sync();
        std::vector<unsigned char> out(byte_size(dstDesc, DType::U8));
        dst.read(out.data(), out.size());
        return out;
    }
};

// The fixture holds nothing but the backend parameter; state lives in each test's Rig, so edits do
// not carry over.
class StandinGeometric : public testing::TestWithParam<VexoBackend> {};

// One value is broken at a time and put back before the next check, so each status can be traced
// to a single cause.
TEST_P(StandinGeometric, RefusesAtCallTime) {
    const VexoBackend b = GetParam();
    {
        Rig r(b);
        EXPECT_EQ(vexot_dilate(r.src.ptr(), &r.srcDesc, r.dst.ptr(), &r.dstDesc, 4, r.roi.data(), XYWH, r.handle.get(), b),
                  VEXO_ERROR_INVALID_ARGUMENTS) << "even kernel";
        EXPECT_EQ(vexot_erode(r.src.ptr(), &r.srcDesc, r.dst.ptr(), &r.dstDesc, 0, r.roi.data(), XYWH, r.handle.get(), b),
                  VEXO_ERROR_INVALID_ARGUMENTS) << "kernel 0";
        EXPECT_EQ(r.rotate(VexotInterpolationType::BICUBIC), VEXO_ERROR_NOT_IMPLEMENTED);
        r.sizes[1] = VexotImagePatch{9, 4};
        EXPECT_EQ(r.resize(), VEXO_ERROR_INSUFFICIENT_DST_BUFFER_LENGTH) << "destination size beyond the image";
        r.sizes[1] = VexotImagePatch{4, 4};
        // Columns 4 to 8 of an image whose last column is 7: 4 + 5 = 9 exceeds the width of 8.
        r.roi[1] = xywh(4, 0, 5, 8);
        EXPECT_EQ(r.resize(), VEXO_ERROR_OUT_OF_BOUND_SRC_ROI);
        EXPECT_EQ(r.rotate(), VEXO_ERROR_OUT_OF_BOUND_SRC_ROI);
        r.roi[1] = xywh(0, 0, 8, 8);
        r.f[4] = 0.0f;
        // The same array is passed for both float parameters, so the zero at index 4 is present in
        // whichever of them is the divisor.
        EXPECT_EQ(vexot_resize_mirror_normalize(r.src.ptr(), &r.srcDesc, r.dst.ptr(), &r.dstDesc, r.sizes.data(), NN,
                                                r.f.data(), r.f.data(), r.u.data(), r.roi.data(), XYWH, r.handle.get(), b),
                  VEXO_ERROR_ZERO_DIVISION);
        PinnedArray<VexotROI> crop(b, 2), patch(b, 2);
        crop[0] = crop[1] = ltrb(4, 4, 2, 6);  // right edge before the left one
        patch[0] = patch[1] = xywh(0, 0, 1, 1);
        EXPECT_EQ(vexot_crop_and_patch(r.src.ptr(), r.src.ptr(), &r.srcDesc, r.dst.ptr(), &r.dstDesc, r.roi.data(),
                                       crop.data(), patch.data(), VexotRoiType::LTRB, r.handle.get(), b),
                  VEXO_ERROR_OUT_OF_BOUND_SRC_ROI);
        // Left broken on purpose, as this is the last call on this Rig.
        r.dstDesc.dataType = VexotDataType::I8;
        EXPECT_EQ(vexot_crop(r.src.ptr(), &r.srcDesc, r.dst.ptr(), &r.dstDesc, r.roi.data(), XYWH, r.handle.get(), b),
                  VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE);
    }
    {
        Rig r(b, DType::I16);
        EXPECT_EQ(r.rotate(), VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE) << "sampling operations take no I16";
        EXPECT_EQ(vexot_flip(r.src.ptr(), &r.srcDesc, r.dst.ptr(), &r.dstDesc, r.u.data(), r.u.data(), r.roi.data(),
                             XYWH, r.handle.get(), b),
                  VEXO_SUCCESS) << "copies take I16";
        // The flip was accepted, so on Tavu it must finish before the Rig releases the buffers it
        // uses.
        r.handle.sync();
    }
}

TEST_P(StandinGeometric, HostEntryPointsOfMorphologyNeedAHostHandle) {
    const VexoBackend b = GetParam();
    Rig r(b);
    // No synchronisation follows: the Tavu handle is refused, and with a host handle the work is
    // over when the call returns.
    const VexoStatus s =
        vexot_dilate_host(r.src.ptr(), &r.srcDesc, r.dst.ptr(), &r.dstDesc, 3, r.roi.data(), XYWH, r.handle.get());
    EXPECT_EQ(s, b == VEXO_TAVU_BACKEND ? VEXO_ERROR_INCOMPATIBLE_BACKEND : VEXO_SUCCESS) << tag(b);
}

TEST_P(StandinGeometric, RemapTablesAreHostMemoryCoveringEveryRegion) {
    const VexoBackend b = GetParam();
    Rig r(b);
    VexotDesc td = make_descriptor({2, 1, 8, 8}, DType::F32, Layout::PLN1, false);
    // 128 entries are one per pixel of two 8x8 images.
    PinnedArray<float> rows(b, 128), cols(b, 128);
    for (int i = 0; i < 128; ++i) rows[i] = cols[i] = 0.0f;
    // Captures td by reference, so each call sees the descriptor as edited just before it.
    auto remap = [&](float* rowT, float* colT) {
        return vexot_remap(r.src.ptr(), &r.srcDesc, r.dst.ptr(), &r.dstDesc, rowT, colT, &td, NN, r.roi.data(), XYWH,
                           r.handle.get(), b);
    };
    if (b == VEXO_TAVU_BACKEND) {
        DeviceTensor deviceTable(b, 128 * sizeof(float));
        EXPECT_EQ(remap(static_cast<float*>(deviceTable.ptr()), cols.data()), VEXO_ERROR_INVALID_ARGUMENTS);
    }
    // Only the width shrinks; the regions are still 8 wide, so column 7 would have no table entry.
    td.w = 7;
    EXPECT_EQ(remap(rows.data(), cols.data()), VEXO_ERROR_INVALID_ARGUMENTS) << "region wider than the table";
    td.w = 8;
    td.dataType = VexotDataType::F16;
    EXPECT_EQ(remap(rows.data(), cols.data()), VEXO_ERROR_INVALID_PARAMETER_DATATYPE);
    td.dataType = VexotDataType::F32;
    ASSERT_EQ(remap(rows.data(), cols.data()), VEXO_SUCCESS);
    // Read when the work runs: the host backend has run with source (0, 0)
    // everywhere, the Tavu one reads the changed tables, source (1, 0).
    for (int i = 0; i < 128; ++i) cols[i] = 1.0f;
    const std::vector<unsigned char> out = r.result();
    // Source pixel (1, 0) starts at byte 3 in packed three-channel data, and that byte holds 3;
    // pixel (0, 0) starts at byte 0.
    const unsigned char want = b == VEXO_TAVU_BACKEND ? 3 : 0;
    for (Vexo32u y = 0; y < 8; ++y)
        for (Vexo32u x = 0; x < 8; ++x)
            ASSERT_EQ(out[plane_index(r.dstDesc, 0, y, x)], want) << tag(b) << " " << x << "," << y;
}

TEST_P(StandinGeometric, FlagsAreReadWhenTheWorkRuns) {
    const VexoBackend b = GetParam();
    Rig r(b);
    // One flag array serves both directions, so a single write to it changes both mirrorings.
    ASSERT_EQ(vexot_flip(r.src.ptr(), &r.srcDesc, r.dst.ptr(), &r.dstDesc, r.u.data(), r.u.data(), r.roi.data(), XYWH,
                         r.handle.get(), b),
              VEXO_SUCCESS);
    r.u[0] = 1;  // the host backend has run already; the Tavu one mirrors image 0 both ways
    const std::vector<unsigned char> out = r.result();
    const Vexo32u srcPixel = b == VEXO_TAVU_BACKEND ? 7 * 8 + 7 : 0;
    // Turns the pixel number into a byte index, whose low eight bits are the stored value. Pixel
    // 63 is row 7, column 7, hence 7 * hStride + 21; with a row stride of 24 that would be 189.
    EXPECT_EQ(out[0], static_cast<unsigned char>(srcPixel / 8 * r.srcDesc.strides.hStride + srcPixel % 8 * 3)) << tag(b);
}

// Only the Tavu backend: the host backend has run before the region can change.
TEST(StandinGeometricTavu, RegionInvalidWhenTheWorkRunsIsSkipped) {
    Rig r(VEXO_TAVU_BACKEND);
    r.f[0] = r.f[1] = 0.0f;
    ASSERT_EQ(r.rotate(), VEXO_SUCCESS);
    // Still valid when the call checked it; now 4 + 8 = 12 passes the image edge at 8.
    r.roi[1] = xywh(4, 4, 8, 8);
    // Capture has to begin before result(), because the synchronisation inside it runs the work
    // and prints the diagnostic.
    vexotest::start_stderr_capture();
    const std::vector<unsigned char> out = r.result();
    const std::string err = vexotest::captured_stderr();
    EXPECT_NE(err.find("vexo: vexot_rotate: "), std::string::npos) << err;
    // Image 0 is rotated by 0 degrees, image 1 keeps what it held.
    for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], static_cast<unsigned char>(i)) << i;
}

// The generator gives each instance a readable suffix. GoogleTest requires these to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Backends, StandinGeometric, testing::Values(VEXO_HOST_BACKEND, VEXO_TAVU_BACKEND),
                         [](const testing::TestParamInfo<VexoBackend>& i) { return std::string(tag(i.param)); });

}  // namespace
