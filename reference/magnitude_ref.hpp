// CPU reference of the image magnitude operation: sqrt(a^2 + b^2) of each
// pair of source elements, per element type.
#pragma once

#include <algorithm>
#include <cmath>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

// Magnitude of one pair of stored values, in stored units of dt.
//   U8:       nearest integer of the root, saturated at 255.
//   I8:       computed on the values shifted into 0..255, then shifted back.
//   F16, F32: the exact root, capped at 1.0 (unit scale).
// Other element types have no magnitude and give 0.
inline double magnitude_scalar(double a, double b, DType dt) {
    switch (dt) {
        case DType::U8:
            return std::min(255.0, std::nearbyint(std::sqrt(a * a + b * b)));
        case DType::I8: {
            const double as = a + 128.0;
            const double bs = b + 128.0;
            return std::min(255.0, std::nearbyint(std::sqrt(as * as + bs * bs))) - 128.0;
        }
        case DType::F16:
        case DType::F32:
            return std::min(1.0, std::sqrt(a * a + b * b));
        default:
            return 0.0;
    }
}

// Writes the magnitude of src1 and src2 (both laid out by sd) into dst (laid
// out by dd): each image's region is read where it lies in the sources and its
// result is written at the top-left corner of the destination image. Nothing
// outside those region-sized blocks is written.
template <typename T>
void magnitude_reference(const T* src1, const T* src2, const VexotDesc& sd, T* dst,
                         const VexotDesc& dd, DType dt, const VexotROI* roi, VexotRoiType roiType) {
    for_each_roi_io(sd, dd, roi, roiType,
                    [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, size_t srcIdx, size_t dstIdx) {
                        dst[dstIdx] = from_double<T>(
                            magnitude_scalar(to_double(src1[srcIdx]), to_double(src2[srcIdx]), dt));
                    });
}

}  // namespace vexotest
