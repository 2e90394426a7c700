// The further call of the window-filter and morphology cases in which the
// images of a batch differ: each image its own parameter values (where the
// entry point takes one value per image) and, in partial-region cases, its
// own region. The expected block of every image is the suite's own reference
// run on that image alone, with that image's values and region.
#pragma once

#include <cstddef>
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

// One image of a batch seen as a batch of its own: the buffers' pointers
// moved to the image's first element, the descriptors with n = 1 (offsets
// untouched: the references index by the strides alone) and the image's
// region.
template <typename T>
struct SingleImage {
    Vexo32u index;
    const T* src;
    VexotDesc sd;
    T* dst;
    VexotDesc dd;
    const VexotROI* roi;
};

// reference(SingleImage) for every image of the batch described by sd and dd:
// together the runs write what a reference that reads one value and one
// region per image writes for the whole batch, and each image is computed
// once.
template <typename T, typename Reference>
void each_image_alone(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, const VexotROI* roi,
                      Reference reference) {
    VexotDesc one = sd;
    one.n = 1;
    VexotDesc oneDst = dd;
    oneDst.n = 1;
    for (Vexo32u i = 0; i < sd.n; ++i) {
        reference(SingleImage<T>{i, src + static_cast<std::size_t>(i) * sd.strides.nStride, one,
                                 dst + static_cast<std::size_t>(i) * dd.strides.nStride, oneDst, roi + i});
    }
}

// Whether a case makes the per-image further call: two or more images, and
// something that can differ between them (values of their own, or partial
// regions that can move).
inline bool images_can_differ(const TestConfig& cfg, bool perImageValues) {
    return cfg.size.n >= 2 && (perImageValues || cfg.roi == Roi::Partial);
}

// The per-image further call of a window-filter case, after its own call:
// - left out when images_can_differ is false, or when the skip list is on
//   and lists a case of the suite named in `resembles` (the configuration
//   with the parameter token of a value the call gives some image);
// - partial regions replaced by varied_roi, so odd images get another origin
//   and size; whole images stay whole;
// - reference(SingleImage) computes one image's block with that image's
//   values (the suite's second value set, from its own copy) and the
//   image's region;
// - call() hands the library the suite's per-image array of the second
//   values, filled again before the call, and returns its status.
// The destination starts apart from the expected block (ImageCase).
template <typename T, typename Reference, typename Call>
void window_further_call_per_image(ImageCase<T>& c, const TestConfig& cfg, bool perImageValues,
                                   const std::vector<std::string>& resembles, Bound bound, Reference reference,
                                   Call call) {
    if (!images_can_differ(cfg, perImageValues)) return;
    for (const std::string& name : resembles)
        if (behaviour_listed(name)) return;
    c.set_regions(varied_roi(c.inputDesc, cfg.roi));
    c.further_call(
        cfg.dtype, bound,
        [&](T* out) { each_image_alone(c.image, c.inputDesc, out, c.goldenDesc, c.roiVec.data(), reference); },
        call, perImageValues ? "images with values and regions of their own" : "images with regions of their own");
}

// A per-image array handed to the library, filled from the case's own copy.
template <typename V>
void fill_from(PinnedArray<V>& a, const std::vector<V>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) a[i] = values[i];
}

}  // namespace vexotest
