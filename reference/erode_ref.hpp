// Erode reference: every pixel of each image's region becomes the smallest
// value of the kernelSize x kernelSize window around it, the window clamped
// into the region; written at the top-left corner of the destination plane.
#pragma once

#include <vexo.h>

#include "framework/dtype.hpp"
#include "reference/filter_common.hpp"

namespace vexotest {

// dt does not enter the result: it is always one of the source's own values.
template <typename T>
void erode_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType /*dt*/,
                     const VexotROI* roi, VexotRoiType type, Vexo32u kernelSize) {
    filter_reference(src, sd, dst, dd, roi, type, kernelSize, [](const double* w, int kk) {
        double best = w[0];
        for (int t = 1; t < kk; ++t)
            if (w[t] < best) best = w[t];
        return best;
    });
}

}  // namespace vexotest
