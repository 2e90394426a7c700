// Further calls of the effect suites, on the buffers of an ImageCase: a call
// on another source content or destination start, with the case's
// descriptors and regions handed afresh; the check that it gave the same
// block as another call, or another block than another call (within a bound
// either way: run_to_run_bound where the library is compared with itself);
// the per-image expected block of a call whose images have values and
// regions of their own, for the effects that have no CPU reference (the
// library itself run with each image's values and region given to every
// image); and the second values of the effect suites' further calls whose
// margins the self-tests pin.
#pragma once

#include <algorithm>
#include <cmath>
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
#include "framework/tolerance.hpp"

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

// The bound within which two runs of the library on the same arguments must
// agree, where a suite compares the library with itself. The host backend
// gives the same output every run; on the Tavu backend a run may differ from
// another in the last place of a value: one unit for the 8- and 16-bit
// integers, one step of the last place at 1 for the floats (2^-10 for F16,
// 2^-23 for F32), above every step of a value in [0, 1].
inline Bound run_to_run_bound(const TestConfig& cfg) {
    if (cfg.backend == VEXO_HOST_BACKEND) return 0.0;
    switch (cfg.dtype) {
        case DType::F16: return std::ldexp(1.0, -10);
        case DType::F32: return std::ldexp(1.0, -23);
        default: return 1.0;
    }
}

// The case's compared blocks of a and b within bound of each other, element
// by element (regions and descriptor from the case's own copies).
template <typename T>
testing::AssertionResult same_block(const ImageCase<T>& c, const std::vector<T>& a, const std::vector<T>& b,
                                    Bound bound) {
    return compare_roi<T>(a.data(), b.data(), c.goldenDesc, c.roiVec.data(), VexotRoiType::XYWH, bound);
}

// A further call that must give `expected`'s block within bound: the
// destination starts apart from it in every compared element, so a library
// that writes nothing fails.
template <typename T, typename Call>
void expect_same_block_call(ImageCase<T>& c, DType dt, const std::vector<T>& input, const std::vector<T>& expected,
                            Bound bound, Call call, const std::string& what) {
    SCOPED_TRACE(what);
    const std::vector<T> start = start_apart_from(expected, c.goldenDesc, c.roiVec.data(), VexotRoiType::XYWH, dt);
    effect_call(c, input, start, call);
    if (testing::Test::HasFatalFailure()) return;
    EXPECT_TRUE(same_block(c, c.actual, expected, bound)) << what;
}

// A further call that must give another block than `unchanged`'s: some
// element beyond bound from it. The destination starts as `unchanged`, so a
// library that writes nothing fails. The block is in c.actual afterwards.
template <typename T, typename Call>
void expect_changed_block_call(ImageCase<T>& c, const std::vector<T>& input, const std::vector<T>& unchanged,
                               Bound bound, Call call, const std::string& what) {
    SCOPED_TRACE(what);
    effect_call(c, input, unchanged, call);
    if (testing::Test::HasFatalFailure()) return;
    EXPECT_FALSE(same_block(c, c.actual, unchanged, bound)) << what;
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

// ---- second values of further calls ------------------------------------------

// The snow suite's second parameter set and the grey its second input holds
// at the first pixel of every region. The second snow point lies clear of the
// lightness of every input value of the suite, and the grey's lightness lies
// between the two snow points (0.583 and 0.773).
inline constexpr float kSnowSecondBrightness = 1.75f;
inline constexpr float kSnowSecondThreshold = 0.88f;
inline constexpr double kSnowSecondGrey = 0.6;

// The six per-image values of a water call.
struct WaterSurface {
    float amplX, amplY, freqX, freqY, phaseX, phaseY;
};

// The wave odd images get in the water call whose images have surfaces of
// their own: each of the six values differs from the suite's wave, and every
// displacement it gives over the rows and columns of the suite's images
// lies at least a twentieth of a pixel from a half, where nearest-neighbour
// sampling would hang on the last bit of a sine.
inline constexpr WaterSurface kWaterOddSurface{3.0f, 1.5f, 2.9f, 2.1f, 4.0f, 3.5f};

}  // namespace vexotest
