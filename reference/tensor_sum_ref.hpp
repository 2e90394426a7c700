// Tensor sum reference: plain double-precision running sums of each channel
// of every image's region, and their total over three channels.
#pragma once

#include <vector>

#include <vexo.h>

#include "framework/reduction.hpp"

namespace vexotest {

template <typename T>
std::vector<double> tensor_sum_reference(const T* src, const VexotDesc& d, const VexotROI* roi,
                                         VexotRoiType type) {
    const std::size_t stride = reduction_stride(d);
    std::vector<double> out(reduction_length(d), 0.0);
    for_each_roi_value(src, d, roi, type,
                       [&](Vexo32u n, Vexo32u c, double v) { out[n * stride + c] += v; });
    if (d.c == 3) {
        for (Vexo32u n = 0; n < d.n; ++n) out[n * 4 + 3] = (out[n * 4] + out[n * 4 + 1]) + out[n * 4 + 2];
    }
    return out;
}

}  // namespace vexotest
