// Emboss reference: one of four fixed tap tables scaled by the strength
// (capped at 2), applied to the window around every region pixel; I8
// windows are filtered in the unsigned domain (every tap raised by 128, the
// sum lowered by 128 again).
#pragma once

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <vexo.h>

#include "reference/filter_common.hpp"

namespace vexotest {

inline std::vector<double> emboss_kernel(Vexo32u kernelSize, double strength) {
    static const double k3[9] = {2, 1, 0, 1, 1, -1, 0, -1, -2};
    static const double k5[25] = {3, 3, 2, 1, 0,  3, 2, 1, 0, -1, 2,  1, 1,
                                  -1, -2, 1, 0, -1, -2, -3, 0, -1, -2, -3, -3};
    static const double k7[49] = {4, 5,  4,  3,  2,  1,  0,  5,  3,  3,  2,  1,  0,  -1, 4,  3,  2,
                                  1, 0,  -1, -2, 3,  2,  1,  1,  -1, -2, -3, 2,  1,  0,  -1, -2, -3,
                                  -4, 1, 0,  -1, -2, -3, -3, -5, 0,  -1, -2, -3, -4, -5, -4};
    static const double k9[81] = {5,  7,  6,  5,  4,  3,  2,  1,  0,  7,  4,  5,  4,  3,  2,  1,  0,  -1, 6,  5,  3,
                                  3,  2,  1,  0,  -1, -2, 5,  4,  3,  2,  1,  0,  -1, -2, -3, 4,  3,  2,  1,  1,  -1,
                                  -2, -3, -4, 3,  2,  1,  0,  -1, -2, -3, -4, -5, 2,  1,  0,  -1, -2, -3, -3, -5, -6,
                                  1,  0,  -1, -2, -3, -4, -5, -4, -7, 0,  -1, -2, -3, -4, -5, -6, -7, -5};
    const double* table = nullptr;
    switch (kernelSize) {
        case 3: table = k3; break;
        case 5: table = k5; break;
        case 7: table = k7; break;
        case 9: table = k9; break;
        default:
            throw std::invalid_argument("emboss_reference has no tap table for kernelSize " +
                                        std::to_string(kernelSize));
    }
    const std::size_t count = static_cast<std::size_t>(kernelSize) * kernelSize;
    const double scale = std::min(strength, 2.0);
    std::vector<double> kernel(count);
    for (std::size_t t = 0; t < count; ++t) kernel[t] = table[t] * scale;
    return kernel;
}

template <typename T>
void emboss_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt, const VexotROI* roi,
                      VexotRoiType type, double strength, Vexo32u kernelSize) {
    const std::vector<double> kernel = emboss_kernel(kernelSize, strength);
    const double shift = dt == DType::I8 ? 128.0 : 0.0;
    // Every tap raised by shift, then one fused multiply-add per tap in tap
    // order; the sum lowered by shift again.
    const double* weights = kernel.data();
    fold_reference(
        src, sd, dst, dd, roi, type, kernelSize,
        [weights, shift](double acc, double tap, int t) { return std::fma(tap + shift, weights[t], acc); },
        [shift, dt](double acc) { return quantize_stored(acc - shift, dt); });
}

}  // namespace vexotest
