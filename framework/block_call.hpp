// The further call of the suites whose result is a region-sized block at the
// top-left corner of every destination image (crop, flip, crop-and-patch,
// crop-mirror-normalize, fisheye, JPEG distortion, phase, Bayer demosaicing,
// channel permutation): one step that computes the expected output, uploads a
// destination apart from it, makes the call with fresh copies of the case's
// arguments and compares the case's own blocks; and the values of a call in
// which the images of the batch get values and regions of their own.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/dtype.hpp"
#include "framework/further_call.hpp"
#include "framework/region_case.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/tolerance.hpp"

namespace vexotest {

// What one further call writes, reads and compares: the destination operand
// and the handle of the case, the case's own destination descriptor, the
// regions whose region-sized blocks are compared and the regions whose blocks
// the destination start moves away from the expected output (the same ones
// unless a suite compares more than the library writes).
struct BlockCall {
    DeviceTensor& dst;
    VexoHandle& handle;
    const VexotDesc& desc;
    const std::vector<VexotROI>& compared;
    const std::vector<VexotROI>& apart;
    VexotRoiType type;
};

// The further call of a RegionCase: its destination, its own descriptor and
// regions (set_regions changes them for the call).
template <typename T>
BlockCall block_call_of(RegionCase<T>& k, VexoHandle& handle) {
    return BlockCall{k.dst, handle, k.goldenDesc, k.roiVec, k.roiVec, VexotRoiType::XYWH};
}

namespace block_call_detail {

// The destination uploaded as `expected` with every element of the `apart`
// blocks moved far from its expected value, call(), the handle's stream
// waited for and the destination read back into actual (left empty when the
// call fails, which fails the case).
template <typename T, typename Call>
void call_and_read(const BlockCall& b, DType dt, const std::vector<T>& expected, Call call, std::vector<T>& actual) {
    const std::size_t bytes = expected.size() * sizeof(T);
    const std::vector<T> start = start_apart_from(expected, b.desc, b.apart.data(), b.type, dt);
    b.dst.write(start.data(), bytes);
    ASSERT_EQ(call(), VEXO_SUCCESS);
    b.handle.sync();
    actual.resize(expected.size());
    b.dst.read(actual.data(), bytes);
}

}  // namespace block_call_detail

// One further call: the destination uploaded as `expected` with every element
// of the `apart` blocks moved far from its expected value (a library that
// writes nothing fails), call() (which hands the library fresh copies of the
// case's arguments and returns its status), the read-back and the comparison
// of the compared blocks within bound. `what` names the call in a failure.
template <typename T, typename Call>
void further_block_call(const BlockCall& b, DType dt, Bound bound, const std::vector<T>& expected, Call call,
                        const std::string& what) {
    SCOPED_TRACE(what);
    std::vector<T> actual;
    block_call_detail::call_and_read(b, dt, expected, call, actual);
    if (actual.empty()) return;
    EXPECT_TRUE(compare_roi<T>(actual.data(), expected.data(), b.desc, b.compared.data(), b.type, bound)) << what;
}

// The same with a bound of its own for every image (bounds[i] for image i of
// XYWH regions): each image's compared block is compared alone, so an image
// whose values must arrive exactly keeps its exact check beside an image
// compared within a tolerance.
template <typename T, typename Call>
void further_block_call_own_bounds(const BlockCall& b, DType dt, const std::vector<Bound>& bounds,
                                   const std::vector<T>& expected, Call call, const std::string& what) {
    SCOPED_TRACE(what);
    std::vector<T> actual;
    block_call_detail::call_and_read(b, dt, expected, call, actual);
    if (actual.empty()) return;
    for (Vexo32u i = 0; i < b.desc.n; ++i) {
        const std::vector<VexotROI> alone = region_of_image_alone(b.compared, i);
        EXPECT_TRUE(compare_roi<T>(actual.data(), expected.data(), b.desc, alone.data(), b.type, bounds.at(i)))
            << what << ", image " << i;
    }
}

// The same for a call whose images have values (and regions) of their own:
// the expected output starts as `start` (what the destination held before
// the case's call) and takes image i's block from reference(i, out), the
// suite's reference run into out with image i's values and region given to
// every image (per_image_expected).
template <typename T, typename Reference, typename Call>
void further_block_call_per_image(const BlockCall& b, DType dt, Bound bound, const std::vector<T>& start,
                                  Reference reference, Call call, const std::string& what) {
    further_block_call<T>(b, dt, bound, per_image_expected(start, b.desc, reference), call, what);
}

// Image i of a batch as a batch of one: the descriptor with n = 1 and the
// element offset of the image's first element. A reference run on the view
// computes image i alone, with image i's values and region.
struct ImageView {
    VexotDesc desc;
    std::size_t offset;
};
inline ImageView image_view(const VexotDesc& d, Vexo32u i) {
    VexotDesc one = d;
    one.n = 1;
    return {one, static_cast<std::size_t>(i) * d.strides.nStride};
}

// ---- values and regions of their own ------------------------------------------

// The regions of the JPEG distortion's further call: whole images stay whole;
// odd images of a partial case take varied_roi's region two columns further
// left, {w/3 - 2, h/8, w/2 + w/12, h/2 - h/9}. With the suite's inputs no
// quantisation quotient of those regions lies within 1e-4 of a rounding tie
// at any of the suite's qualities (varied_roi's own region comes within 1e-5
// at quality 90), so a library whose transform rounds otherwise passes.
inline std::vector<VexotROI> jpeg_varied_roi(const VexotDesc& d, Roi mode) {
    std::vector<VexotROI> rois = varied_roi(d, mode);
    if (mode == Roi::Full) return rois;
    for (Vexo32u i = 1; i < d.n; i += 2) rois[i].xywhROI.xy.x -= 2;
    return rois;
}

// The first of `candidates` whose behaviour no listed case of the running
// suite exercises (listed(candidate) false), or nullptr when every one is
// listed: the other value of a further call, chosen so that the skip list
// keeps its effect.
template <typename V, typename Listed>
const V* first_unlisted(const std::vector<V>& candidates, Listed listed) {
    for (const V& v : candidates)
        if (!listed(v)) return &v;
    return nullptr;
}
// The pointer points into candidates: a temporary list would leave it dangling.
template <typename V, typename Listed>
const V* first_unlisted(std::vector<V>&& candidates, Listed listed) = delete;

}  // namespace vexotest
