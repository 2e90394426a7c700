// Projective warp reference: each output pixel's offset from the output
// block's centre is mapped by the image's 3x3 homogeneous matrix to an
// offset from the centre of the image's region in the source, which is
// sampled there (the matrix is the destination-to-source map, never inverted).
#pragma once

#include <cmath>
#include <vector>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/fast_fma.hpp"
#include "framework/geometric.hpp"
#include "framework/interpolation.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

// The source point (sx, sy), absolute in the plane, of output pixel (ox, oy)
// of the block of region b under the row-major 3x3 matrix m.
inline void projective_point(const float* m, const RoiBounds& b, double ox, double oy, double& sx, double& sy) {
    const double cx = static_cast<double>(b.w / 2);
    const double cy = static_cast<double>(b.h / 2);
    const double dx = ox - cx;
    const double dy = oy - cy;
    const double X = std::fma(static_cast<double>(m[0]), dx, static_cast<double>(m[1]) * dy) + m[2];
    const double Y = std::fma(static_cast<double>(m[3]), dx, static_cast<double>(m[4]) * dy) + m[5];
    const double w = std::fma(static_cast<double>(m[6]), dx, static_cast<double>(m[7]) * dy) + m[8];
    sx = ((X / w) + static_cast<double>(b.x0)) + cx;
    sy = ((Y / w) + static_cast<double>(b.y0)) + cy;
}

// The matrices: 9 row-major entries per image. The centre is (w / 2,
// h / 2) in integer division; a texel outside the region is black.
template <typename T>
void warp_perspective_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt,
                                const VexotROI* roi, VexotRoiType roiType, const float* perspectiveTensor,
                                VexotInterpolationType interp) {
    auto invMap = [&perspectiveTensor, &roi, &roiType](Vexo32u n, double ox, double oy, double& sx, double& sy) {
        projective_point(perspectiveTensor + 9 * static_cast<std::size_t>(n), roi_bounds(roi[n], roiType), ox, oy,
                         sx, sy);
    };
    with_fast_fma([&] {
        geometric_reference(src, sd, dst, dd, dt, roi, roiType, roi_out_sizes(sd, roi, roiType), interp, invMap,
                            BorderMode::Constant);
    });
}

}  // namespace vexotest
