// Further calls of the effect suites, on the buffers of an ImageCase: a call
// on another source content or destination start, with the case's
// descriptors and regions handed afresh; the check that it gave the same
// block as another call, or another block than another call (compare_roi
// with tolerance 0 either way); and the per-image expected block of a call
// whose images have values and regions of their own, for the effects that
// have no CPU reference (the library itself run with each image's values
// and region given to every image).
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/further_call.hpp"
#include "framework/image_case.hpp"

namespace vexotest {

// A case whose batch holds two or more images makes the call in which the
// images get values and regions of their own.
inline bool has_image_pairs(const TestConfig& cfg) { return cfg.size.n >= 2; }

// One call of the case on `input` (the source images) and a destination
// started from `start`: both uploaded, the case's descriptors and regions
// handed afresh, call() made (its status must be VEXO_SUCCESS; a fatal
// failure otherwise), the destination read back into c.actual.
template <typename T, typename Call>
void effect_call(ImageCase<T>& c, const std::vector<T>& input, const std::vector<T>& start, Call call) {
    std::vector<T> whole = c.src;
    std::copy(input.begin(), input.end(), whole.begin() + static_cast<std::ptrdiff_t>(c.offsetElems));
    c.srcDev.write(whole.data(), whole.size() * sizeof(T));
    c.dst.write(start.data(), c.imageBytes);
    c.restore();
    ASSERT_EQ(call(), VEXO_SUCCESS);
    c.finish();
}

// The case's compared blocks of a and b equal, element by element (regions
// and descriptor from the case's own copies).
template <typename T>
testing::AssertionResult same_block(const ImageCase<T>& c, const std::vector<T>& a, const std::vector<T>& b) {
    return compare_roi<T>(a.data(), b.data(), c.goldenDesc, c.roiVec.data(), VexotRoiType::XYWH, 0.0);
}

// A further call that must give exactly `expected`'s block: the destination
// starts apart from it in every compared element, so a library that writes
// nothing fails.
template <typename T, typename Call>
void expect_same_block_call(ImageCase<T>& c, DType dt, const std::vector<T>& input, const std::vector<T>& expected,
                            Call call, const std::string& what) {
    SCOPED_TRACE(what);
    const std::vector<T> start = start_apart_from(expected, c.goldenDesc, c.roiVec.data(), VexotRoiType::XYWH, dt);
    effect_call(c, input, start, call);
    if (testing::Test::HasFatalFailure()) return;
    EXPECT_TRUE(same_block(c, c.actual, expected)) << what;
}

// A further call that must give another block than `unchanged`'s: the
// destination starts as `unchanged`, so a library that writes nothing
// fails. The block is in c.actual afterwards.
template <typename T, typename Call>
void expect_changed_block_call(ImageCase<T>& c, const std::vector<T>& input, const std::vector<T>& unchanged,
                               Call call, const std::string& what) {
    SCOPED_TRACE(what);
    effect_call(c, input, unchanged, call);
    if (testing::Test::HasFatalFailure()) return;
    EXPECT_FALSE(same_block(c, c.actual, unchanged)) << what;
}

// The expected output of a call in which image i gets its own values and
// the region rois[i], for an effect with no CPU reference: for each image
// i, the library is run with image i's values (uniform(i) puts them in
// every entry of the parameter arrays) and image i's region given to every
// image, and image i's block of that run is kept. It relies only on what a
// per-image parameter means: an image's result depends on its own values,
// region and content, not on another image's. The regions are left at
// rois afterwards; the caller then sets the images' own values. known(i)
// may hand the output of a call already made with image i's values and
// region given to every image (nullptr otherwise), which is used instead of
// running it again.
template <typename T, typename Uniform, typename Call, typename Known>
std::vector<T> library_per_image_expected(ImageCase<T>& c, const std::vector<T>& input, const std::vector<T>& start,
                                          const std::vector<VexotROI>& rois, Uniform uniform, Call call, Known known) {
    const std::vector<T> expected = per_image_expected(start, c.goldenDesc, [&](Vexo32u i, T* out) {
        if (const std::vector<T>* made = known(i)) {
            std::copy(made->begin(), made->end(), out);
            return;
        }
        uniform(i);
        c.set_regions(regions_of_image(rois, i));
        effect_call(c, input, start, call);
        std::copy(c.actual.begin(), c.actual.end(), out);
    });
    c.set_regions(rois);
    return expected;
}

}  // namespace vexotest
