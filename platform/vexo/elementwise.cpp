// Call-time checks and region access shared by the element-wise image operations.

#include "elementwise.hpp"

namespace vexo_impl {

unsigned char* image_base(void* p, const VexotDesc& d) {
    return static_cast<unsigned char*>(p) + d.offsetInBytes;
}

const unsigned char* image_base(const void* p, const VexotDesc& d) {
    return static_cast<const unsigned char*>(p) + d.offsetInBytes;
}

// The region of image n, taken from the caller's array when the work runs.
// False when it does not lie inside the source image or its result block does
// not fit the destination image (the array changed after the call was checked).
bool region_of(const VexotROI* rois, VexotRoiType type, size_t n, const VexotDesc& sd,
               const VexotDesc& dd, Rect* out) {
    Rect r = roi_rect(rois[n], type);
    if (r.x < 0 || r.y < 0 || r.w < 0 || r.h < 0) return false;
    if (r.x + r.w > static_cast<long long>(sd.w) || r.y + r.h > static_cast<long long>(sd.h)) return false;
    if (r.w > static_cast<long long>(dd.w) || r.h > static_cast<long long>(dd.h)) return false;
    *out = r;
    return true;
}

VexoStatus check_image_operands(vexoHandle_t handle, VexoBackend backend, const void* const* srcs,
                                int nsrc, const VexotDesc* srcDesc, const void* dst,
                                const VexotDesc* dstDesc, const VexotROI* rois, VexotRoiType type,
                                Handle** out, Uses& uses) {
    Handle* h = nullptr;
    VexoStatus s = check_handle(handle, backend, &h);
    if (s != VEXO_SUCCESS) return s;
    for (int i = 0; i < nsrc; ++i) {
        s = check_image(*h, srcs[i], srcDesc, uses);
        if (s != VEXO_SUCCESS) return s;
    }
    s = check_image(*h, dst, dstDesc, uses);
    if (s != VEXO_SUCCESS) return s;
    if (srcDesc->dataType != dstDesc->dataType) return VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE;
    if (srcDesc->c != dstDesc->c) return VEXO_ERROR_INVALID_DST_CHANNELS;
    if (dstDesc->n < srcDesc->n) return VEXO_ERROR_INVALID_DST_DIMS;
    s = check_host_array(*h, rois, static_cast<size_t>(srcDesc->n) * sizeof(VexotROI), uses);
    if (s != VEXO_SUCCESS) return s;
    s = check_rois(rois, type, *srcDesc);
    if (s != VEXO_SUCCESS) return s;
    *out = h;
    return VEXO_SUCCESS;
}

VexoStatus check_elementwise(vexoHandle_t handle, VexoBackend backend, const void* const* srcs,
                             int nsrc, const VexotDesc* srcDesc, const void* dst,
                             const VexotDesc* dstDesc, const VexotROI* rois, VexotRoiType type,
                             Handle** out, Uses& uses) {
    VexoStatus s = check_image_operands(handle, backend, srcs, nsrc, srcDesc, dst, dstDesc, rois, type, out, uses);
    if (s != VEXO_SUCCESS) return s;
    for (size_t n = 0; n < srcDesc->n; ++n) {
        Rect r = roi_rect(rois[n], type);
        if (r.w > static_cast<long long>(dstDesc->w) || r.h > static_cast<long long>(dstDesc->h)) {
            *out = nullptr;
            return VEXO_ERROR_INSUFFICIENT_DST_BUFFER_LENGTH;
        }
    }
    return VEXO_SUCCESS;
}

}  // namespace vexo_impl
