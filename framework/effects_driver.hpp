// The driver of the effect suites (weather, tone, noise, jitter, glitch): their
// further calls on the buffers of an ImageCase, through the one further-call
// step (further_call.hpp), and what these suites have of their own:
// - a further call may read another source than the case's images (the
//   driver uploads it and gives the case its own back afterwards);
// - its expected output comes from the suite's CPU reference, image by image
//   where the images have values of their own, or, for the effects with no
//   CPU reference, from the library itself: its earlier block, or the block it
//   gives each image when every image has that image's values and region;
// - its output may be checked otherwise than against one block: another
//   block than an earlier one, or, for the random effects, image by image (a
//   block exactly as expected, changed from it, or raised from it without a
//   value lowered), whatever noise the library draws and whatever unit it
//   reads its settings in;
// - a further call may have to be refused;
// - the second values of the further calls whose margins the self-tests pin.
// The block checks of the random effects hold for the voxel samples too.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/further_call.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/tolerance.hpp"
#include "framework/voxel_config_param.hpp"

namespace vexotest {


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

// ---- the checks of one image's block ---------------------------------------------

// Image i's block of `actual` against `expected`, exactly (XYWH regions).
template <class T>
testing::AssertionResult image_block_equal(const T* actual, const T* expected, const VexotDesc& d,
                                           const std::vector<VexotROI>& rois, std::size_t i) {
    const std::vector<VexotROI> one = region_of_image_alone(rois, i);
    return compare_roi<T>(actual, expected, d, one.data(), VexotRoiType::XYWH, 0.0);
}

// What a call that raises its values (a positive mean, no deviation) asks of
// a block: no value lowered and at least one raised, or, where a correct
// library may raise nothing, only that no value is lowered.
enum class Raise {
    SomeValue,
    NoneLowered,
};

// What the raising call of kRaise asks of the type dt: some value raised for
// F16 and F32, whose storage step lies below the mean's half a level (so a
// library that ignores the mean fails); on the integer types only no value
// lowered, since a library that reads its settings in 8-bit levels and
// truncates the noisy value raises nothing by half a level.
inline Raise raise_asked(DType dt) {
    return dt == DType::F16 || dt == DType::F32 ? Raise::SomeValue : Raise::NoneLowered;
}

// Success when no element of image i's block lies below `before` and, where
// `asked` is SomeValue, at least one lies above it.
template <class T>
testing::AssertionResult image_block_raised(const T* actual, const T* before, const VexotDesc& d,
                                            const std::vector<VexotROI>& rois, std::size_t i,
                                            Raise asked = Raise::SomeValue) {
    const std::vector<VexotROI> one = region_of_image_alone(rois, i);
    std::size_t lowered = 0, raised = 0, values = 0;
    std::string first;
    for_each_roi_io(d, one.data(), VexotRoiType::XYWH,
                    [&](Vexo32u n, Vexo32u c, Vexo32u y, Vexo32u x, std::size_t, std::size_t di) {
                        ++values;
                        const double a = to_double(actual[di]), b = to_double(before[di]);
                        if (a > b) ++raised;
                        if (a < b && lowered++ == 0)
                            first = "n=" + std::to_string(n) + " c=" + std::to_string(c) + " row=" +
                                    std::to_string(y) + " col=" + std::to_string(x);
                    });
    if (lowered == 0 && (raised > 0 || asked == Raise::NoneLowered)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << raised << " of " << values << " values raised, " << lowered
                                       << " lowered" << (first.empty() ? "" : " (first at " + first + ")");
}

// The destination start of a call checked image by image: `expected` (the
// unchanged blocks) where apart(i) is false, moved apart from it in every
// compared element where apart(i) is true.
template <class T, class Apart>
std::vector<T> start_per_image(const std::vector<T>& expected, const VexotDesc& d, const std::vector<VexotROI>& rois,
                               DType dt, Apart apart) {
    std::vector<VexotROI> moved = rois;
    for (std::size_t i = 0; i < moved.size(); ++i)
        if (!apart(i)) moved[i].xywhROI = VexotRoiXywh{{0, 0}, 0, 0};
    return start_apart_from(expected, d, moved.data(), VexotRoiType::XYWH, dt);
}

// A value below v in the type: half the range below for the integers (v -
// 128 for the 8-bit ones), or the type's least value where that lies below
// it; v - 0.5 for the floats. The start of an element that a call must not
// lower: a library that leaves it as it was fails, unless v is the least
// value itself.
template <class T>
T value_below(T v, DType dt) {
    const double d = to_double(v);
    switch (dt) {
        case DType::U8: return static_cast<T>(d >= 128.0 ? d - 128.0 : 0.0);
        case DType::I8: return static_cast<T>(d >= 0.0 ? d - 128.0 : -128.0);
        case DType::I16: return static_cast<T>(d >= 0.0 ? d - 32768.0 : -32768.0);
        default: return from_double<T>(d - 0.5);
    }
}

// Image i's block of `start` (XYWH regions) below `expected` in every
// element (value_below).
template <class T>
void lower_image_block(std::vector<T>& start, const std::vector<T>& expected, const VexotDesc& d,
                       const std::vector<VexotROI>& rois, std::size_t i, DType dt) {
    const std::vector<VexotROI> one = region_of_image_alone(rois, i);
    for_each_roi_io(d, one.data(), VexotRoiType::XYWH,
                    [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t, std::size_t di) {
                        start[di] = value_below(expected[di], dt);
                    });
}

// ---- what a further call of an effect case compares ------------------------------

// Image i's verdict on the output of a further call, from the output and the
// expected output.
template <typename T>
using ImageVerdict =
    std::function<testing::AssertionResult(const std::vector<T>& actual, const std::vector<T>& expected, std::size_t i)>;

// The case's compared blocks (its own descriptor copy and regions) within
// bound of the expected output, from a destination apart from it in every
// compared element.
template <typename T>
CallTarget<T> blocks_within(ImageCase<T>& c, DType dt, Bound bound) {
    return image_blocks<T>(c, c.dst, c.handle, dt, bound);
}

// The case's compared blocks beyond bound of the expected output somewhere:
// the output of a call that must differ from it (an earlier block of the
// library). The destination starts as that block, so a library that writes
// nothing fails.
template <typename T>
CallTarget<T> blocks_changed_from(ImageCase<T>& c, Bound bound) {
    return CallTarget<T>{&c, c.dst, c.handle, [](const std::vector<T>& unchanged) { return unchanged; },
                         [&c, bound](const std::vector<T>& actual, const std::vector<T>& unchanged) {
                             if (!compare_roi<T>(actual.data(), unchanged.data(), c.goldenDesc, c.roiVec.data(),
                                                 VexotRoiType::XYWH, bound))
                                 return testing::AssertionSuccess();
                             return testing::AssertionFailure() << "the region blocks came back unchanged";
                         }};
}

// The blocks of a call whose images are checked one by one (the random
// effects): verdict(actual, expected, i) for every image i, each failing image
// named. The destination starts apart from the expected block in the images
// where apart(i) holds (those that must come back as expected), below it in
// the images where lowered(i) holds (those that must not come back lower,
// lower_image_block) and as the expected block in the others (those that
// must change from it).
template <typename T>
CallTarget<T> blocks_checked_per_image(ImageCase<T>& c, DType dt, std::function<bool(std::size_t)> apart,
                                       ImageVerdict<T> verdict,
                                       std::function<bool(std::size_t)> lowered = [](std::size_t) { return false; }) {
    return CallTarget<T>{
        &c, c.dst, c.handle,
        [&c, dt, apart, lowered](const std::vector<T>& expected) {
            std::vector<T> start = start_per_image(expected, c.goldenDesc, c.roiVec, dt, apart);
            for (std::size_t i = 0; i < c.roiVec.size(); ++i)
                if (lowered(i)) lower_image_block(start, expected, c.goldenDesc, c.roiVec, i, dt);
            return start;
        },
        [&c, verdict](const std::vector<T>& actual, const std::vector<T>& expected) {
            bool failed = false;
            testing::Message failures;
            for (std::size_t i = 0; i < c.roiVec.size(); ++i) {
                const testing::AssertionResult r = verdict(actual, expected, i);
                if (r) continue;
                failures << (failed ? "; " : "") << r.message();
                failed = true;
            }
            if (!failed) return testing::AssertionSuccess();
            return testing::AssertionFailure() << failures;
        }};
}

// The blocks of a call with a check of its own: the destination start
// start(expected) and the verdict check(actual, expected).
template <typename T>
CallTarget<T> blocks_checked(ImageCase<T>& c, std::function<std::vector<T>(const std::vector<T>&)> start,
                             std::function<testing::AssertionResult(const std::vector<T>&, const std::vector<T>&)> check) {
    return CallTarget<T>{&c, c.dst, c.handle, std::move(start), std::move(check)};
}

// ---- the further call of an effect case -------------------------------------------

// The further-call step on the buffers of an ImageCase: call() (the library
// call, handed the case's descriptors and regions, which the step restores
// before it) reads the case's own source images, or `input` (another content
// of the same element count, uploaded for the call) when given; the case's
// own source is uploaded again afterwards. The output is checked as `target`
// says against expected(), and what the call wrote is kept in c.actual (a
// call left out, refused, or one that ends before the read-back, leaves it
// as it was). Returns whether c.actual now holds what the call wrote.
template <typename T, typename Expected, typename Call>
bool effect_further_call(ImageCase<T>& c, const Resembled& resembled, const CallTarget<T>& target,
                         Expected expected, Call call, const CallName& what,
                         const std::vector<T>* input = nullptr) {
    // The copies of the input, before the step and back after it, are the call's: a crash
    // or an error in one names it.
    const auto upload = [&](const std::vector<T>& whole) {
        const CallNotice notice = CallNotice::for_further_call(what.name(), what.file(), what.line());
        c.srcDev.write(whole.data(), whole.size() * sizeof(T));
    };
    if (input != nullptr) {
        std::vector<T> whole = c.src;
        std::copy(input->begin(), input->end(), whole.begin() + static_cast<std::ptrdiff_t>(c.offsetElems));
        upload(whole);
    }
    std::optional<std::vector<T>> written = further_call<T>(resembled, target, expected, call, what);
    if (written) c.actual = std::move(*written);
    if (input != nullptr) upload(c.src);
    return written.has_value();
}

// A further call whose expected output is the suite's reference:
// reference(out) writes the expected blocks into out, started as the case's
// destination start; compared within bound. Returns whether the call's
// output was read back (effect_further_call).
template <typename T, typename Reference, typename Call>
bool reference_further_call(ImageCase<T>& c, DType dt, Bound bound, const Resembled& resembled, Reference reference,
                            Call call, const CallName& what, const std::vector<T>* input = nullptr) {
    return effect_further_call(
        c, resembled, blocks_within(c, dt, bound),
        [&] {
            std::vector<T> out = c.dstInit;
            reference(out.data());
            return out;
        },
        call, what, input);
}

// The further call of a partial-region case of two or more images whose
// images share the case's values: once more with the regions of odd images
// moved (varied_roi), the expected blocks from reference(out) as in
// reference_further_call, so that a library that reads image 0's region for
// every image, or a neighbour's, fails. Nothing happens in other cases.
template <typename T, typename Reference, typename Call>
void moved_regions_further_call(ImageCase<T>& c, const TestConfig& cfg, Bound bound, const Resembled& resembled,
                                Reference reference, Call call, CallSite site = CallSite()) {
    if (cfg.roi != Roi::Partial || !has_image_pairs(cfg)) return;
    c.set_regions(varied_roi(c.inputDesc, cfg.roi));
    reference_further_call(c, cfg.dtype, bound, resembled, reference, call,
                           CallName("regions of each image's own", site));
}

// A further call of the case's values with the regions `regions` (one per
// image), the expected blocks from reference(out) as in
// reference_further_call; the case's regions are back to those of its mode
// afterwards.
template <typename T, typename Reference, typename Call>
void regions_further_call(ImageCase<T>& c, const TestConfig& cfg, const std::vector<VexotROI>& regions, Bound bound,
                          const Resembled& resembled, Reference reference, Call call, const CallName& what) {
    c.set_regions(regions);
    reference_further_call(c, cfg.dtype, bound, resembled, reference, call, what);
    c.set_regions(make_roi(c.inputDesc, cfg.roi));
}

// A further call whose images have values (and regions) of their own, its
// expected output from the suite's reference run once per image:
// reference(i, rois, out) writes image i's block with image i's values for
// the regions rois (image i's own region, region_of_image_alone: empty for
// every other image); compared within bound. Returns whether the call's
// output was read back.
template <typename T, typename Reference, typename Call>
bool per_image_reference_further_call(ImageCase<T>& c, DType dt, Bound bound, const Resembled& resembled,
                                      Reference reference, Call call, const CallName& what,
                                      const std::vector<T>* input = nullptr) {
    return effect_further_call(
        c, resembled, blocks_within(c, dt, bound),
        [&] {
            return per_image_alone_expected(c.dstInit, c.goldenDesc, c.roiVec, reference);
        },
        call, what, input);
}

// The expected output of a call in which image i gets its own values and
// the region rois[i], for an effect with no CPU reference: for each image
// i, the library is run with image i's values (uniform(i) puts them in every
// entry of the case's own copies, which call() hands) and image i's region
// given to every image, over the case's destination start, and image i's
// block of that run is kept. It relies only on what a per-image parameter
// means: an image's result depends on its own values, region and content,
// not on another image's. The regions are left at rois afterwards; the caller
// then sets the images' own values. known(i) may hand the output of a call
// already made with image i's values and region given to every image (nullptr
// otherwise), which is used instead of running it again.
// A run the library refuses ends the expected output there; no later image is
// run, and the further-call step reports the refusal (expected_run_refused).
template <typename T, typename Uniform, typename Call, typename Known>
std::vector<T> library_per_image_expected(ImageCase<T>& c, const std::vector<VexotROI>& rois, Uniform uniform,
                                          Call call, Known known) {
    bool refused = false;
    const std::vector<T> expected = per_image_expected(c.dstInit, c.goldenDesc, [&](Vexo32u i, T* out) {
        if (refused) return;
        if (const std::vector<T>* made = known(i)) {
            std::copy(made->begin(), made->end(), out);
            return;
        }
        const std::string run =
                "the run of its expected output with image " + std::to_string(i) + "'s values given to every image";
        const CallNotice notice = CallNotice::expected_run(run);
        uniform(i);
        c.set_regions(regions_of_image(rois, i));
        c.dst.write(c.dstInit.data(), c.imageBytes);
        c.restore();
        const VexoStatus status = call();
        refused = status != VEXO_SUCCESS;
        if (refused) {
            c.handle.sync();
            expected_run_refused(status, run);
            return;
        }
        c.finish();
        std::copy(c.actual.begin(), c.actual.end(), out);
    });
    c.set_regions(rois);
    return expected;
}

// One call of a case on buffers and a handle of its own (a fresh ImageCase
// whose destination starts as a copy of the source): call(k) makes it, handed
// k's descriptors and regions; on success the destination is read back
// whole into out, else out is left as it was. Returns the call's status.
template <typename T, typename Call>
VexoStatus call_on_buffers_of_its_own(const TestConfig& cfg, std::vector<T>& out, Call call) {
    ImageCase<T> k(cfg, 0, DstStart::CopyOfSource);
    const VexoStatus status = call(k);
    if (status != VEXO_SUCCESS) return status;
    k.finish();
    out = k.actual;
    return status;
}

// A further call that must be refused (a status other than VEXO_SUCCESS): left
// out while a resembled case is listed; the case's arguments handed afresh;
// the handle's stream waited for whatever the status. `what` names the call
// in a failure, placed at the suite's line that makes it.
template <typename Call>
void refused_further_call(const Resembled& resembled, Handed& arguments, VexoHandle& handle, Call call,
                          const CallName& what) {
    if (any_behaviour_listed(resembled.case_names())) return;
    const CallNotice notice = CallNotice::further_call(what.name(), what.file(), what.line());
    arguments.restore();
    const VexoStatus status = call();
    handle.sync();
    if (status == VEXO_SUCCESS)
        ADD_FAILURE_AT(what.file(), what.line()) << "further call \"" << what.name() << "\": "
                                                 << running_entry_point() << " returned VEXO_SUCCESS, not a refusal";
}

// ---- second values of further calls ------------------------------------------

// The snow suite's parameter sets: the cases' own (brightness 2.5, threshold
// 0.5) and the second one of its further calls, and the grey its second
// input holds at the first pixel of every region. The second snow point lies
// clear of the lightness of every input value of the suite, and the grey's
// lightness lies between the two snow points (0.583 and 0.773).
inline constexpr float kSnowFirstBrightness = 2.5f;
inline constexpr float kSnowFirstThreshold = 0.5f;
inline constexpr float kSnowSecondBrightness = 1.75f;
inline constexpr float kSnowSecondThreshold = 0.88f;
inline constexpr double kSnowSecondGrey = 0.6;

// The pixels a three-channel second input holds next to the grey, at the
// second and third pixels of the first row of every region (unit values of
// red, green and blue; 8-bit levels over 255). Blue is their largest channel
// and red lies above green, so their hue lies between blue and magenta (2/3
// to 5/6), where the back conversion gives red a weight between 0 and 1; no
// pixel of the fill pattern has such a hue. Their lightness (near 0.235) is
// brightened by either set and stays below white, so a wrong red weight
// moves the result by several levels. Each lies clear of every decision of
// the snow rule, and each result clear of a rounding tie, with either set
// and either dark mode.
struct SnowRgb {
    double r, g, b;
};
inline constexpr SnowRgb kSnowBlueMagenta[] = {{75 / 255.0, 5 / 255.0, 115 / 255.0},
                                               {65 / 255.0, 15 / 255.0, 105 / 255.0}};

// The pixels a three-channel second input holds after those, at the fourth
// and fifth pixels of the first row of every region (unit values of red,
// green and blue; 8-bit levels over 255). Green is their largest channel and
// blue lies above red, so their hue lies between green and cyan (1/3 to
// 1/2), where the back conversion gives blue a weight between 0 and 1; no
// pixel of the fill pattern has such a hue. The first is light (lightness
// 0.8, above the snow point of either set), kept by the snow rule and
// rebuilt from its weights; the second dark (near 0.235), brightened by
// either set and below white. Each lies clear of every decision of the snow
// rule, and each result clear of a rounding tie (but a kept I8 value), with
// either set and either dark mode.
inline constexpr SnowRgb kSnowGreenCyan[] = {{153 / 255.0, 255 / 255.0, 230 / 255.0},
                                             {3 / 255.0, 117 / 255.0, 113 / 255.0}};

// The pixels a three-channel second input holds at the first four pixels of
// the second row of every region (unit values of red, green and blue; 8-bit
// levels over 255), at the two ends of the protected blue band (hues 0.514
// and 0.63, both inclusive): in order, just outside the lower end (toward
// cyan, hue 0.5126), just inside it (0.5156), just inside the upper end
// (0.6280) and just outside it (toward blue, hue 0.6314). Blue is their
// largest channel and red their smallest, their saturation near 0.6 and
// their lightness near 0.3: each lies below the snow point of either set in
// either dark mode, so the band alone decides whether it is brightened. A
// band that starts at cyan keeps the first, one that reaches pure blue
// keeps the last, and one a little narrower than the true band brightens
// the middle two. Each lies clear of every decision of the snow rule, and
// each result clear of a rounding tie, with either set and either dark mode.
inline constexpr SnowRgb kSnowBandEnds[] = {{30 / 255.0, 128 / 255.0, 136 / 255.0},
                                            {30 / 255.0, 98 / 255.0, 105 / 255.0},
                                            {30 / 255.0, 53 / 255.0, 129 / 255.0},
                                            {30 / 255.0, 52 / 255.0, 134 / 255.0}};
// Whether each pixel of kSnowBandEnds lies in the protected band.
inline constexpr bool kSnowBandEndsProtected[] = {false, true, true, false};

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

// The settings of the Gaussian noise suites' further calls (image and voxel):
// kZero must give the identity, kSpread (mean 0, deviation 1) must change
// some value of its block however the library draws and whichever unit it
// reads (unit range or 8-bit levels), kRaise (mean 0.5, deviation 0) must
// lower no value and, on F16 and F32, raise some (raise_asked). Each suite
// says why its smallest block meets that with the certainty it needs. No
// case gives a positive mean or deviation, so a library may refuse a call
// with kSpread or kRaise, its destination left as it was
// (values_beyond_cases).
struct NoiseSetting {
    float mean;
    float stdDev;
};
inline constexpr NoiseSetting kZero{0.0f, 0.0f};
inline constexpr NoiseSetting kSpread{0.0f, 1.0f};
inline constexpr NoiseSetting kRaise{0.5f, 0.0f};

// ---- voxel samples -----------------------------------------------------------

// Sample n of a voxel batch as a batch of one: the descriptor with one
// sample, and the element offset of sample n.
inline VexotGenericDesc one_sample(const VexotGenericDesc& d) {
    VexotGenericDesc one = d;
    one.dims[0] = 1;
    return one;
}
inline std::size_t sample_offset(const VexotGenericDesc& d, std::size_t n) { return n * d.strides[0]; }

// Sample n's block of `actual` against `expected`, exactly.
template <class T>
testing::AssertionResult sample_block_equal(const T* actual, const T* expected, const VexotGenericDesc& d,
                                            const std::vector<VexotROI3D>& rois, Roi3D type, std::size_t n) {
    const std::size_t o = sample_offset(d, n);
    return compare_voxel_roi<T>(actual + o, expected + o, one_sample(d), &rois[n], type, 0.0);
}

// Success when no element of sample n's block lies below `before` and, where
// `asked` is SomeValue, at least one lies above it.
template <class T>
testing::AssertionResult sample_block_raised(const T* actual, const T* before, const VexotGenericDesc& d,
                                             const std::vector<VexotROI3D>& rois, Roi3D type, std::size_t n,
                                             Raise asked = Raise::SomeValue) {
    const std::size_t o = sample_offset(d, n);
    std::size_t lowered = 0, raised = 0, values = 0;
    for_each_voxel_roi_io(one_sample(d), &rois[n], type,
                          [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t, std::size_t di) {
                              ++values;
                              const double a = to_double(actual[o + di]), b = to_double(before[o + di]);
                              if (a > b) ++raised;
                              if (a < b) ++lowered;
                          });
    if (lowered == 0 && (raised > 0 || asked == Raise::NoneLowered)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "sample " << n << ": " << raised << " of " << values << " values raised, "
                                       << lowered << " lowered";
}

// Sample n's block of `start` below `expected` in every element
// (value_below).
template <class T>
void lower_sample_block(std::vector<T>& start, const std::vector<T>& expected, const VexotGenericDesc& d,
                        const std::vector<VexotROI3D>& rois, Roi3D type, std::size_t n, DType dt) {
    const std::size_t o = sample_offset(d, n);
    for_each_voxel_roi_io(one_sample(d), &rois[n], type,
                          [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t, std::size_t di) {
                              start[o + di] = value_below(expected[o + di], dt);
                          });
}

// The voxel destination start: `expected` where apart(n) is false, every
// element of sample n's block moved apart from it where apart(n) is true.
template <class T, class Apart>
std::vector<T> sample_start_per_sample(const std::vector<T>& expected, const VexotGenericDesc& d,
                                       const std::vector<VexotROI3D>& rois, Roi3D type, DType dt, Apart apart) {
    std::vector<T> start = expected;
    for (std::size_t n = 0; n < rois.size(); ++n) {
        if (!apart(n)) continue;
        const std::size_t o = sample_offset(d, n);
        for_each_voxel_roi_io(one_sample(d), &rois[n], type,
                              [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t, std::size_t di) {
                                  start[o + di] = value_apart_from(expected[o + di], dt);
                              });
    }
    return start;
}

}  // namespace vexotest
