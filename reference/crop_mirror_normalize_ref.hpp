// Crop-mirror-normalize reference: each image's region, mirrored left to
// right where the image's flag is set, every value mapped by the plane's
// multiplier and offset (offset on the 8-bit scale), written at the top-left
// corner of the destination image.
#pragma once

#include <cmath>
#include <cstddef>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

// One element: U8 rounded (ties to even) and clamped to [0, 255]; I8 moved up
// by 128, rounded, moved back and clamped to [-128, 127]; the float types take
// offset / 255 and are neither rounded nor clamped.
inline double crop_mirror_normalize_scalar(double v, DType dt, double offset, double multiplier) {
    switch (dt) {
    case DType::U8:
        return clampd(std::nearbyint(std::fma(multiplier, v, offset)), 0.0, 255.0);
    case DType::I8:
        return clampd(std::nearbyint(std::fma(multiplier, v + 128.0, offset)) - 128.0, -128.0, 127.0);
    default:
        return std::fma(multiplier, v, offset / 255.0);
    }
}

// offsetTensor and multiplierTensor: one entry per image and source channel,
// index n * sd.c + c; mirrorTensor: one flag per image.
template <typename T>
void crop_mirror_normalize_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt,
                                     const VexotROI* roi, VexotRoiType roiType, const Vexo32f* offsetTensor,
                                     const Vexo32f* multiplierTensor, const Vexo32u* mirrorTensor) {
    for_each_roi_plane(sd, dd, roi, roiType,
                       [&](Vexo32u n, const RoiBounds& b, Vexo32u c, std::size_t srcBase, std::size_t dstBase) {
                           const std::size_t k = static_cast<std::size_t>(n) * sd.c + c;
                           const double offset = offsetTensor[k];
                           const double multiplier = multiplierTensor[k];
                           const bool mirror = mirrorTensor[n] != 0;
                           for (Vexo32u j = 0; j < b.h; ++j) {
                               for (Vexo32u i = 0; i < b.w; ++i) {
                                   const Vexo32u srcCol = mirror ? b.w - 1 - i : i;
                                   const double v = to_double(src[plane_index(sd, srcBase, b.y0 + j, b.x0 + srcCol)]);
                                   dst[plane_index(dd, dstBase, j, i)] =
                                       from_double<T>(crop_mirror_normalize_scalar(v, dt, offset, multiplier));
                               }
                           }
                       });
}

}  // namespace vexotest
