// Unit-scale conversions and small call-time checks shared by the colour
// table, data exchange and dropout operations.
#ifndef VEXO_UNIT_SCALE_HPP
#define VEXO_UNIT_SCALE_HPP

#include "internal.hpp"
#include "units.hpp"

#include <cmath>
#include <cstddef>

namespace vexo_impl {

// Unit scale back to a stored value: 8-bit types rounded to nearest (ties to
// even) and saturated, floats clamped to [0, 1].
inline double stored_of(double x, VexotDataType t) {
    if (t == VexotDataType::U8) return clamp_to(std::nearbyint(x * 255.0), 0.0, 255.0);
    if (t == VexotDataType::I8) return clamp_to(std::nearbyint(x * 255.0) - 128.0, -128.0, 127.0);
    return clamp_to(x, 0.0, 1.0);
}

// A value in stored units rounded and saturated (8-bit types) or clamped to
// [0, 1] (floats).
inline double quantise(double v, VexotDataType t) {
    if (t == VexotDataType::U8) return clamp_to(std::nearbyint(v), 0.0, 255.0);
    if (t == VexotDataType::I8) return clamp_to(std::nearbyint(v), -128.0, 127.0);
    return clamp_to(v, 0.0, 1.0);
}

// Call-time checks of an operation on whole images: handle, both operands,
// equal element types, a destination at least as large as the source.
inline VexoStatus check_whole_images(vexoHandle_t handle, VexoBackend backend, const void* src,
                                     const VexotDesc* sd, const void* dst, const VexotDesc* dd,
                                     Handle** out, Uses& uses) {
    VexoStatus s = check_handle(handle, backend, out);
    if (s != VEXO_SUCCESS) return s;
    s = check_image(**out, src, sd, uses);
    if (s != VEXO_SUCCESS) return s;
    s = check_image(**out, dst, dd, uses);
    if (s != VEXO_SUCCESS) return s;
    if (sd->dataType != dd->dataType) return VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE;
    if (dd->n < sd->n || dd->h < sd->h || dd->w < sd->w) return VEXO_ERROR_INVALID_DST_DIMS;
    return VEXO_SUCCESS;
}

}  // namespace vexo_impl

#endif
