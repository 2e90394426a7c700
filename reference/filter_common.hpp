// Window-filter driver: for each output pixel of an image's region of
// interest, the kernelSize x kernelSize source values around it, every tap
// position clamped into the region, reduced to one output value.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include <vexo.h>

#include "framework/config_param.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

// The largest window side whose tap count (kernelSize^2) fits an int, the
// type the window drivers count taps in.
inline constexpr Vexo32u kMaxWindowKernelSize = 46339;

// Refuses, naming the caller and the argument, a kernel size the window
// drivers cannot gather: an even one (its window holds more taps than
// kernelSize^2) or one whose tap count overflows.
inline void check_window_kernel(const char* who, Vexo32u kernelSize) {
    if (kernelSize % 2 == 0) {
        throw std::invalid_argument(std::string(who) + ": kernelSize " + std::to_string(kernelSize) +
                                    " is even; the window needs an odd size");
    }
    if (kernelSize > kMaxWindowKernelSize) {
        throw std::invalid_argument(std::string(who) + ": kernelSize " + std::to_string(kernelSize) +
                                    " is too large; its tap count overflows");
    }
}

// Fills window with the (2r + 1)^2 taps around ROI pixel (i, j), row-major
// from the top-left tap. Each axis is clamped into the region on its own, so
// a tap beyond an edge repeats the edge row or column and a tap beyond a
// corner takes the corner pixel; pixels outside the region are never read.
// An empty region has no pixel to clamp to and is refused.
template <typename T>
void gather_roi_window(const T* src, const VexotDesc& sd, const RoiBounds& b, std::size_t base,
                       int j, int i, int r, double* window) {
    const int roiH = static_cast<int>(b.h);
    const int roiW = static_cast<int>(b.w);
    if (roiW <= 0 || roiH <= 0) {
        throw std::invalid_argument("gather_roi_window: the region is empty (" + std::to_string(b.w) +
                                    "x" + std::to_string(b.h) + "), it has no pixel to gather");
    }
    int k = 0;
    for (int dy = -r; dy <= r; ++dy) {
        const int sy = std::min(std::max(j + dy, 0), roiH - 1);
        for (int dx = -r; dx <= r; ++dx) {
            const int sx = std::min(std::max(i + dx, 0), roiW - 1);
            window[k] = to_double<T>(
                src[base + (static_cast<std::size_t>(b.y0) + static_cast<std::size_t>(sy)) * sd.strides.hStride +
                    (static_cast<std::size_t>(b.x0) + static_cast<std::size_t>(sx)) * sd.strides.wStride]);
            ++k;
        }
    }
}

// Walks every image, channel plane and ROI pixel, gathers the window and
// stores reduce(window, kernelSize^2) with from_double at row j, column i of
// the destination plane. The reduce returns the output already rounded and
// clamped where the element type needs it, and may reorder the window.
// kernelSize must be odd: an even size gathers (kernelSize + 1)^2 taps, more
// than the window holds, and one whose tap count overflows an int cannot be
// counted; check_window_kernel refuses both, so every reference built on this
// driver does. The region's extents are compared as
// signed values, so a region of width or height 0, or a negative one (an LTRB
// region whose right or bottom edge lies before its left or top edge), writes
// nothing for that image.
template <typename T, typename Reduce>
void filter_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd,
                      const VexotROI* roi, VexotRoiType type, Vexo32u kernelSize, Reduce reduce) {
    check_window_kernel("filter_reference", kernelSize);
    const int r = static_cast<int>(kernelSize / 2);
    const int kk = static_cast<int>(kernelSize * kernelSize);
    std::vector<double> window(static_cast<std::size_t>(kk), 0.0);
    for_each_roi_plane(sd, dd, roi, type,
                       [&](Vexo32u, const RoiBounds& b, Vexo32u, std::size_t srcBase, std::size_t dstBase) {
                           const int h = static_cast<int>(b.h);
                           const int w = static_cast<int>(b.w);
                           for (int j = 0; j < h; ++j) {
                               for (int i = 0; i < w; ++i) {
                                   gather_roi_window(src, sd, b, srcBase, j, i, r, window.data());
                                   const double v = reduce(window.data(), kk);
                                   dst[dstBase + static_cast<std::size_t>(j) * dd.strides.hStride +
                                       static_cast<std::size_t>(i) * dd.strides.wStride] = from_double<T>(v);
                               }
                           }
                       });
}

// A filter_reference whose reduce is the weighted sum of the raw stored
// taps, one fused multiply-add per tap in tap order, quantised to dt.
// kernel holds at least kernelSize^2 weights in tap order.
template <typename T>
void convolve_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt,
                        const VexotROI* roi, VexotRoiType type, Vexo32u kernelSize,
                        const std::vector<double>& kernel) {
    if (kernelSize % 2 != 0 && kernel.size() < static_cast<std::size_t>(kernelSize) * kernelSize) {
        throw std::invalid_argument("convolve_reference: " + std::to_string(kernel.size()) +
                                    " weights for kernelSize " + std::to_string(kernelSize) + ", which needs " +
                                    std::to_string(static_cast<std::size_t>(kernelSize) * kernelSize));
    }
    filter_reference(src, sd, dst, dd, roi, type, kernelSize, [&kernel, &dt](const double* w, int kk) {
        double acc = 0.0;
        for (int t = 0; t < kk; ++t) acc = std::fma(w[t], kernel[static_cast<std::size_t>(t)], acc);
        return quantize_stored(acc, dt);
    });
}

}  // namespace vexotest
