// Gaussian noise on voxels with mean 0 and deviation 0: the region copied
// unchanged to the origin of each sample and channel.
#pragma once

#include <cstddef>

#include <vexo.h>

#include "framework/tensor_setup.hpp"

namespace vexotest {

template <class T>
void gaussian_noise_voxel_identity_reference(const T* src, T* dst, const VexotGenericDesc& desc, const VexotROI3D* roi,
                                             Roi3D roiType) {
    for_each_voxel_roi_io(desc, roi, roiType,
                          [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t srcIdx, std::size_t dstIdx) {
                              dst[dstIdx] = src[srcIdx];
                          });
}

}  // namespace vexotest
