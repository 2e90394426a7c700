// Call-time checks and region access shared by the element-wise image operations.
#ifndef VEXO_ELEMENTWISE_HPP
#define VEXO_ELEMENTWISE_HPP

#include "internal.hpp"

namespace vexo_impl {

// Start of an image buffer's elements.
unsigned char* image_base(void* p, const VexotDesc& d);

// The region of image n, taken from the caller's array when the work runs.
// False when it does not lie inside the source image or its result block does
// not fit the destination image (the array changed after the call was checked).
bool region_of(const VexotROI* rois, VexotRoiType type, size_t n, const VexotDesc& sd,
               const VexotDesc& dd, Rect* out);

// Call-time checks of an operation reading nsrc images that share srcDesc and
// writing dst: handle, operands, matching types and channels, region array.
VexoStatus check_elementwise(vexoHandle_t handle, VexoBackend backend, const void* const* srcs,
                             int nsrc, const VexotDesc* srcDesc, const void* dst,
                             const VexotDesc* dstDesc, const VexotROI* rois, VexotRoiType type,
                             Handle** out);

}  // namespace vexo_impl

#endif
