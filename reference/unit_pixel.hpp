// The per-pixel pattern of the hue-space colour references: each region pixel
// is read with its channels through the source channel stride, taken to the
// unit scale, transformed in double precision and written through the
// destination channel stride with from_unit as the only rounding and clamping
// step.
#pragma once

#include <cstddef>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

// rgb(x) transforms the three unit-scale channels x[0..2] in place; a source
// of any other channel count has its channel 0 handed to one(u), which returns
// the unit-scale result.
template <typename T, class Rgb, class One>
void for_each_unit_pixel(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt,
                         const VexotROI* roi, VexotRoiType roiType, Rgb rgb, One one) {
    for_each_roi_pixel(sd, dd, roi, roiType,
                       [&](Vexo32u, Vexo32u, Vexo32u, std::size_t srcPix, std::size_t dstPix) {
                           if (sd.c != 3) {
                               dst[dstPix] = from_double<T>(from_unit(one(to_unit(to_double(src[srcPix]), dt)), dt));
                               return;
                           }
                           double x[3];
                           for (Vexo32u c = 0; c < 3; ++c)
                               x[c] = to_unit(to_double(src[channel_index(sd, srcPix, c)]), dt);
                           rgb(x);
                           for (Vexo32u c = 0; c < 3; ++c)
                               dst[channel_index(dd, dstPix, c)] = from_double<T>(from_unit(x[c], dt));
                       });
}

// The three-channel form: every pixel is taken as red, green and blue.
template <typename T, class Rgb>
void for_each_unit_pixel(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt,
                         const VexotROI* roi, VexotRoiType roiType, Rgb rgb) {
    for_each_roi_pixel(sd, dd, roi, roiType,
                       [&](Vexo32u, Vexo32u, Vexo32u, std::size_t srcPix, std::size_t dstPix) {
                           double x[3];
                           for (Vexo32u c = 0; c < 3; ++c)
                               x[c] = to_unit(to_double(src[channel_index(sd, srcPix, c)]), dt);
                           rgb(x);
                           for (Vexo32u c = 0; c < 3; ++c)
                               dst[channel_index(dd, dstPix, c)] = from_double<T>(from_unit(x[c], dt));
                       });
}

}  // namespace vexotest
