// Vignette reference: every element of a region multiplied by a radial
// Gaussian weight, 1 at the region's centre pixel, falling off with the
// distance measured in units of the region's larger half-extent.
#pragma once

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

// The weight of column x, row y of a w x h region. A region whose larger
// half-extent is 0 (1 x 1) has no radius to scale by and is refused.
inline double vignette_weight(double x, double y, double w, double h, double intensity) {
    const double halfW = std::floor(w / 2.0);
    const double halfH = std::floor(h / 2.0);
    const double radius = std::max(halfW, halfH);
    if (!(radius > 0.0)) {
        throw std::invalid_argument("vignette_weight: the region " + std::to_string(w) + "x" +
                                    std::to_string(h) + " has radius 0");
    }
    const double dx = x - halfW;
    const double dy = y - halfH;
    const double q = ((-0.25 * intensity) * (dx * dx + dy * dy)) / (radius * radius);
    return std::exp(q);
}

inline double vignette_scalar(double v, double weight, DType dt) {
    return from_unit(weight * to_unit(v, dt), dt);
}

template <typename T>
void vignette_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt,
                        const VexotROI* roi, VexotRoiType roiType, const float* intensityTensor) {
    std::vector<RoiBounds> bounds(sd.n);
    for (Vexo32u i = 0; i < sd.n; ++i) bounds[i] = roi_bounds(roi[i], roiType);
    // The weights of the image being walked, one per pixel of its region,
    // computed once and shared by its channels.
    std::vector<double> weights;
    Vexo32u weightsOf = sd.n;
    for_each_roi_io(sd, dd, roi, roiType,
                    [&](Vexo32u n, Vexo32u, Vexo32u y, Vexo32u x, std::size_t srcIdx, std::size_t dstIdx) {
                        const RoiBounds& b = bounds[n];
                        if (weightsOf != n) {
                            weightsOf = n;
                            weights.assign(static_cast<std::size_t>(b.w) * b.h, 0.0);
                            for (Vexo32u wy = 0; wy < b.h; ++wy)
                                for (Vexo32u wx = 0; wx < b.w; ++wx)
                                    weights[static_cast<std::size_t>(wy) * b.w + wx] =
                                        vignette_weight(wx, wy, b.w, b.h, static_cast<double>(intensityTensor[n]));
                        }
                        const double weight = weights[static_cast<std::size_t>(y) * b.w + x];
                        dst[dstIdx] = from_double<T>(vignette_scalar(to_double(src[srcIdx]), weight, dt));
                    });
}

}  // namespace vexotest
