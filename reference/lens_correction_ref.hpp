// Lens correction reference: every output pixel shows the point of the
// distorted source that the radial-tangential lens model (with a rational
// radial factor) maps it to, sampled inside the image's region.
#pragma once

#include <cmath>
#include <vector>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/geometric.hpp"
#include "framework/interpolation.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

// One point of one image. cameraMatrix: fx, cx, fy, cy at entries 0, 2, 4, 5
// (the rest is not read); distortionCoeffs: k1, k2, p1, p2, k3, k4, k5, k6.
// The output point is used as a pixel of the camera model as it stands: no
// region origin is added, and the source point is absolute in the plane.
inline void lens_correction_map(double outX, double outY, const Vexo32f* cameraMatrix,
                                const Vexo32f* distortionCoeffs, double& srcX, double& srcY) {
    const double fx = cameraMatrix[0], cx = cameraMatrix[2];
    const double fy = cameraMatrix[4], cy = cameraMatrix[5];
    const double k1 = distortionCoeffs[0], k2 = distortionCoeffs[1];
    const double p1 = distortionCoeffs[2], p2 = distortionCoeffs[3];
    const double k3 = distortionCoeffs[4], k4 = distortionCoeffs[5];
    const double k5 = distortionCoeffs[6], k6 = distortionCoeffs[7];
    const double x = (outX - cx) / fx;
    const double y = (outY - cy) / fy;
    const double r2 = std::fma(x, x, y * y);
    const double r4 = r2 * r2;
    const double r6 = r4 * r2;
    const double num = std::fma(k3, r6, std::fma(k2, r4, std::fma(k1, r2, 1.0)));
    const double den = std::fma(k6, r6, std::fma(k5, r4, std::fma(k4, r2, 1.0)));
    const double radial = num / den;
    const double xD = std::fma(p2, std::fma(2.0 * x, x, r2), std::fma(x, radial, (2.0 * p1 * x) * y));
    const double yD = std::fma(2.0 * p2 * x, y, std::fma(y, radial, p1 * std::fma(2.0 * y, y, r2)));
    srcX = std::fma(fx, xD, cx);
    srcY = std::fma(fy, yD, cy);
}

// One descriptor for source and destination; each image's region-sized
// result lands at the top-left corner of the destination image.
template <typename T>
void lens_correction_reference(const T* src, T* dst, const VexotDesc& d, DType dt, const VexotROI* roi,
                               VexotRoiType roiType, const Vexo32f* cameraMatrixTensor,
                               const Vexo32f* distortionCoeffsTensor, VexotInterpolationType interp) {
    auto invMap = [&cameraMatrixTensor, &distortionCoeffsTensor](Vexo32u n, double ox, double oy, double& sx,
                                                                   double& sy) {
        lens_correction_map(ox, oy, cameraMatrixTensor + 9 * static_cast<std::size_t>(n),
                            distortionCoeffsTensor + 8 * static_cast<std::size_t>(n), sx, sy);
    };
    geometric_reference(src, d, dst, d, dt, roi, roiType, roi_out_sizes(d, roi, roiType), interp, invMap,
                        BorderMode::Constant);
}

}  // namespace vexotest
