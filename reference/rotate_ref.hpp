// Rotate reference: each image's region turned by its angle in degrees
// (counter-clockwise on screen) about the region's pixel (floor(w / 2),
// floor(h / 2)), written region-sized at the top-left corner of the
// destination plane; points outside the region read black.
#pragma once

#include <cmath>
#include <vector>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/fast_fma.hpp"
#include "framework/geometric.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

// The cosine and sine of an angle in degrees, as the map uses them.
inline void rotate_cos_sin(Vexo32f angleDeg, double& ct, double& st) {
    const double theta = static_cast<double>(angleDeg) * kPi / 180.0;
    ct = std::cos(theta);
    st = std::sin(theta);
}

// The source point (sx, sy), absolute in the plane, of output pixel (ox, oy)
// of the block of region b turned by the angle of cosine ct and sine st.
inline void rotate_point(double ct, double st, const RoiBounds& b, double ox, double oy, double& sx, double& sy) {
    const double cx = static_cast<double>(b.w / 2);
    const double cy = static_cast<double>(b.h / 2);
    const double dx = ox - cx;
    const double dy = oy - cy;
    sx = std::fma(-dy, st, std::fma(dx, ct, static_cast<double>(b.x0) + cx));
    sy = std::fma(dy, ct, std::fma(dx, st, static_cast<double>(b.y0) + cy));
}

// One descriptor serves source and destination.
template <typename T>
void rotate_reference(const T* src, T* dst, const VexotDesc& d, DType dt, const VexotROI* roi,
                      VexotRoiType roiType, const Vexo32f* angleDeg, VexotInterpolationType interp) {
    // cos and sin of each image's angle, the same values the map would
    // compute at every point, computed once per image.
    std::vector<double> cosOf(d.n), sinOf(d.n);
    for (Vexo32u n = 0; n < d.n; ++n) rotate_cos_sin(angleDeg[n], cosOf[n], sinOf[n]);
    auto invMap = [&](Vexo32u n, double ox, double oy, double& sx, double& sy) {
        rotate_point(cosOf[n], sinOf[n], roi_bounds(roi[n], roiType), ox, oy, sx, sy);
    };
    // The sampling's fused multiply-adds on the processor's unit where it has
    // one: the same bits.
    with_fast_fma([&] {
        geometric_reference(src, d, dst, d, dt, roi, roiType, roi_out_sizes(d, roi, roiType), interp, invMap,
                            BorderMode::Constant);
    });
}

}  // namespace vexotest
