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
#include "framework/fast_fma.hpp"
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

// The values of one region plane, each read once with to_double, and the
// region-relative row and column every window offset clamps to: what
// gather_roi_window reads tap by tap, so a window gathered from it holds the
// same values.
struct RoiPlane {
    std::vector<double> values;  // h rows of w values
    std::vector<int> rowAt;      // rowAt[y + r] = clamp(y, 0, h - 1), y in [-r, h + r)
    std::vector<int> colAt;      // colAt[x + r] = clamp(x, 0, w - 1), x in [-r, w + r)
    int w = 0;
    int h = 0;
    int r = 0;

    template <typename T>
    void load(const T* src, const VexotDesc& sd, const RoiBounds& b, std::size_t base, int radius) {
        w = static_cast<int>(b.w);
        h = static_cast<int>(b.h);
        r = radius;
        values.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                values[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
                    to_double<T>(src[plane_index(sd, base, static_cast<std::size_t>(b.y0) + static_cast<std::size_t>(y),
                                                 static_cast<std::size_t>(b.x0) + static_cast<std::size_t>(x))]);
        rowAt.resize(static_cast<std::size_t>(h + 2 * r));
        colAt.resize(static_cast<std::size_t>(w + 2 * r));
        for (int y = -r; y < h + r; ++y) rowAt[static_cast<std::size_t>(y + r)] = std::min(std::max(y, 0), h - 1);
        for (int x = -r; x < w + r; ++x) colAt[static_cast<std::size_t>(x + r)] = std::min(std::max(x, 0), w - 1);
    }

    // The (2r + 1)^2 taps around ROI pixel (i, j) in tap order.
    void gather(int j, int i, double* window) const {
        const int side = 2 * r + 1;
        int k = 0;
        for (int dy = 0; dy < side; ++dy) {
            const double* row =
                values.data() + static_cast<std::size_t>(rowAt[static_cast<std::size_t>(j + dy)]) *
                                    static_cast<std::size_t>(w);
            const int* col = colAt.data() + i;
            for (int dx = 0; dx < side; ++dx) window[k++] = row[col[dx]];
        }
    }
};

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
// Each plane's region is converted to doubles once (RoiPlane) and the windows
// are gathered from it: the same taps as gather_roi_window's, in the same
// order, handed to the same reduce.
template <typename T, typename Reduce>
void filter_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd,
                      const VexotROI* roi, VexotRoiType type, Vexo32u kernelSize, Reduce reduce) {
    check_window_kernel("filter_reference", kernelSize);
    const int r = static_cast<int>(kernelSize / 2);
    const int kk = static_cast<int>(kernelSize * kernelSize);
    std::vector<double> window(static_cast<std::size_t>(kk), 0.0);
    RoiPlane plane;
    with_fast_fma([&] {
        for_each_roi_plane(sd, dd, roi, type,
                           [&](Vexo32u, const RoiBounds& b, Vexo32u, std::size_t srcBase, std::size_t dstBase) {
                               const int h = static_cast<int>(b.h);
                               const int w = static_cast<int>(b.w);
                               if (h <= 0 || w <= 0) return;
                               plane.load(src, sd, b, srcBase, r);
                               for (int j = 0; j < h; ++j) {
                                   for (int i = 0; i < w; ++i) {
                                       plane.gather(j, i, window.data());
                                       const double v = reduce(window.data(), kk);
                                       dst[dstBase + static_cast<std::size_t>(j) * dd.strides.hStride +
                                           static_cast<std::size_t>(i) * dd.strides.wStride] = from_double<T>(v);
                                   }
                               }
                           });
    });
}

// The middle value (index kk / 2 in ascending order) of every window of row
// j of a loaded plane whose values are whole numbers in [lo, lo + 255], the
// 8-bit element types: a histogram of the window slides along the row, one
// column out and one in per pixel, and the middle bin is tracked from the
// previous pixel's (the count of taps below it kept beside it). The value is
// the one a selection of index kk / 2 over the gathered window returns, as a
// double; put(i, v) receives it for every column i in order.
template <typename Put>
void histogram_median_row(const RoiPlane& p, int j, int lo, Put put) {
    const int side = 2 * p.r + 1;
    const int half = side * side / 2;
    int hist[256] = {0};
    std::vector<const double*> rows(static_cast<std::size_t>(side));
    for (int dy = 0; dy < side; ++dy)
        rows[static_cast<std::size_t>(dy)] =
            p.values.data() +
            static_cast<std::size_t>(p.rowAt[static_cast<std::size_t>(j + dy)]) * static_cast<std::size_t>(p.w);
    int m = 0;   // the tracked bin
    int lt = 0;  // taps in bins below m
    auto column = [&](int x, int d) {
        for (int dy = 0; dy < side; ++dy) {
            const int bin = static_cast<int>(rows[static_cast<std::size_t>(dy)][x]) - lo;
            hist[bin] += d;
            if (bin < m) lt += d;
        }
    };
    for (int dx = 0; dx < side; ++dx) column(p.colAt[static_cast<std::size_t>(dx)], 1);
    for (int i = 0; i < p.w; ++i) {
        if (i > 0) {
            column(p.colAt[static_cast<std::size_t>(i - 1)], -1);
            column(p.colAt[static_cast<std::size_t>(i + side - 1)], 1);
        }
        while (lt > half) lt -= hist[--m];
        while (lt + hist[m] <= half) lt += hist[m++];
        put(i, static_cast<double>(m + lo));
    }
}

// filter_reference with the middle-value reduce, for the 8-bit element types
// (values whole numbers from lo to lo + 255): the same windows, the same
// selected values and stores, each row's windows by histogram_median_row.
template <typename T>
void histogram_median_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd,
                                const VexotROI* roi, VexotRoiType type, Vexo32u kernelSize, int lo) {
    check_window_kernel("filter_reference", kernelSize);
    const int r = static_cast<int>(kernelSize / 2);
    RoiPlane plane;
    for_each_roi_plane(sd, dd, roi, type,
                       [&](Vexo32u, const RoiBounds& b, Vexo32u, std::size_t srcBase, std::size_t dstBase) {
                           const int h = static_cast<int>(b.h);
                           const int w = static_cast<int>(b.w);
                           if (h <= 0 || w <= 0) return;
                           plane.load(src, sd, b, srcBase, r);
                           for (int j = 0; j < h; ++j) {
                               histogram_median_row(plane, j, lo, [&](int i, double v) {
                                   dst[dstBase + static_cast<std::size_t>(j) * dd.strides.hStride +
                                       static_cast<std::size_t>(i) * dd.strides.wStride] = from_double<T>(v);
                               });
                           }
                       });
}

// A filter_reference whose reduce folds the window in tap order: acc = 0,
// then acc = step(acc, tap, t) for t from 0 to kk - 1, and the stored value
// is finish(acc). Four pixels of a row are folded side by side, each in an
// accumulator of its own and in tap order, so every pixel's result is the
// one the window-at-a-time reduce gives; only the work of neighbouring
// pixels overlaps.
template <typename T, typename Step, typename Finish>
void fold_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, const VexotROI* roi,
                    VexotRoiType type, Vexo32u kernelSize, Step step, Finish finish) {
    check_window_kernel("filter_reference", kernelSize);
    const int r = static_cast<int>(kernelSize / 2);
    const int side = 2 * r + 1;
    RoiPlane plane;
    with_fast_fma([&] {
        for_each_roi_plane(sd, dd, roi, type,
                           [&](Vexo32u, const RoiBounds& b, Vexo32u, std::size_t srcBase, std::size_t dstBase) {
            const int h = static_cast<int>(b.h);
            const int w = static_cast<int>(b.w);
            if (h <= 0 || w <= 0) return;
            plane.load(src, sd, b, srcBase, r);
            auto store = [&](int j, int i, double acc) {
                dst[dstBase + static_cast<std::size_t>(j) * dd.strides.hStride +
                    static_cast<std::size_t>(i) * dd.strides.wStride] = from_double<T>(finish(acc));
            };
            for (int j = 0; j < h; ++j) {
                int i = 0;
                for (; i + 4 <= w; i += 4) {
                    double a0 = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
                    int t = 0;
                    for (int dy = 0; dy < side; ++dy) {
                        const std::size_t y = static_cast<std::size_t>(plane.rowAt[static_cast<std::size_t>(j + dy)]);
                        const double* row = plane.values.data() + y * static_cast<std::size_t>(w);
                        const int* col = plane.colAt.data() + i;
                        for (int dx = 0; dx < side; ++dx, ++t) {
                            a0 = step(a0, row[col[dx]], t);
                            a1 = step(a1, row[col[dx + 1]], t);
                            a2 = step(a2, row[col[dx + 2]], t);
                            a3 = step(a3, row[col[dx + 3]], t);
                        }
                    }
                    store(j, i, a0);
                    store(j, i + 1, a1);
                    store(j, i + 2, a2);
                    store(j, i + 3, a3);
                }
                for (; i < w; ++i) {
                    double acc = 0.0;
                    int t = 0;
                    for (int dy = 0; dy < side; ++dy) {
                        const std::size_t y = static_cast<std::size_t>(plane.rowAt[static_cast<std::size_t>(j + dy)]);
                        const double* row = plane.values.data() + y * static_cast<std::size_t>(w);
                        const int* col = plane.colAt.data() + i;
                        for (int dx = 0; dx < side; ++dx, ++t) acc = step(acc, row[col[dx]], t);
                    }
                    store(j, i, acc);
                }
            }
        });
    });
}

// A filter_reference whose reduce is the weighted sum of the raw stored
// taps, one fused multiply-add per tap in tap order, quantised to dt
// (fold_reference, the same sums).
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
    const double* weights = kernel.data();
    fold_reference(
        src, sd, dst, dd, roi, type, kernelSize,
        [weights](double acc, double tap, int t) { return std::fma(tap, weights[t], acc); },
        [dt](double acc) { return quantize_stored(acc, dt); });
}

}  // namespace vexotest
