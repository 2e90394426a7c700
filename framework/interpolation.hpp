// Border rules and texel sampling shared by every reference that reads a
// source image at computed positions.
//
// A texel is present only inside the half-open rectangle [x0, x1) x [y0, y1)
// (an image's region of interest), even where the image holds data outside
// it. A texel outside the rectangle is either the border's constant or, under
// a remapping mode, a texel of the rectangle itself.
#pragma once

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

#include <vexo.h>

#include "framework/intensity.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

// How a texel outside the sampling rectangle is obtained.
enum class BorderMode : int {
    Constant = 0,    // the border's value
    Replicate = 1,   // nearest edge texel
    Wrap = 2,        // periodic continuation
    Reflect = 3,     // mirror that repeats the edge texel (..., 1, 0, 0, 1, ...)
    Reflect101 = 4,  // mirror that does not repeat it (..., 2, 1, 0, 1, 2, ...)
};

// The border rule of a sampling. A bare double stands for a constant border
// of that value; Border{m} selects mode m with the constant 0.
struct Border {
    BorderMode mode;
    double value;  // the constant for Constant, in stored units of the element type

    Border(double constantValue) : mode(BorderMode::Constant), value(constantValue) {}  // NOLINT
    Border(BorderMode m, double constantValue = 0.0) : mode(m), value(constantValue) {}
};

// Maps the index r, relative to the start of a range of length n, into
// [0, n) under a remapping mode. The range must not be empty. Constant is not
// a remapping mode; r comes back unchanged for it.
inline int border_index(int r, int n, BorderMode mode) {
    switch (mode) {
    case BorderMode::Replicate:
        if (r < 0) return 0;
        if (r > n - 1) return n - 1;
        return r;
    case BorderMode::Wrap:
        return ((r % n) + n) % n;
    case BorderMode::Reflect: {
        const int period = 2 * n;
        const int p = ((r % period) + period) % period;
        return p < n ? p : period - 1 - p;
    }
    case BorderMode::Reflect101: {
        if (n == 1) return 0;
        const int period = 2 * n - 2;
        const int p = ((r % period) + period) % period;
        return p < n ? p : period - p;
    }
    case BorderMode::Constant:
    default:
        return r;
    }
}

// The texel at the integer position (x, y) of the plane that starts at
// element `base` of `src`, under the rectangle [x0, x1) x [y0, y1) and the
// border rule. Coordinates are absolute within the plane.
template <typename T>
double src_texel(const T* src, const VexotDesc& d, std::size_t base, int x, int y,
                 int x0, int y0, int x1, int y1, Border border) {
    if (x >= x0 && x < x1 && y >= y0 && y < y1) {
        return to_double<T>(src[base + static_cast<std::size_t>(y) * d.strides.hStride +
                                static_cast<std::size_t>(x) * d.strides.wStride]);
    }
    if (border.mode == BorderMode::Constant) return border.value;
    // Both axes are remapped relative to the rectangle's origin, so a texel
    // of the image outside the rectangle is never read.
    const int sx = x0 + border_index(x - x0, x1 - x0, border.mode);
    const int sy = y0 + border_index(y - y0, y1 - y0, border.mode);
    return to_double<T>(src[base + static_cast<std::size_t>(sy) * d.strides.hStride +
                            static_cast<std::size_t>(sx) * d.strides.wStride]);
}

// The value at the real position (x, y), integer coordinates being texel
// centres: nearest neighbour or bilinear. Any other interpolation type gives
// the border's value without reading a texel.
template <typename T>
double sample(const T* src, const VexotDesc& d, std::size_t base, double x, double y,
              int x0, int y0, int x1, int y1, VexotInterpolationType interp, Border border) {
    // A point that is not finite names no texel: it lies outside, whatever the
    // border mode. A finite point beyond +-2^30 is held there, so that its
    // texel coordinates fit an int (only the border reaches that far).
    if (!std::isfinite(x) || !std::isfinite(y)) return border.value;
    const double kFar = 1073741824.0;
    x = x < -kFar ? -kFar : (x > kFar ? kFar : x);
    y = y < -kFar ? -kFar : (y > kFar ? kFar : y);
    if (interp == VexotInterpolationType::NEAREST_NEIGHBOR) {
        // Halves go up: the sum is rounded to double before the floor.
        const int xi = static_cast<int>(std::floor(x + 0.5));
        const int yi = static_cast<int>(std::floor(y + 0.5));
        return src_texel(src, d, base, xi, yi, x0, y0, x1, y1, border);
    }
    if (interp == VexotInterpolationType::BILINEAR) {
        const double fx = std::floor(x);
        const double fy = std::floor(y);
        const int xa = static_cast<int>(fx);
        const int ya = static_cast<int>(fy);
        const double dx = x - fx;
        const double dy = y - fy;
        // All four neighbours are read, whatever their weights.
        const double t00 = src_texel(src, d, base, xa, ya, x0, y0, x1, y1, border);
        const double t10 = src_texel(src, d, base, xa + 1, ya, x0, y0, x1, y1, border);
        const double t01 = src_texel(src, d, base, xa, ya + 1, x0, y0, x1, y1, border);
        const double t11 = src_texel(src, d, base, xa + 1, ya + 1, x0, y0, x1, y1, border);
        // This grouping, with these fused steps, is what the expected
        // results are exact to the bit for.
        const double a = (1.0 - dy) * (dx * t10);
        const double b = std::fma(1.0 - dy, (1.0 - dx) * t00, a);
        const double c = std::fma(dy, (1.0 - dx) * t01, b);
        return std::fma(dy, dx * t11, c);
    }
    return border.value;
}

// roi_bounds, refusing a region whose width or height is negative. Read as
// unsigned, such an extent would wrap around to billions of columns or rows;
// the drivers loop over the extents and would run far outside their buffers.
inline RoiBounds checked_roi_bounds(const VexotROI& r, VexotRoiType type, Vexo32u image,
                                    const char* caller) {
    long long w = 0;
    long long h = 0;
    if (type == VexotRoiType::XYWH) {
        w = r.xywhROI.roiWidth;
        h = r.xywhROI.roiHeight;
    } else {
        w = static_cast<long long>(r.ltrbROI.rb.x) - r.ltrbROI.lt.x + 1;
        h = static_cast<long long>(r.ltrbROI.rb.y) - r.ltrbROI.lt.y + 1;
    }
    if (w < 0 || h < 0) {
        throw std::invalid_argument(std::string(caller) + ": region of image " +
                                    std::to_string(image) + " has a negative " +
                                    (w < 0 ? "width (" + std::to_string(w)
                                           : "height (" + std::to_string(h)) +
                                    ")");
    }
    return roi_bounds(r, type);
}

}  // namespace vexotest
