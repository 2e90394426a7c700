// Grid mask reference: a square tile grid over each region (anchored at its
// top-left pixel), rotated and shifted; the square of side tileWidth * ratio
// in the corner of every tile where both wrapped coordinates are smallest is
// black, everything else is the source's.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

// (x, y): the pixel relative to the region's top-left pixel.
inline bool gridmask_masked(int x, int y, Vexo32u tileWidth, double gridRatio, double gridAngle,
                            Vexo32u translateX, Vexo32u translateY) {
    const double d = static_cast<double>(tileWidth);
    if (tileWidth == 0) return false;
    const double l = d * gridRatio;
    if (l <= 0.0) return false;
    const double c = std::cos(gridAngle), s = std::sin(gridAngle);
    const double px = x, py = y;
    double gx = std::fma(px, c, -(py * s)) - static_cast<double>(translateX);
    double gy = std::fma(px, s, py * c) - static_cast<double>(translateY);
    gx = std::fmod(gx, d);
    if (gx < 0.0) gx += d;
    gy = std::fmod(gy, d);
    if (gy < 0.0) gy += d;
    return gx < l && gy < l;
}

inline double gridmask_scalar(double v, DType dt, bool masked) { return masked ? dtype_black(dt) : v; }

template <typename T>
void gridmask_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt,
                        const VexotROI* roi, VexotRoiType roiType, Vexo32u tileWidth, double gridRatio,
                        double gridAngle, Vexo32u translateX, Vexo32u translateY) {
    // The mask depends only on the region-relative position: decided once per
    // position of the widest and highest region, then read by every image and
    // channel.
    Vexo32u maxW = 0, maxH = 0;
    for (Vexo32u n = 0; n < sd.n; ++n) {
        const RoiBounds b = roi_bounds(roi[n], roiType);
        maxW = std::max(maxW, b.w);
        maxH = std::max(maxH, b.h);
    }
    std::vector<unsigned char> masked(static_cast<std::size_t>(maxW) * maxH);
    for (Vexo32u j = 0; j < maxH; ++j)
        for (Vexo32u i = 0; i < maxW; ++i)
            masked[static_cast<std::size_t>(j) * maxW + i] = gridmask_masked(
                static_cast<int>(i), static_cast<int>(j), tileWidth, gridRatio, gridAngle, translateX, translateY);
    for_each_roi_io(sd, dd, roi, roiType,
                    [&](Vexo32u, Vexo32u, Vexo32u j, Vexo32u i, std::size_t srcIdx, std::size_t dstIdx) {
                        dst[dstIdx] = from_double<T>(gridmask_scalar(
                            to_double(src[srcIdx]), dt, masked[static_cast<std::size_t>(j) * maxW + i] != 0));
                    });
}

}  // namespace vexotest
