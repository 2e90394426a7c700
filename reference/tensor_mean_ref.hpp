// Tensor mean reference: each channel's region sum divided by the region's
// area, and the three channel sums together divided by three times the area.
#pragma once

#include <cstdint>
#include <vector>

#include <vexo.h>

#include "reference/tensor_sum_ref.hpp"

namespace vexotest {

// An image whose region is empty keeps 0 in every slot.
template <typename T>
std::vector<double> tensor_mean_reference(const T* src, const VexotDesc& d, const VexotROI* roi,
                                          VexotRoiType type) {
    const std::size_t stride = reduction_stride(d);
    const auto area = roi_pixel_counts(d, roi, type);
    std::vector<double> sum(reduction_length(d), 0.0);
    for_each_roi_value(src, d, roi, type,
                       [&](Vexo32u n, Vexo32u c, double v) { sum[n * stride + c] += v; });
    std::vector<double> out(reduction_length(d), 0.0);
    for (Vexo32u k = 0; k < d.n; ++k) {
        if (area[k] == 0) continue;
        const double a = static_cast<double>(area[k]);
        for (Vexo32u ch = 0; ch < d.c; ++ch) out[k * stride + ch] = sum[k * stride + ch] / a;
        if (d.c == 3)
            out[k * stride + 3] = ((sum[k * stride] + sum[k * stride + 1]) + sum[k * stride + 2]) / (3.0 * a);
    }
    return out;
}

}  // namespace vexotest
