// Concat reference: two N-d tensors joined along one sample axis.
#pragma once

#include <cstddef>

#include <vexo.h>

#include "framework/tensor_setup.hpp"

namespace vexotest {

// Every logical element of `out` copied, as stored, from src1 (below the
// split, the first operand's extent on the axis) or from src2 (the coordinate
// on the axis reduced by the split). `axis` counts sample axes: descriptor
// axis axis + 1. Buffers come output last, descriptors output first. Only the
// logical elements of each tensor are reached, through its own strides.
template <class T>
void concat_reference(const T* src1, const T* src2, T* dst, const VexotGenericDesc& out, const VexotGenericDesc& s1,
                      const VexotGenericDesc& s2, Vexo32u axis) {
    const Vexo32u descAxis = axis + 1u;
    const Vexo32u split = s1.dims[descAxis];
    NdDims srcCoord(out.numDims, 0u);
    for_each_nd_coord(out, [&](const NdDims& coord) {
        srcCoord = coord;
        const bool fromFirst = coord[descAxis] < split;
        if (!fromFirst) srcCoord[descAxis] = coord[descAxis] - split;
        dst[nd_offset(out, coord)] = fromFirst ? src1[nd_offset(s1, srcCoord)] : src2[nd_offset(s2, srcCoord)];
    });
}

}  // namespace vexotest
