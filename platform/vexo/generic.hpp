// Call-time checks and element access shared by the operations on generic
// (N-d and voxel) tensors.
#ifndef VEXO_GENERIC_HPP
#define VEXO_GENERIC_HPP

#include "internal.hpp"

namespace vexo_impl {

// Start of a generic tensor's elements.
inline unsigned char* generic_base(void* p, const VexotGenericDesc& d) {
    return static_cast<unsigned char*>(p) + d.offsetInBytes;
}

// Handle, then source and destination operands of one element type.
inline VexoStatus check_generic_src_dst(vexoHandle_t handle, VexoBackend backend, const void* src,
                                        const VexotGenericDesc* sd, const void* dst, const VexotGenericDesc* dd,
                                        Handle** h, Uses& uses) {
    VexoStatus s = check_handle(handle, backend, h);
    if (s == VEXO_SUCCESS) s = check_generic(**h, src, sd, uses);
    if (s == VEXO_SUCCESS) s = check_generic(**h, dst, dd, uses);
    if (s != VEXO_SUCCESS) return s;
    if (sd->dataType != dd->dataType) return VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE;
    return VEXO_SUCCESS;
}

}  // namespace vexo_impl

#endif
