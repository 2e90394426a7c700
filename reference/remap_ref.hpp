// Remap reference: output pixel (j, i) of each image's region-sized block
// reads the source at the absolute position given by the column and row
// tables at image n, row j, column i (the table descriptor's strides; every
// channel uses the same entry), sampled inside the region with a black
// border, rounded or clamped to the stored range.
#pragma once

#include <cstddef>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/fast_fma.hpp"
#include "framework/intensity.hpp"
#include "framework/interpolation.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

template <typename T>
void remap_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt,
                     const Vexo32f* rowRemapTable, const Vexo32f* colRemapTable, const VexotDesc& td,
                     const VexotROI* roi, VexotRoiType roiType, VexotInterpolationType interp) {
    const double border = dtype_black(dt);
    with_fast_fma([&] {
        for_each_roi_plane(sd, dd, roi, roiType, [&](Vexo32u n, const RoiBounds& b, Vexo32u, std::size_t srcBase,
                                                     std::size_t dstBase) {
            const int rx0 = static_cast<int>(b.x0);
            const int ry0 = static_cast<int>(b.y0);
            const int rx1 = rx0 + static_cast<int>(b.w);
            const int ry1 = ry0 + static_cast<int>(b.h);
            const std::size_t tblBase = plane_base(td, n, 0);
            for (Vexo32u j = 0; j < b.h; ++j) {
                for (Vexo32u i = 0; i < b.w; ++i) {
                    const std::size_t tblIdx = tblBase + static_cast<std::size_t>(j) * td.strides.hStride +
                                               static_cast<std::size_t>(i) * td.strides.wStride;
                    const double sx = colRemapTable[tblIdx];
                    const double sy = rowRemapTable[tblIdx];
                    const double v = sample(src, sd, srcBase, sx, sy, rx0, ry0, rx1, ry1, interp, Border(border));
                    dst[plane_index(dd, dstBase, j, i)] = from_double<T>(quantize_stored(v, dt));
                }
            }
        });
    });
}

}  // namespace vexotest
