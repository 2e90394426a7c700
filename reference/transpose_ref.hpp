// Transpose reference: the sample axes of every sample permuted; the batch
// axis stays first.
#pragma once

#include <cstddef>
#include <vector>

#include <vexo.h>

#include "framework/tensor_setup.hpp"

namespace vexotest {

// Destination extents: batch kept, destination sample axis k takes the
// extent of source sample axis perm[k].
inline NdDims transpose_dst_dims(const NdDims& srcDims, const std::vector<unsigned int>& perm) {
    NdDims dstDims(srcDims.size(), 0u);
    dstDims[0] = srcDims[0];
    for (std::size_t k = 0; k < perm.size(); ++k) dstDims[k + 1] = srcDims[perm[k] + 1];
    return dstDims;
}

// Every logical destination element [n, c0, c1, ...] copied, as stored, from
// the source element whose coordinate on sample axis perm[i] is ci. The
// destination descriptor gives the visited coordinates.
template <class T>
void transpose_reference(const T* src, T* dst, const VexotGenericDesc& srcDesc, const VexotGenericDesc& dstDesc,
                         const Vexo32u* perm) {
    const std::size_t rank = dstDesc.numDims;
    NdDims srcCoord(rank, 0u);
    for_each_nd_coord(dstDesc, [&](const NdDims& coord) {
        srcCoord[0] = coord[0];
        for (std::size_t a = 0; a + 1 < rank; ++a) srcCoord[perm[a] + 1u] = coord[a + 1];
        dst[nd_offset(dstDesc, coord)] = src[nd_offset(srcDesc, srcCoord)];
    });
}

}  // namespace vexotest
