// Tensor standard deviation reference: the population standard deviation of
// each channel of every image's region, and of all three channels' values
// together, about the means the caller gives (reduction slot layout).
#pragma once

#include <cmath>
#include <vector>

#include <vexo.h>

#include "framework/reduction.hpp"

namespace vexotest {

// The divisor is the number of values, not one less. An image whose region is
// empty keeps 0 in every slot.
template <typename T>
std::vector<double> tensor_stddev_reference(const T* src, const VexotDesc& d, const VexotROI* roi,
                                            VexotRoiType type, const std::vector<double>& mean) {
    const std::size_t stride = reduction_stride(d);
    const auto area = roi_pixel_counts(d, roi, type);
    std::vector<double> sq(reduction_length(d), 0.0);
    std::vector<double> sqImg(d.n, 0.0);
    for_each_roi_value(src, d, roi, type, [&](Vexo32u n, Vexo32u c, double v) {
        const std::size_t i = n * stride + c;
        sq[i] += (v - mean[i]) * (v - mean[i]);
        if (d.c == 3) {
            const double m = mean[n * stride + 3];
            sqImg[n] += (v - m) * (v - m);
        }
    });
    std::vector<double> out(reduction_length(d), 0.0);
    for (Vexo32u n = 0; n < d.n; ++n) {
        if (area[n] == 0) continue;
        const double a = static_cast<double>(area[n]);
        for (Vexo32u c = 0; c < d.c; ++c) out[n * stride + c] = std::sqrt(sq[n * stride + c] / a);
        if (d.c == 3) out[n * stride + 3] = std::sqrt(sqImg[n] / (a * 3.0));
    }
    return out;
}

}  // namespace vexotest
