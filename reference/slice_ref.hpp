// Slice reference: per sample, a box of the sample's shape at the destination
// origin, copied from source position c + anchor inside the sample's region
// and the fill value elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>

#include <vexo.h>

#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

// anchorTensor and shapeTensor: nDim entries per sample (nDim = source axes
// - 1); roiTensor: per sample nDim begins then nDim lengths. The region test
// alone decides whether the source is read (half-open, signed). Only the box
// elements of `dst` are written; slack is never touched.
template <class T>
void slice_reference(const T* src, T* dst, const VexotGenericDesc& srcDesc, const VexotGenericDesc& dstDesc,
                     const Vexo32s* anchorTensor, const Vexo32s* shapeTensor, const Vexo32u* roiTensor,
                     double fillValue) {
    const Vexo32u batch = srcDesc.dims[0];
    const Vexo32u nDim = static_cast<Vexo32u>(srcDesc.numDims) - 1u;
    NdDims srcCoord(nDim + 1u, 0u), dstCoord(nDim + 1u, 0u);
    const T fill = from_double<T>(fillValue);
    for (Vexo32u n = 0; n < batch; ++n) {
        const Vexo32s* anchor = anchorTensor + static_cast<std::size_t>(n) * nDim;
        const Vexo32s* shape = shapeTensor + static_cast<std::size_t>(n) * nDim;
        const Vexo32u* begin = roiTensor + static_cast<std::size_t>(n) * 2u * nDim;
        const Vexo32u* length = begin + nDim;
        srcCoord[0] = n;
        dstCoord[0] = n;
        NdDims sliceExtents(nDim);
        for (Vexo32u a = 0; a < nDim; ++a) sliceExtents[a] = static_cast<Vexo32u>(shape[a]);
        for_each_coord(sliceExtents, [&](const NdDims& c) {
            bool inRoi = true;
            for (Vexo32u a = 0; a < nDim; ++a) {
                dstCoord[a + 1] = c[a];
                const std::int32_t s = static_cast<std::int32_t>(c[a]) + anchor[a];
                const std::int32_t lo = static_cast<std::int32_t>(begin[a]);
                if (s < lo || s >= lo + static_cast<std::int32_t>(length[a])) inRoi = false;
                srcCoord[a + 1] = s > 0 ? static_cast<Vexo32u>(s) : 0u;
            }
            dst[nd_offset(dstDesc, dstCoord)] = inRoi ? src[nd_offset(srcDesc, srcCoord)] : fill;
        });
    }
}

}  // namespace vexotest
