// Channel dropout reference: per image and channel, the region copied or
// replaced by the black level of the element type.
#pragma once

#include <cstddef>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

inline double channel_dropout_scalar(double v, DType dt, bool keep) { return keep ? v : dtype_black(dt); }

// dropout[n * sd.c + c]: keep flag (non-zero keeps) of channel c of image n.
template <typename T>
void channel_dropout_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt,
                               const VexotROI* roi, VexotRoiType roiType, const Vexo8u* dropout) {
    const std::size_t channels = sd.c;
    for_each_roi_io(sd, dd, roi, roiType,
                    [&](Vexo32u n, Vexo32u c, Vexo32u, Vexo32u, std::size_t srcIdx, std::size_t dstIdx) {
                        const bool keep = dropout[n * channels + c] != 0;
                        dst[dstIdx] = from_double<T>(channel_dropout_scalar(to_double(src[srcIdx]), dt, keep));
                    });
}

}  // namespace vexotest
