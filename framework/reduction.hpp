// Per-image reductions: the slot layout of their results, the walks their
// references are written with, and (from framework/compare.hpp) their
// comparator compare_reduction.
//
// Slot layout: stride 1 for one-channel batches, 4 otherwise; the value of
// image n, channel c sits at slot n*stride + c, and slot n*4 + 3 of a
// three-channel batch holds the value over all three channels.
#ifndef VEXOTEST_FRAMEWORK_REDUCTION_HPP
#define VEXOTEST_FRAMEWORK_REDUCTION_HPP

#include <cstddef>
#include <vector>

#include <vexo.h>

#include "framework/compare.hpp"
#include "framework/intensity.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

inline std::size_t reduction_stride(const VexotDesc& d) { return d.c == 1 ? 1 : 4; }

inline std::size_t reduction_length(const VexotDesc& d) { return static_cast<std::size_t>(d.n) * reduction_stride(d); }

// Region area in pixels, one entry per image.
inline std::vector<std::size_t> roi_pixel_counts(const VexotDesc& d, const VexotROI* roi, VexotRoiType type) {
    std::vector<std::size_t> counts(d.n, 0);
    for (Vexo32u i = 0; i < d.n; ++i) {
        const RoiBounds b = roi_bounds(roi[i], type);
        counts[i] = static_cast<std::size_t>(b.w) * static_cast<std::size_t>(b.h);
    }
    return counts;
}

// acc(n, c, value) for every value of every region, read where the region lies
// in the image; image, channel, row, column order.
template <class T, class Acc>
void for_each_roi_value(const T* src, const VexotDesc& d, const VexotROI* roi, VexotRoiType type, Acc acc) {
    for_each_roi_io(d, roi, type, [&](Vexo32u n, Vexo32u c, Vexo32u, Vexo32u, std::size_t srcIdx, std::size_t) {
        acc(n, c, to_double(src[srcIdx]));
    });
}

}  // namespace vexotest

#endif  // VEXOTEST_FRAMEWORK_REDUCTION_HPP
