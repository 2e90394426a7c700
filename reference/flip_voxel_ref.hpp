// Voxel flip reference: each sample's region mirrored along its flagged axes
// and written at the origin of the same sample and channel.
#pragma once

#include <cstddef>

#include <vexo.h>

#include "framework/tensor_setup.hpp"

namespace vexotest {

// One flag per sample in each tensor; nonzero mirrors the axis (horizontal:
// x, vertical: y, depth: z). Values are copied as stored.
template <class T>
void flip_voxel_reference(const T* src, T* dst, const VexotGenericDesc& desc, const VexotROI3D* roi, Roi3D roiType,
                          const Vexo32u* horizontalTensor, const Vexo32u* verticalTensor, const Vexo32u* depthTensor) {
    for_each_voxel_roi_plane(desc, roi, roiType, [&](Vexo32u n, Vexo32u, const VoxelBox& b, std::size_t base) {
        if (b.w == 0 || b.h == 0 || b.d == 0) return;
        const bool fh = horizontalTensor[n] != 0, fv = verticalTensor[n] != 0, fd = depthTensor[n] != 0;
        for (Vexo32u z = 0; z < b.d; ++z) {
            const Vexo32u zs = b.z0 + (fd ? b.d - 1u - z : z);
            for (Vexo32u y = 0; y < b.h; ++y) {
                const Vexo32u ys = b.y0 + (fv ? b.h - 1u - y : y);
                for (Vexo32u x = 0; x < b.w; ++x) {
                    const Vexo32u xs = b.x0 + (fh ? b.w - 1u - x : x);
                    dst[voxel_plane_index(desc, base, z, y, x)] = src[voxel_plane_index(desc, base, zs, ys, xs)];
                }
            }
        }
    });
}

}  // namespace vexotest
