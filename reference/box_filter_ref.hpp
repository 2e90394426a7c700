// Box filter reference: the mean of the kernelSize x kernelSize window, taps
// clamped into the region, as kk products with the one weight 1/kk summed
// in tap order with fused multiply-adds.
#pragma once

#include <cstddef>
#include <vector>

#include <vexo.h>

#include "reference/filter_common.hpp"

namespace vexotest {

template <typename T>
void box_filter_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt,
                          const VexotROI* roi, VexotRoiType type, Vexo32u kernelSize) {
    check_window_kernel("box_filter_reference", kernelSize);
    const std::size_t kk = static_cast<std::size_t>(kernelSize) * kernelSize;
    const std::vector<double> weights(kk, 1.0 / static_cast<double>(kk));
    convolve_reference(src, sd, dst, dd, dt, roi, type, kernelSize, weights);
}

}  // namespace vexotest
