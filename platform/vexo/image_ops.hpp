// Call-time checks and stores shared by the tone, distortion and filter
// operations on U8, I8, F16 and F32 images.
#ifndef VEXO_IMAGE_OPS_HPP
#define VEXO_IMAGE_OPS_HPP

#include "elementwise.hpp"
#include "internal.hpp"
#include "units.hpp"

namespace vexo_impl {

// Call-time checks of a one-source image operation: handle, operands,
// region array, and an element type among U8, I8, F16 and F32.
inline VexoStatus check_image_op(vexoHandle_t handle, VexoBackend backend, const void* src, const VexotDesc* sd,
                                 const void* dst, const VexotDesc* dd, const VexotROI* rois, VexotRoiType type,
                                 Handle** out, Uses& uses) {
    const void* srcs[1] = {src};
    VexoStatus s = check_elementwise(handle, backend, srcs, 1, sd, dst, dd, rois, type, out, uses);
    if (s != VEXO_SUCCESS) return s;
    const VexotDataType t = sd->dataType;
    if (t != VexotDataType::U8 && t != VexotDataType::I8 && !is_float_type(t))
        return VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE;
    return VEXO_SUCCESS;
}

// One per-image parameter array of n entries, read on the host side.
template <class T>
VexoStatus check_per_image(const Handle& h, const T* p, const VexotDesc& sd, Uses& uses) {
    return check_host_array(h, p, static_cast<size_t>(sd.n) * sizeof(T), uses);
}

}  // namespace vexo_impl

#endif
