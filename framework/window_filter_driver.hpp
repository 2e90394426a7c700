// What the window-filter and morphology suites share beyond the image case:
// - the source byte offset that grows with the window, and the narrow
//   host-only cases of the Gaussian and emboss suites;
// - the further calls, through the one further-call step: with every image
//   given the suite's second values, and with the images of a batch apart
//   (each image its own parameter values, where the entry point takes one
//   value per image, and in partial-region cases its own region), the
//   expected block of every image from the suite's own reference run on that
//   image alone, with that image's values and region;
// - the further calls of dilate and erode.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/further_call.hpp"

namespace vexotest {

// ---- the cases --------------------------------------------------------------

// The source byte offset of a window-filter case: 12 bytes per step of the
// window's radius, so the library must apply offsetInBytes itself.
inline std::size_t window_offset_bytes(Vexo32u kernelSize) { return 12 * static_cast<std::size_t>(kernelSize / 2); }

// The narrow host-only window cases of the Gaussian and emboss suites: one
// image of 11 rows, packed to planar, the whole image as the region.
struct NarrowWindowCase {
    Vexo32u width;
    Vexo32u kernelSize;
};
inline const std::vector<NarrowWindowCase> kNarrowWindowCases{{13, 3}, {17, 7}, {22, 9}};

// The host-backend configurations of one narrow case, in list order.
inline std::vector<TestConfig> narrow_host_configs(Vexo32u width) {
    std::vector<TestConfig> out;
    for (const TestConfig& c : make_configs(presets::kDefaultDTypes, {LayoutConv{Layout::PKD3, Layout::PLN3}},
                                            {Roi::Full}, {Size{1, 11, width}}))
        if (c.backend == VEXO_HOST_BACKEND) out.push_back(c);
    return out;
}

// The narrow cases appended to a suite's list, case by case and each in the
// order of its configurations, with the parameters params(kernelSize).
template <typename P, typename Params>
void append_narrow_host_cases(std::vector<WithParams<P>>& out, Params params) {
    for (const NarrowWindowCase& nc : kNarrowWindowCases)
        for (const TestConfig& cfg : narrow_host_configs(nc.width)) out.push_back({cfg, params(nc.kernelSize)});
}

// ---- the further calls --------------------------------------------------------

// A per-image array the library is handed, with the values of one further
// call from the case's own copy: written into the array right before the
// call, whatever the library did to it before.
struct HandedValues {
    PinnedArray<float>& handed;
    std::vector<float> values;
};

// The further calls of the operations that take no per-image array.
inline const std::vector<HandedValues> kNoPerImageArrays{};

// A further call of a window-filter case with the case's regions: left out
// while the skip list lists a case it resembles; reference(out) writes the
// expected blocks into out (started from the case's destination start) with
// the call's values; call() makes the library call with the case's
// descriptors and regions, each array of `handed` given its values first.
// The destination starts apart from the expected blocks, compared within
// bound. `what` names the call in a failure.
template <typename T, typename Reference, typename Call>
void window_further_call(ImageCase<T>& c, const TestConfig& cfg, const Resembled& resembled, Bound bound,
                         const std::vector<HandedValues>& handed, Reference reference, Call call,
                         const CallName& what) {
    further_call<T>(
        resembled, image_blocks<T>(c, c.dst, c.handle, cfg.dtype, bound),
        [&] {
            std::vector<T> expected = c.dstInit;
            reference(expected.data());
            return expected;
        },
        [&] {
            for (const HandedValues& h : handed)
                for (std::size_t i = 0; i < h.values.size(); ++i) h.handed[i] = h.values[i];
            return call();
        },
        what);
}

// What the images of a batch get of their own in the further call that sets
// them apart.
enum class ImagesApart {
    Regions,           // partial regions that move; the values serve the batch or already differ
    ValuesAndRegions,  // the call's values differ by image, and partial regions move
};

// Whether a case makes the further call that sets its images apart: two or
// more images, and something that can differ between them (values of their
// own, or partial regions that can move).
inline bool images_can_differ(const TestConfig& cfg, ImagesApart apart) {
    return has_image_pairs(cfg) && (apart == ImagesApart::ValuesAndRegions || cfg.roi == Roi::Partial);
}

// The further call of a window-filter case that sets its images apart, after
// its own call: left out when images_can_differ is false, or while the skip
// list lists a case it resembles (the configuration with the parameter token
// of a value the call gives some image). Partial regions are replaced by
// varied_roi, so odd images get another origin and size; whole images stay
// whole. reference(i, rois, out) computes image i's block with that image's
// values (the suite's own copy of the call's values) and the regions rois,
// image i's alone (per_image_alone_expected);
// the arrays of `handed` are given their per-image values before the call.
template <typename T, typename Reference, typename Call>
void window_further_call_images_apart(ImageCase<T>& c, const TestConfig& cfg, ImagesApart apart,
                                      const Resembled& resembled, Bound bound,
                                      const std::vector<HandedValues>& handed, Reference reference, Call call,
                                      CallSite site = CallSite()) {
    if (!images_can_differ(cfg, apart)) return;
    // The moved regions are the case's own from here on: the case ends with
    // this call.
    c.set_regions(varied_roi(c.inputDesc, cfg.roi));
    window_further_call(
        c, cfg, resembled, bound, handed,
        [&](T* out) {
            const std::vector<T> expected = per_image_alone_expected(c.dstInit, c.goldenDesc, c.roiVec, reference);
            std::copy(expected.begin(), expected.end(), out);
        },
        call,
        CallName(apart == ImagesApart::ValuesAndRegions ? "images with values and regions of their own"
                                                        : "images with regions of their own",
                 site));
}

// ---- dilate and erode -----------------------------------------------------------

// The further calls of a dilate or erode case, after its own call. The case
// (an ImageCase with the source behind window_offset_bytes(kernelSize) and
// the destination a copy of the source) calls the Tavu backend through the
// entry point with a backend argument and every other backend through the
// host entry point, and compares exactly; call(k) is that call with the
// kernel size k, and reference(src, srcDesc, dst, dstDesc, dtype, roi, XYWH,
// k) the suite's reference. First the case's own handle with another kernel
// size of the suite's list (7 after 3, 3 after any other), so a library that
// keeps the kernel size of a handle's first call fails; it exercises what
// the case of that size and the same configuration does. Then, one kernel
// size serving the batch, the images apart: only partial regions can differ.
template <typename T, typename Reference, typename Call>
void morphology_further_call(ImageCase<T>& c, const TestConfig& cfg, Vexo32u kernelSize, Reference reference,
                             Call call, CallSite site = CallSite()) {
    constexpr VexotRoiType XYWH = VexotRoiType::XYWH;
    const Vexo32u other = kernelSize == 3 ? 7 : 3;
    window_further_call(
        c, cfg, Resembled::cases({config_name(cfg) + "_k" + std::to_string(other)}), 0.0, kNoPerImageArrays,
        [&](T* out) { reference(c.image, c.inputDesc, out, c.goldenDesc, cfg.dtype, c.roiVec.data(), XYWH, other); },
        [&] { return call(other); }, CallName("the same handle with kernel size " + std::to_string(other), site));
    window_further_call_images_apart(
        c, cfg, ImagesApart::Regions, Resembled::no_case(), 0.0, kNoPerImageArrays,
        [&](Vexo32u, const VexotROI* rois, T* out) {
            reference(c.image, c.inputDesc, out, c.goldenDesc, cfg.dtype, rois, XYWH, kernelSize);
        },
        [&] { return call(kernelSize); }, site);
}

}  // namespace vexotest
