// Posterize reference: the top levelBits bits of every value's 8-bit
// intensity code survive, the others are cleared.
#pragma once

#include <cmath>
#include <stdexcept>
#include <string>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

// The levelBits highest bits of an 8-bit code. A count outside 0..8 would
// shift by a negative amount or beyond the code and is refused.
inline int posterize_mask(int levelBits) {
    if (levelBits < 0 || levelBits > 8) {
        throw std::invalid_argument("posterize_mask: levelBits " + std::to_string(levelBits) +
                                    " lies outside 0..8");
    }
    return (0xFF << (8 - levelBits)) & 0xFF;
}

// One value in stored units; U8 directly, I8 on the code offset by 128, F16
// and F32 scaled by 255, rounded (halves away from zero) and clamped.
inline double posterize_scalar(double v, DType dt, int levelBits) {
    const int m = posterize_mask(levelBits);
    switch (dt) {
        case DType::U8:
            return static_cast<double>(static_cast<int>(std::lround(v)) & m);
        case DType::I8:
            return static_cast<double>(((static_cast<int>(std::lround(v)) ^ 0x80) & m) - 128);
        case DType::F16:
        case DType::F32: {
            long s = std::lround(v * 255.0);
            if (s < 0) s = 0;
            if (s > 255) s = 255;
            return static_cast<double>(static_cast<int>(s) & m) / 255.0;
        }
        default:
            return v;
    }
}

// A float input beyond [0, 1] from the unit value u of the 8-bit code b
// (the nearest to 255u): (2b - 127) / 255, from about -0.5 to 1.5. 255 times
// it is the integer 2b - 127, half a code from the ties of the rounding, and
// stays more than a quarter code from them once stored in half precision.
inline double posterize_stretched(double u) {
    return static_cast<double>(2 * std::lround(u * 255.0) - 127) / 255.0;
}

template <typename T>
void posterize_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt,
                         const VexotROI* roi, VexotRoiType roiType, int levelBits) {
    posterize_mask(levelBits);  // refuses a bad count before anything is written
    for_each_roi_io(sd, dd, roi, roiType,
                    [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t srcIdx, std::size_t dstIdx) {
                        dst[dstIdx] = from_double<T>(posterize_scalar(to_double(src[srcIdx]), dt, levelBits));
                    });
}

}  // namespace vexotest
