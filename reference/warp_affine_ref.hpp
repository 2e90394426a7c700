// Affine-warp reference: output pixel p of each image's region-sized block
// reads the source at region origin + pivot + M (p - pivot) + (m2, m5), M the
// left 2 x 2 part of the image's six coefficients and the pivot the region's
// pixel (floor(w / 2), floor(h / 2)); the matrix is applied as given, never
// inverted. Points outside the region read black.
#pragma once

#include <cmath>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/fast_fma.hpp"
#include "framework/geometric.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

// The source point (sx, sy), absolute in the plane, of output pixel (ox, oy)
// of the block of region b under the six coefficients m.
inline void warp_affine_point(const Vexo32f* m, const RoiBounds& b, double ox, double oy, double& sx, double& sy) {
    const double cx = static_cast<double>(b.w / 2);
    const double cy = static_cast<double>(b.h / 2);
    const double dx = ox - cx;
    const double dy = oy - cy;
    sx = std::fma(static_cast<double>(m[1]), dy, std::fma(static_cast<double>(m[0]), dx, static_cast<double>(b.x0))) +
         static_cast<double>(m[2]) + cx;
    sy = std::fma(static_cast<double>(m[4]), dy, std::fma(static_cast<double>(m[3]), dx, static_cast<double>(b.y0))) +
         static_cast<double>(m[5]) + cy;
}

template <typename T>
void warp_affine_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt,
                           const VexotROI* roi, VexotRoiType roiType, const Vexo32f* affineTensor,
                           VexotInterpolationType interp) {
    auto map = [&](Vexo32u n, double ox, double oy, double& sx, double& sy) {
        warp_affine_point(affineTensor + 6 * static_cast<std::size_t>(n), roi_bounds(roi[n], roiType), ox, oy, sx, sy);
    };
    with_fast_fma([&] {
        geometric_reference(src, sd, dst, dd, dt, roi, roiType, roi_out_sizes(sd, roi, roiType), interp, map,
                            BorderMode::Constant);
    });
}

}  // namespace vexotest
