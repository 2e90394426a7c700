// Gaussian filter reference: a normalised kernelSize x kernelSize Gaussian
// window of one standard deviation, applied through convolve_reference.
#pragma once

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <vexo.h>

#include "reference/filter_common.hpp"

namespace vexotest {

// stdDev must be non-zero and finite: 2 sigma^2 divides every squared
// distance.
template <typename T>
void gaussian_filter_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt,
                               const VexotROI* roi, VexotRoiType type, Vexo32u kernelSize, double stdDev) {
    check_window_kernel("gaussian_filter_reference", kernelSize);
    if (stdDev == 0.0 || !std::isfinite(stdDev)) {
        throw std::invalid_argument("gaussian_filter_reference: stdDev " + std::to_string(stdDev) +
                                    " must be non-zero and finite");
    }
    const int r = static_cast<int>(kernelSize / 2);
    const double twoSigmaSq = stdDev * (stdDev + stdDev);
    std::vector<double> kernel;
    kernel.reserve(static_cast<std::size_t>(kernelSize) * kernelSize);
    double sum = 0.0;
    for (int dy = -r; dy <= r; ++dy) {
        for (int dx = -r; dx <= r; ++dx) {
            const double w = std::exp(-static_cast<double>(dx * dx + dy * dy) / twoSigmaSq);
            kernel.push_back(w);
            sum = sum + w;
        }
    }
    for (double& w : kernel) w = w / sum;
    convolve_reference<T>(src, sd, dst, dd, dt, roi, type, kernelSize, kernel);
}

}  // namespace vexotest
