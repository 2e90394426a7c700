// Pixelate reference: each image's region shrunk to a coarse grid by bilinear
// sampling and enlarged back to its own size by nearest-neighbour sampling,
// both passes through the resize reference, the result written at the
// top-left corner of every destination plane.
#pragma once

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <vexo.h>

#include "framework/config_param.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/resize_ref.hpp"

namespace vexotest {

// The intermediate grid's extent along one axis: extent * (100 - p) / 100,
// truncated, and at least 1. p must lie in [0, 100]: outside it the scaled
// extent is negative or larger than the region, which the intermediate image
// (laid out like the source) cannot hold.
inline Vexo32u pixelate_intermediate_extent(Vexo32u extent, double pixelationPercentage) {
    if (!(pixelationPercentage >= 0.0 && pixelationPercentage <= 100.0)) {
        throw std::invalid_argument("pixelate_reference: pixelationPercentage " +
                                    std::to_string(pixelationPercentage) + " lies outside [0, 100]");
    }
    const double scaled = (100.0 - pixelationPercentage) * static_cast<double>(extent) / 100.0;
    const Vexo32u e = static_cast<Vexo32u>(scaled);
    return e == 0 ? 1u : e;
}

// The regions of the pixelate suite's further calls in its partial cases,
// each the case's own region ({w/4, h/4, w/2, h/2}) with one extent changed:
// - 11 columns wide: at 87.5 the grid is one column wide (11 / 8 truncates
//   to 1), so a library that keeps a grid of at least two columns fails; at
//   50 the grid is 5 columns wide;
// - 26 rows high: the grid is 3 rows high at 87.5 and 13 at 50, so the row
//   step 26 / 3 is not a whole number and an enlarge that takes the grid row
//   under the top edge of an output row instead of under its centre picks
//   another row for output row 17.
// Every grid extent of these regions at either percentage is odd, or no
// richer in factors of 2 than its region extent, so no output of the enlarge
// samples the grid at a half texel.
inline constexpr int kPixelateNarrowWidth = 11;
inline constexpr int kPixelateUnevenHeight = 26;
inline std::vector<VexotROI> pixelate_narrow_roi(const VexotDesc& d) {
    std::vector<VexotROI> rois = make_roi(d, Roi::Partial);
    for (VexotROI& r : rois) r.xywhROI.roiWidth = kPixelateNarrowWidth;
    return rois;
}
inline std::vector<VexotROI> pixelate_uneven_rows_roi(const VexotDesc& d) {
    std::vector<VexotROI> rois = make_roi(d, Roi::Partial);
    for (VexotROI& r : rois) r.xywhROI.roiHeight = kPixelateUnevenHeight;
    return rois;
}

template <typename T>
void pixelate_reference(const T* src, T* dst, const VexotDesc& d, DType dt, const VexotROI* roi,
                        VexotRoiType roiType, double pixelationPercentage) {
    std::vector<VexotImagePatch> interSizes(d.n), roiSizes(d.n);
    std::vector<VexotROI> interRoi(d.n);
    for (Vexo32u n = 0; n < d.n; ++n) {
        const RoiBounds b = roi_bounds(roi[n], roiType);
        interSizes[n] = VexotImagePatch{pixelate_intermediate_extent(b.w, pixelationPercentage),
                                        pixelate_intermediate_extent(b.h, pixelationPercentage)};
        roiSizes[n] = VexotImagePatch{b.w, b.h};
        VexotROI r{};
        r.xywhROI.xy = {0, 0};
        r.xywhROI.roiWidth = static_cast<int>(interSizes[n].width);
        r.xywhROI.roiHeight = static_cast<int>(interSizes[n].height);
        interRoi[n] = r;
    }
    std::vector<T> inter(element_count(d), from_double<T>(dtype_black(dt)));
    resize_reference<T>(src, d, inter.data(), d, dt, roi, roiType, interSizes.data(),
                        VexotInterpolationType::BILINEAR);
    resize_reference<T>(inter.data(), d, dst, d, dt, interRoi.data(), VexotRoiType::XYWH, roiSizes.data(),
                        VexotInterpolationType::NEAREST_NEIGHBOR);
}

}  // namespace vexotest
