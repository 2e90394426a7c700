// Median filter reference: the middle value (index kk / 2 in ascending
// order) of the kernelSize x kernelSize window, taps clamped into the region,
// stored unchanged.
#pragma once

#include <algorithm>
#include <type_traits>

#include <vexo.h>

#include "reference/filter_common.hpp"

namespace vexotest {

template <typename T>
void median_filter_reference(const T* src, T* dst, const VexotDesc& d, DType, const VexotROI* roi,
                             VexotRoiType type, Vexo32u kernelSize) {
    check_window_kernel("median_filter_reference", kernelSize);
    // The 8-bit types hold whole numbers in 256 levels: a sliding histogram
    // finds the same middle value.
    if constexpr (std::is_same_v<T, unsigned char> || std::is_same_v<T, signed char>) {
        histogram_median_reference(src, d, dst, d, roi, type, kernelSize,
                                   std::is_same_v<T, unsigned char> ? 0 : -128);
        return;
    }
    // nth_element puts at kk / 2 the value a full ascending sort puts there.
    filter_reference(src, d, dst, d, roi, type, kernelSize, [](double* w, int kk) {
        std::nth_element(w, w + kk / 2, w + kk);
        return w[kk / 2];
    });
}

}  // namespace vexotest
