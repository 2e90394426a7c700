// The further call of the dropout, erase and mixing suites in which the images
// of a batch have values and regions of their own. Their references take the
// per-image arrays the library takes (boxes, counts, colours, flags) and one
// region per image, so the expected block of every image comes from one run
// of the suite's reference over those arrays.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/config_param.hpp"
#include "framework/further_call.hpp"
#include "framework/image_case.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/tolerance.hpp"

namespace vexotest {

// Where a suite places image i's boxes (or holes) in a call whose images
// differ: inside image i's region, the region itself for even images and its
// lower-right part for odd ones, so odd images get boxes of other sizes at
// other places than their neighbours. Every box placed in it lies inside the
// region.
inline RoiBounds box_placement(const std::vector<VexotROI>& rois, Vexo32u i) {
    const RoiBounds b = roi_bounds(rois[i], VexotRoiType::XYWH);
    if (i % 2 == 0) return b;
    return RoiBounds{b.x0 + b.w / 3, b.y0 + b.h / 4, b.w - b.w / 3, b.h - b.h / 4};
}

// The regions of that call: varied_roi (partial regions differ per image).
inline std::vector<VexotROI> regions_apart(const CallArguments& c, const TestConfig& cfg) {
    return varied_roi(c.inputDesc, cfg.roi);
}

// The call itself, for a case of two or more images: the case's regions
// become `rois`; reference(out) writes the expected blocks of every image from
// the per-image arrays the suite built (its own copies), call() refills what
// it hands the library from those copies and calls it. `resembled` names the
// other registered cases of the running suite whose behaviour the call
// exercises (values it hands some images, a region mode it gives them); the
// call is left out while the skip list lists one of them, and for a single
// image. What the call shares with the running case itself is never asked:
// the running case is not listed while it runs. A call that exercises only
// the running case's own behaviour names nothing.
template <typename T, typename Reference, typename Call>
void call_with_images_apart(ImageCase<T>& c, const TestConfig& cfg, const std::vector<VexotROI>& rois,
                            const std::vector<std::string>& resembled, Bound bound, Reference reference, Call call) {
    if (cfg.size.n < 2) return;
    if (any_behaviour_listed(resembled)) return;
    c.set_regions(rois);
    c.further_call(cfg.dtype, bound, reference, call, "images with values and regions of their own");
}

// The same for a suite whose reference takes one value for the whole batch:
// reference(i, out) computes image i's block with image i's values and region
// (regions_of_image(c.roiVec, i)) given to every image.
template <typename T, typename Reference, typename Call>
void call_with_images_apart_per_image(ImageCase<T>& c, const TestConfig& cfg, const std::vector<VexotROI>& rois,
                                      const std::vector<std::string>& resembled, Bound bound, Reference reference,
                                      Call call) {
    if (cfg.size.n < 2) return;
    if (any_behaviour_listed(resembled)) return;
    c.set_regions(rois);
    c.further_call_per_image(cfg.dtype, bound, reference, call, "images with values and regions of their own");
}

}  // namespace vexotest
