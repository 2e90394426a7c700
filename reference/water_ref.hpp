// Water reference: each region resampled nearest-neighbour through a
// sinusoidal displacement, black where the displaced position leaves the
// region, through the geometric driver.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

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
    // The sines of the rows and cosines of the columns of the image being
    // walked, computed once and shared by its channels: the positions are
    // those of water_map, value for value.
    std::vector<double> rowSin, colCos;
    Vexo32u tablesOf = sd.n;
    auto invMap = [&](Vexo32u n, double outX, double outY, double& srcX, double& srcY) {
        const RoiBounds b = roi_bounds(roi[n], roiType);
        if (tablesOf != n) {
            tablesOf = n;
            rowSin.resize(b.h);
            colCos.resize(b.w);
            for (Vexo32u y = 0; y < b.h; ++y)
                rowSin[y] = std::sin(std::fma(static_cast<double>(frequencyX[n]), static_cast<double>(y),
                                              static_cast<double>(phaseX[n])));
            for (Vexo32u x = 0; x < b.w; ++x)
                colCos[x] = std::cos(std::fma(static_cast<double>(frequencyY[n]), static_cast<double>(x),
                                              static_cast<double>(phaseY[n])));
        }
        const std::size_t ix = static_cast<std::size_t>(outX), iy = static_cast<std::size_t>(outY);
        if (outX >= 0 && outY >= 0 && ix < colCos.size() && iy < rowSin.size() && static_cast<double>(ix) == outX &&
            static_cast<double>(iy) == outY) {
            srcX = std::fma(static_cast<double>(amplitudeX[n]), rowSin[iy], static_cast<double>(b.x0) + outX);
            srcY = std::fma(static_cast<double>(amplitudeY[n]), colCos[ix], static_cast<double>(b.y0) + outY);
            return;
        }
        water_map(outX, outY, static_cast<double>(b.x0), static_cast<double>(b.y0), amplitudeX[n], amplitudeY[n],
                  frequencyX[n], frequencyY[n], phaseX[n], phaseY[n], srcX, srcY);
    };
    geometric_reference(src, sd, dst, dd, dt, roi, roiType, roi_out_sizes(sd, roi, roiType),
                        VexotInterpolationType::NEAREST_NEIGHBOR, invMap, BorderMode::Constant);
}

}  // namespace vexotest
