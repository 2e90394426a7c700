// Fisheye reference: each region is normalised to [-1, 1) x [-1, 1); an
// output point at radius r inside the inscribed ellipse shows the source point
// in the same direction at radius (r + 1 - sqrt(1 - r^2)) / 2, any point
// outside it is black. The map is single precision and takes its radius from
// the fast inverse square root, on which the expected pixels depend.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/geometric.hpp"
#include "framework/interpolation.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

// The source point of an output point outside the ellipse: left of and above
// every region, so the sampler answers it with the border value.
inline constexpr double kFisheyeOutside = -1.0;

// The bit-trick approximation of 1 / sqrt(x) with one Newton step.
inline float fisheye_inverse_sqrt(float x) {
    const float xHalf = 0.5f * x;
    std::int32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    bits = 0x5F3759DF - (bits >> 1);
    float y = 0.0f;
    std::memcpy(&y, &bits, sizeof y);
    const float t = xHalf * y;
    const float u = std::fmaf(-t, y, 1.5f);
    return y * u;
}

// Output point (outX, outY) of a region w x h at (x0, y0); the source point in
// absolute plane coordinates.
inline void fisheye_map(double outX, double outY, double w, double h, double x0, double y0, double& srcX,
                        double& srcY) {
    const float nx = static_cast<float>((2.0 * outX) / w - 1.0);
    const float ny = static_cast<float>((2.0 * outY) / h - 1.0);
    const float s = std::fmaf(nx, nx, ny * ny);
    const float r = 1.0f / fisheye_inverse_sqrt(s);
    if (!(r >= 0.0f && r <= 1.0f)) {
        srcX = kFisheyeOutside;
        srcY = kFisheyeOutside;
        return;
    }
    const float rSrc = ((r + 1.0f) - std::sqrt(std::fmaf(-r, r, 1.0f))) * 0.5f;
    const float theta = std::atan2(ny, nx);
    const float wf = static_cast<float>(w);
    const float hf = static_cast<float>(h);
    const float offX = (std::fmaf(rSrc, std::cos(theta), 1.0f) * wf) * 0.5f;
    const float offY = (std::fmaf(rSrc, std::sin(theta), 1.0f) * hf) * 0.5f;
    srcX = x0 + static_cast<double>(offX);
    srcY = y0 + static_cast<double>(offY);
}

template <typename T>
void fisheye_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt,
                       const VexotROI* roi, VexotRoiType roiType) {
    auto invMap = [&roi, &roiType](Vexo32u n, double ox, double oy, double& sx, double& sy) {
        const RoiBounds b = roi_bounds(roi[n], roiType);
        fisheye_map(ox, oy, static_cast<double>(b.w), static_cast<double>(b.h), static_cast<double>(b.x0),
                    static_cast<double>(b.y0), sx, sy);
    };
    geometric_reference(src, sd, dst, dd, dt, roi, roiType, roi_out_sizes(sd, roi, roiType),
                        VexotInterpolationType::NEAREST_NEIGHBOR, invMap, BorderMode::Constant);
}

}  // namespace vexotest
