// Tests of the stand-in library's N-d layout and voxel operations beyond what
// the suites' cases show: the documented refusals, made at call time on both
// backends; per-sample arrays read when the work runs; only the result block
// written; and partial N-d regions.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/voxel_config_param.hpp"
#include "framework/stderr_capture.hpp"

namespace {

using namespace vexotest;

// Each test loops over both, since the two differ in when work runs: a host call has finished when
// it returns, while a Tavu call is queued until the handle is synchronised.
const std::vector<VexoBackend> kBackends = {VEXO_HOST_BACKEND, VEXO_TAVU_BACKEND};

std::string tag(VexoBackend b) { return backend_name(b); }

// Copies as many elements as the list has, so the array must be at least that long. T is deduced
// from the array alone, because a braced list offers no deduction; {0, 0, 3, 4} therefore becomes
// a vector of the array's own element type.
template <class T>
void fill_array(PinnedArray<T>& a, const std::vector<T>& v) {
    for (std::size_t i = 0; i < v.size(); ++i) a[i] = v[i];
}

// ---- N-d ----

TEST(StandinNdLayout, RefusesOutOfContractCalls) {
    for (VexoBackend b : kBackends) {
        SCOPED_TRACE(tag(b));
        VexoHandle handle(b, 2);
        // The first dimension counts samples, so this is two samples of 3 x 4. Joined with the 3 x
        // 5 samples of s2 along the second sample axis they give 3 x 9, the shape of out.
        GenericDescriptor s1(b, {2, 3, 4}, DType::F32, VexotLayout::NCHW, -1);
        GenericDescriptor s2(b, {2, 3, 5}, DType::F32, VexotLayout::NCHW, -1);
        GenericDescriptor out(b, {2, 3, 9}, DType::F32, VexotLayout::NCHW, -1);
        GenericDescriptor badOut(b, {2, 3, 8}, DType::F32, VexotLayout::NCHW, -1);
        GenericDescriptor u8(b, {2, 3, 4}, DType::U8, VexotLayout::NCHW, -1);
        // The buffers are never filled, because this test judges status codes alone. The largest
        // operand, out, has 2 * 3 * 9 F32 elements, 216 bytes, well inside 4096.
        DeviceTensor a(b, 4096), c(b, 4096), d(b, 4096);
        PinnedArray<Vexo32u> r1(b, 8), r2(b, 8);
        // Each sample has its begins first and then its lengths: begin (0, 0), length (3, 4),
        // which is all of an s1 sample.
        fill_array(r1, {0, 0, 3, 4, 0, 0, 3, 4});
        fill_array(r2, {0, 0, 3, 5, 0, 0, 3, 5});
        // The accepted call that the refusals are measured against. Every concat call below
        // changes one argument of it, so the status can be traced to that argument.
        EXPECT_EQ(vexot_concat(a.ptr(), c.ptr(), s1.get(), s2.get(), d.ptr(), out.get(), 1, r1.data(), r2.data(),
                               handle.get(), b),
                  VEXO_SUCCESS);
        // Completes the accepted call on the Tavu backend, which would otherwise stay queued with
        // these buffers and arrays in use.
        handle.sync();
        // Axes are counted without the sample dimension, so a 3 x 4 sample has axes 0 and 1 and no
        // axis 2.
        EXPECT_EQ(vexot_concat(a.ptr(), c.ptr(), s1.get(), s2.get(), d.ptr(), out.get(), 2, r1.data(), r2.data(),
                               handle.get(), b),
                  VEXO_ERROR_INVALID_AXIS);
        // Along axis 0 the other axis has to agree, and here it is 4 against 5. The sources are
        // blamed, although out would not fit either.
        EXPECT_EQ(vexot_concat(a.ptr(), c.ptr(), s1.get(), s2.get(), d.ptr(), out.get(), 0, r1.data(), r2.data(),
                               handle.get(), b),
                  VEXO_ERROR_INVALID_SRC_DIMS);
        // 4 + 5 columns need 9 and badOut has 8.
        EXPECT_EQ(vexot_concat(a.ptr(), c.ptr(), s1.get(), s2.get(), d.ptr(), badOut.get(), 1, r1.data(), r2.data(),
                               handle.get(), b),
                  VEXO_ERROR_INVALID_DST_DIMS);
        // r2 asks for 5 columns, one more than the first source has.
        EXPECT_EQ(vexot_concat(a.ptr(), c.ptr(), s1.get(), s2.get(), d.ptr(), out.get(), 1, r2.data(), r2.data(),
                               handle.get(), b),
                  VEXO_ERROR_OUT_OF_BOUND_SRC_ROI);
        EXPECT_EQ(vexot_concat(a.ptr(), c.ptr(), u8.get(), s2.get(), d.ptr(), out.get(), 1, r1.data(), r2.data(),
                               handle.get(), b),
                  VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE);
        EXPECT_EQ(vexot_concat(a.ptr(), c.ptr(), s1.get(), s2.get(), d.ptr(), out.get(), 1, nullptr, r2.data(),
                               handle.get(), b),
                  VEXO_ERROR_INVALID_ARGUMENTS);

        PinnedArray<Vexo32u> perm(b, 2);
        // Axis 1 is named twice, so this is no permutation. The destination t has the right 4 x 3
        // shape, which leaves the permutation as the only reason to refuse.
        fill_array(perm, {1, 1});
        GenericDescriptor t(b, {2, 4, 3}, DType::F32, VexotLayout::NCHW, -1);
        EXPECT_EQ(vexot_transpose(a.ptr(), s1.get(), d.ptr(), t.get(), perm.data(), r1.data(), handle.get(), b),
                  VEXO_ERROR_INVALID_AXIS);
        fill_array(perm, {1, 0});
        // The permutation is now valid, but a transposed 3 x 4 sample needs a 4 x 3 destination
        // and s1 is passed again.
        EXPECT_EQ(vexot_transpose(a.ptr(), s1.get(), d.ptr(), s1.get(), perm.data(), r1.data(), handle.get(), b),
                  VEXO_ERROR_INVALID_DST_DIMS);

        // Without padding a box must stay inside its region.
        PinnedArray<Vexo32s> anchor(b, 4), shape(b, 4);
        PinnedArray<float> fill(b, 1);
        fill[0] = 0.0f;
        fill_array(anchor, {1, 1, 1, 1});
        // From anchor (1, 1) the box covers rows 1..2 and columns 1..3, ending exactly at the edge
        // of a 3 x 4 sample. The destination may be larger than the box.
        fill_array(shape, {2, 3, 2, 3});
        EXPECT_EQ(vexot_slice(a.ptr(), s1.get(), d.ptr(), s1.get(), anchor.data(), shape.data(), fill.data(), false,
                              r1.data(), handle.get(), b),
                  VEXO_SUCCESS);
        // Has to come before shape is rewritten: Tavu work reads its arrays when it runs, so it
        // would otherwise see the next case's values.
        handle.sync();
        // Sample 0 now wants columns 1..4 and the last one is 3. Sample 1 still fits, so one bad
        // sample is enough to refuse the call.
        fill_array(shape, {2, 4, 2, 3});
        EXPECT_EQ(vexot_slice(a.ptr(), s1.get(), d.ptr(), s1.get(), anchor.data(), shape.data(), fill.data(), false,
                              r1.data(), handle.get(), b),
                  VEXO_ERROR_OUT_OF_BOUND_SRC_ROI);
        // With padding on, leaving the region is allowed, but 5 columns do not fit the 4 of the
        // destination.
        fill_array(shape, {2, 5, 2, 3});
        EXPECT_EQ(vexot_slice(a.ptr(), s1.get(), d.ptr(), s1.get(), anchor.data(), shape.data(), fill.data(), true,
                              r1.data(), handle.get(), b),
                  VEXO_ERROR_INVALID_DST_DIMS);

        // Left without values on purpose of the calls below: those that receive these arrays are
        // all refused, and the accepted one passes null for both.
        PinnedArray<float> mean(b, 6), dev(b, 6);
        GenericDescriptor i16(b, {2, 3, 4}, DType::I16, VexotLayout::NCHW, -1);
        EXPECT_EQ(vexot_normalize(a.ptr(), i16.get(), d.ptr(), i16.get(), 2, mean.data(), dev.data(), 0, 1.0f, 0.0f,
                                  r1.data(), handle.get(), b),
                  VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE);
        // Normalising keeps the shape, so the 4 x 3 descriptor t cannot describe the result of a 3
        // x 4 source.
        EXPECT_EQ(vexot_normalize(a.ptr(), s1.get(), d.ptr(), t.get(), 2, mean.data(), dev.data(), 0, 1.0f, 0.0f,
                                  r1.data(), handle.get(), b),
                  VEXO_ERROR_INVALID_DST_DIMS);
        // With 0 as the argument after the deviations the means must be supplied. The next call
        // passes 3 there, and null is then accepted for both arrays.
        EXPECT_EQ(vexot_normalize(a.ptr(), s1.get(), d.ptr(), s1.get(), 2, nullptr, dev.data(), 0, 1.0f, 0.0f,
                                  r1.data(), handle.get(), b),
                  VEXO_ERROR_INVALID_ARGUMENTS);
        // Computed statistics need no supplied tensors.
        EXPECT_EQ(vexot_normalize(a.ptr(), s1.get(), d.ptr(), s1.get(), 2, nullptr, nullptr, 3, 1.0f, 0.0f, r1.data(),
                                  handle.get(), b),
                  VEXO_SUCCESS);
        // Must run before the loop body ends. The handle is declared first and so destroyed last,
        // which means the buffers and arrays would be released while queued work still refers to
        // them.
        handle.sync();
    }
}

// A partial region of each sample, transposed to the destination origin;
// nothing else of the destination is written.
TEST(StandinNdLayout, TransposeOfAPartialRegion) {
    for (VexoBackend b : kBackends) {
        SCOPED_TRACE(tag(b));
        GenericDescriptor sd(b, {1, 3, 4}, DType::F32, VexotLayout::NCHW, -1);
        GenericDescriptor dd(b, {1, 4, 3}, DType::F32, VexotLayout::NCHW, -1);
        std::vector<float> in(12), out(12, -1.0f);
        // Each value equals its own position, so the expected result can be read as a list of
        // source indices.
        for (std::size_t i = 0; i < 12; ++i) in[i] = static_cast<float>(i);
        DeviceTensor src(b, 48), dst(b, 48);
        src.write(in.data(), 48);
        dst.write(out.data(), 48);
        PinnedArray<Vexo32u> perm(b, 2), roi(b, 4);
        fill_array(perm, {1, 0});
        fill_array(roi, {1, 2, 2, 2});  // rows 1..2, columns 2..3
        VexoHandle handle(b, 1);
        ASSERT_EQ(vexot_transpose(src.ptr(), sd.get(), dst.ptr(), dd.get(), perm.data(), roi.data(), handle.get(), b),
                  VEXO_SUCCESS);
        handle.sync();
        dst.read(out.data(), 48);
        // Rows 1..2 and columns 2..3 hold 6 7 and 10 11, which transposed is 6 10 and 7 11. The
        // destination rows are 3 wide, so these land at positions 0, 1, 3 and 4, and the -1 at
        // position 2 is the untouched third column.
        const std::vector<float> want = {6, 10, -1, 7, 11, -1, -1, -1, -1, -1, -1, -1};
        EXPECT_EQ(out, want);
    }
}

// Tavu work runs at the stream synchronisation and reads the arrays then; a
// region that no longer fits is reported and its sample skipped.
TEST(StandinNdLayout, ArraysAreReadWhenTheWorkRuns) {
    GenericDescriptor sd(VEXO_TAVU_BACKEND, {2, 4}, DType::F32, VexotLayout::NCHW, -1);
    std::vector<float> in = {0, 1, 2, 3, 4, 5, 6, 7}, out(8, -1.0f);
    DeviceTensor src(VEXO_TAVU_BACKEND, 32), dst(VEXO_TAVU_BACKEND, 32);
    src.write(in.data(), 32);
    dst.write(out.data(), 32);
    PinnedArray<Vexo32u> perm(VEXO_TAVU_BACKEND, 1), roi(VEXO_TAVU_BACKEND, 4);
    // A sample has one axis, so the only permutation leaves the order alone and the transpose acts
    // as a plain copy.
    fill_array(perm, {0});
    // Begin 0, length 4 for both samples: regions that fit, so the check made at the call passes.
    fill_array(roi, {0, 4, 0, 4});
    VexoHandle handle(VEXO_TAVU_BACKEND, 2);
    ASSERT_EQ(vexot_transpose(src.ptr(), sd.get(), dst.ptr(), sd.get(), perm.data(), roi.data(), handle.get(),
                              VEXO_TAVU_BACKEND),
              VEXO_SUCCESS);
    roi[0] = 2;  // sample 0: positions 2..5, past its end
    roi[3] = 2;  // sample 1: positions 0..1
    // Capture starts before the synchronisation because that is where the work runs and prints its
    // report.
    vexotest::start_stderr_capture();
    handle.sync();
    const std::string err = vexotest::captured_stderr();
    EXPECT_NE(err.find("vexot_transpose"), std::string::npos) << err;
    dst.read(out.data(), 32);
    // Sample 0 keeps its -1 throughout, not even the two positions that did exist are copied,
    // while sample 1 still gets its first two values. A bad sample does not stop the rest of the
    // batch.
    EXPECT_EQ(out, (std::vector<float>{-1, -1, -1, -1, 4, 5, -1, -1}));
}

// ---- voxel ----

struct Voxels {
    // Sets up one voxel operation: a source of known values, a destination filled with -1, the
    // partial region in corner form and a handle for two samples. A test makes its call and then
    // fetches the output with result().
    explicit Voxels(VexoBackend b)
        : backend(b),
          desc(b, voxel_dims(size, VoxelLayout::NDHWC3), DType::F32, VexotLayout::NDHWC, -1),
          bytes(generic_byte_size(*desc, DType::F32)),
          src(b, bytes),
          dst(b, bytes),
          roi(b, 2),
          handle(b, 2),
          in(generic_element_count(*desc)) {
        // Source values are indices and so never negative, which keeps them distinct from the -1
        // that marks unwritten elements.
        for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(i);
        src.write(in.data(), bytes);
        set_region(Roi::Partial, Roi3D::LTFRBB);
        reset_dst();
    }
    // Writes one region per sample into the array the library reads. The form chosen here has to
    // match the region type the test passes to its call.
    void set_region(Roi mode, Roi3D type) {
        const std::vector<VexotROI3D> r = make_voxel_roi(size, mode, type);
        roi[0] = r[0];
        roi[1] = r[1];
    }
    void reset_dst() {
        const std::vector<float> poison(in.size(), -1.0f);
        dst.write(poison.data(), bytes);
    }
    // Synchronises first, because Tavu work has not run until then and a copy from a buffer in use
    // by queued work is refused.
    std::vector<float> result() {
        handle.sync();
        std::vector<float> out(in.size());
        dst.read(out.data(), bytes);
        return out;
    }
    // The order of these members matters. They are initialised from top to bottom: desc needs
    // size, bytes needs desc, and the buffers need bytes. They are destroyed from bottom to top,
    // so the handle goes before the memory its work may use.
    const VoxelSize size{2, 4, 12, 16};
    VexoBackend backend;
    GenericDescriptor desc;
    std::size_t bytes;
    DeviceTensor src, dst;
    PinnedArray<VexotROI3D> roi;
    VexoHandle handle;
    std::vector<float> in;
};

TEST(StandinVoxel, RefusesOutOfContractCalls) {
    for (VexoBackend b : kBackends) {
        SCOPED_TRACE(tag(b));
        Voxels v(b);
        PinnedArray<float> p(b, 2), q(b, 2);
        fill_array(p, {0.0f, 0.0f});
        fill_array(q, {0.0f, 0.0f});
        const VexotRoi3DType ltfrbb = VexotRoi3DType::LTFRBB;
        EXPECT_EQ(vexot_add_scalar(v.src.ptr(), v.desc.get(), v.dst.ptr(), v.desc.get(), p.data(), v.roi.data(),
                                   static_cast<VexotRoi3DType>(7), v.handle.get(), b),
                  VEXO_ERROR_INVALID_ARGUMENTS);
        GenericDescriptor u8(b, voxel_dims(v.size, VoxelLayout::NDHWC3), DType::U8, VexotLayout::NDHWC, -1);
        EXPECT_EQ(vexot_multiply_scalar(v.src.ptr(), u8.get(), v.dst.ptr(), u8.get(), p.data(), v.roi.data(), ltfrbb,
                                        v.handle.get(), b),
                  VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE);
        GenericDescriptor nchw(b, voxel_dims(v.size, VoxelLayout::NDHWC3), DType::F32, VexotLayout::NCHW, -1);
        // The dimensions are unchanged and only the layout label differs. The three null arrays do
        // not alter the outcome: the layout is what gets reported.
        EXPECT_EQ(vexot_flip_voxel(v.src.ptr(), nchw.get(), v.dst.ptr(), nchw.get(), nullptr, nullptr, nullptr,
                                   v.roi.data(), ltfrbb, v.handle.get(), b),
                  VEXO_ERROR_INVALID_SRC_LAYOUT);
        EXPECT_EQ(vexot_fused_multiply_add_scalar(v.src.ptr(), v.desc.get(), v.dst.ptr(), v.desc.get(), p.data(),
                                                  nullptr, v.roi.data(), ltfrbb, v.handle.get(), b),
                  VEXO_ERROR_INVALID_ARGUMENTS);
        // The far corner is inclusive: one past the volume is outside.
        VexotROI3D r = v.roi[1];
        // Only x is wrong: 16 columns end at index 15. Sample 0 keeps its valid region, so the
        // check has to look at every sample.
        v.roi[1].ltfrbbROI.rbb = {16, 11, 3};
        EXPECT_EQ(vexot_subtract_scalar(v.src.ptr(), v.desc.get(), v.dst.ptr(), v.desc.get(), p.data(), v.roi.data(),
                                        ltfrbb, v.handle.get(), b),
                  VEXO_ERROR_OUT_OF_BOUND_SRC_ROI);
        v.roi[1].ltfrbbROI.rbb = {15, 11, 3};
        EXPECT_EQ(vexot_subtract_scalar(v.src.ptr(), v.desc.get(), v.dst.ptr(), v.desc.get(), p.data(), v.roi.data(),
                                        ltfrbb, v.handle.get(), b),
                  VEXO_SUCCESS);
        // The region of sample 1 is restored next, and Tavu work still in the queue would read the
        // restored one.
        v.handle.sync();
        v.roi[1] = r;
        // Negative mean or deviation in any sample.
        q[1] = -0.25f;
        EXPECT_EQ(vexot_gaussian_noise_voxel(v.src.ptr(), v.desc.get(), v.dst.ptr(), v.desc.get(), p.data(), q.data(),
                                             1, v.roi.data(), ltfrbb, v.handle.get(), b),
                  VEXO_ERROR_INVALID_ARGUMENTS);
    }
}

// The block at the origin of each sample and channel is written, nothing else;
// the multipliers are read when the work runs.
TEST(StandinVoxel, WritesOnlyTheBlockAndReadsScalarsWhenTheWorkRuns) {
    for (VexoBackend b : kBackends) {
        SCOPED_TRACE(tag(b));
        Voxels v(b);
        PinnedArray<float> mul(b, 2);
        fill_array(mul, {2.0f, 3.0f});
        ASSERT_EQ(vexot_multiply_scalar(v.src.ptr(), v.desc.get(), v.dst.ptr(), v.desc.get(), mul.data(), v.roi.data(),
                                        VexotRoi3DType::LTFRBB, v.handle.get(), b),
                  VEXO_SUCCESS);
        mul[1] = 5.0f;  // seen by the Tavu work only
        const std::vector<float> out = v.result();
        const VexotGenericDesc& d = *v.desc;
        // The host backend had finished before the multiplier changed and used 3; the Tavu work
        // ran later, inside result(), and used 5.
        const float m1 = b == VEXO_TAVU_BACKEND ? 5.0f : 3.0f;
        std::size_t written = 0;
        for (std::size_t i = 0; i < out.size(); ++i) written += out[i] != -1.0f;
        // 2 samples, 3 channels and a block of 2 planes, 6 rows and 8 columns give 576 elements.
        // Products of non-negative values are never -1, so each written element is counted.
        EXPECT_EQ(written, 2u * 3u * 2u * 6u * 8u);
        // Block voxel (z 0, y 0, x 0) of sample 1, channel 2, from source (1, 3, 4).
        const std::size_t to = voxel_plane_index(d, voxel_plane_base(d, 1, 2), 0, 0, 0);
        const std::size_t from = voxel_plane_index(d, voxel_plane_base(d, 1, 2), 1, 3, 4);
        EXPECT_EQ(out[to], v.in[from] * m1);
    }
}

TEST(StandinVoxel, NoiseWithZeroDeviationIsTheIdentityAndOtherwiseChangesValues) {
    for (VexoBackend b : kBackends) {
        SCOPED_TRACE(tag(b));
        Voxels v(b);
        // The full region makes the operation write every element, so whole samples can be
        // compared without skipping any -1.
        v.set_region(Roi::Full, Roi3D::XYZWHD);
        PinnedArray<float> mean(b, 2), dev(b, 2);
        fill_array(mean, {0.0f, 0.0f});
        fill_array(dev, {0.0f, 0.1f});
        ASSERT_EQ(vexot_gaussian_noise_voxel(v.src.ptr(), v.desc.get(), v.dst.ptr(), v.desc.get(), mean.data(),
                                             dev.data(), 42, v.roi.data(), VexotRoi3DType::XYZWHD, v.handle.get(), b),
                  VEXO_SUCCESS);
        const std::vector<float> out = v.result();
        // Samples are the outermost dimension, so the first half of the elements is sample 0 with
        // deviation 0 and the second half is sample 1 with 0.1.
        const std::size_t half = out.size() / 2;
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + half, v.in.begin()));
        std::size_t changed = 0;
        for (std::size_t i = half; i < out.size(); ++i) changed += out[i] != v.in[i];
        // Not every value has to change, since a very small draw can round away when added to a
        // large value. Multiplying before dividing matters, as 9 / 10 alone would be 0 in
        // integers.
        EXPECT_GT(changed, half * 9 / 10);
    }
}

}  // namespace
