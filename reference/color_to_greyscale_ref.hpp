// Colour-to-greyscale reference: 0.299 R + 0.587 G + 0.114 B on the stored
// values of each region pixel, quantised to the stored range, written to the
// one channel of the destination's region-sized block.
#pragma once

#include <cmath>
#include <cstddef>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

// c0, c1, c2: the pixel's channels in storage order (stored units).
inline double color_to_greyscale_scalar(double c0, double c1, double c2, DType dt, VexotSubpixelLayout subpixel) {
    const bool bgr = subpixel == VexotSubpixelLayout::BGRtype;
    const double r = bgr ? c2 : c0;
    const double b = bgr ? c0 : c2;
    const double p = 0.587 * c1;
    const double q = std::fma(0.299, r, p);
    return quantize_stored(std::fma(0.114, b, q), dt);
}

template <typename T>
void color_to_greyscale_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt,
                                  const VexotROI* roi, VexotRoiType roiType, VexotSubpixelLayout subpixel) {
    for_each_roi_pixel(sd, roi, roiType, [&](Vexo32u n, Vexo32u j, Vexo32u i, std::size_t srcPix, std::size_t) {
        const double c0 = to_double(src[srcPix]);
        const double c1 = to_double(src[channel_index(sd, srcPix, 1)]);
        const double c2 = to_double(src[channel_index(sd, srcPix, 2)]);
        dst[plane_index(dd, plane_base(dd, n, 0), j, i)] =
            from_double<T>(color_to_greyscale_scalar(c0, c1, c2, dt, subpixel));
    });
}

}  // namespace vexotest
