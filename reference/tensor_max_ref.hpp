// Tensor maximum reference: the largest value of each channel of every
// image's region, and of all three channels together.
#pragma once

#include <limits>
#include <vector>

#include <vexo.h>

#include "framework/reduction.hpp"

namespace vexotest {

namespace reduction_detail {

// Every slot starts at `start` and takes a region value v only when
// better(v, slot) holds, so a NaN never enters a slot; a three-channel
// image's fourth slot is then the best of its three channel slots.
template <typename T, typename Better>
std::vector<double> extreme_reference(const T* src, const VexotDesc& d, const VexotROI* roi,
                                      VexotRoiType type, double start, Better better) {
    const std::size_t stride = reduction_stride(d);
    std::vector<double> out(reduction_length(d), start);
    for_each_roi_value(src, d, roi, type, [&](Vexo32u n, Vexo32u c, double v) {
        double& slot = out[n * stride + c];
        if (better(v, slot)) slot = v;
    });
    if (d.c == 3) {
        for (Vexo32u i = 0; i < d.n; ++i) {
            const double m = better(out[4 * i + 1], out[4 * i]) ? out[4 * i + 1] : out[4 * i];
            out[4 * i + 3] = better(out[4 * i + 2], m) ? out[4 * i + 2] : m;
        }
    }
    return out;
}

}  // namespace reduction_detail

// A slot that no region value reaches holds negative infinity.
template <typename T>
std::vector<double> tensor_max_reference(const T* src, const VexotDesc& d, const VexotROI* roi,
                                         VexotRoiType type) {
    return reduction_detail::extreme_reference(src, d, roi, type,
                                               -std::numeric_limits<double>::infinity(),
                                               [](double v, double slot) { return v > slot; });
}

}  // namespace vexotest
