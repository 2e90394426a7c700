// Water reference: each region resampled nearest-neighbour through a
// sinusoidal displacement, black where the displaced position leaves the
// region, through the geometric driver.
#pragma once

#include <cmath>

#include <vexo.h>

#include "framework/geometric.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

// The source position that output pixel (outX, outY) of a region at (x0, y0)
// reads; each trigonometric argument and each displacement is one fused
// multiply-add.
inline void water_map(double outX, double outY, double x0, double y0, double amplitudeX, double amplitudeY,
                      double frequencyX, double frequencyY, double phaseX, double phaseY, double& srcX,
                      double& srcY) {
    srcX = std::fma(amplitudeX, std::sin(std::fma(frequencyX, outY, phaseX)), x0 + outX);
    srcY = std::fma(amplitudeY, std::cos(std::fma(frequencyY, outX, phaseY)), y0 + outY);
}

template <typename T>
void water_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt, const VexotROI* roi,
                     VexotRoiType roiType, const Vexo32f* amplitudeX, const Vexo32f* amplitudeY,
                     const Vexo32f* frequencyX, const Vexo32f* frequencyY, const Vexo32f* phaseX,
                     const Vexo32f* phaseY) {
    auto invMap = [&](Vexo32u n, double outX, double outY, double& srcX, double& srcY) {
        const RoiBounds b = roi_bounds(roi[n], roiType);
        water_map(outX, outY, static_cast<double>(b.x0), static_cast<double>(b.y0), amplitudeX[n], amplitudeY[n],
                  frequencyX[n], frequencyY[n], phaseX[n], phaseY[n], srcX, srcY);
    };
    geometric_reference(src, sd, dst, dd, dt, roi, roiType, roi_out_sizes(sd, roi, roiType),
                        VexotInterpolationType::NEAREST_NEIGHBOR, invMap, BorderMode::Constant);
}

}  // namespace vexotest
