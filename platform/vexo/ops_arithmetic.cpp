// Image arithmetic: magnitude of two images.

#include "elementwise.hpp"
#include "internal.hpp"
#include "units.hpp"

#include <algorithm>
#include <cmath>

namespace {

using namespace vexo_impl;

// ---- magnitude ----

// sqrt(a*a + b*b) in stored units of t, before the store's rounding.
double magnitude_value(double a, double b, VexotDataType t) {
    switch (t) {
    case VexotDataType::U8:
        // 3 and 4 give 5; 200 and 200 give about 282.8, capped at 255. A fraction is left for the
        // store to round.
        return std::min(255.0, std::sqrt(a * a + b * b));
    case VexotDataType::I8: {
        // The magnitude of the values on the 0..255 scale, moved back.
        double ua = a + 128.0, ub = b + 128.0;
        // Stored -125 and -124 stand for 3 and 4, so the magnitude is 5 and -123 is returned. The
        // cap of 255 comes back as 127, the largest I8 value.
        return std::min(255.0, std::nearbyint(std::sqrt(ua * ua + ub * ub))) - 128.0;
    }
    default:  // F16, F32: unit scale, capped at 1
        // Only an upper cap is needed, since a square root is never negative.
        return std::min(1.0, std::sqrt(a * a + b * b));
    }
}

}  // namespace

VexoStatus vexot_magnitude(VexoPtr_t srcPtr1, VexoPtr_t srcPtr2, VexotDescPtr srcDescPtr,
                           VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                           VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                           vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    const void* srcs[2] = {srcPtr1, srcPtr2};
    VexoStatus s = check_elementwise(handle, backend, srcs, 2, srcDescPtr, dstPtr, dstDescPtr,
                                     roiTensorPtrSrc, roiType, &h, uses);
    if (s != VEXO_SUCCESS) return s;
    if (!image_type(srcDescPtr->dataType)) return VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE;

    // The descriptors are copied because queued work can run after this call has returned. The
    // region array is captured as a pointer only, so it must outlive the work.
    const VexotDesc sd = *srcDescPtr, dd = *dstDescPtr;
    const VexotROI* rois = roiTensorPtrSrc;
    return submit(*h, uses, [=] {
        const unsigned char* a = image_base(srcPtr1, sd);
        const unsigned char* b = image_base(srcPtr2, sd);
        unsigned char* out = image_base(dstPtr, dd);
        const VexotDataType t = sd.dataType;
        for_each_region_element("vexot_magnitude", rois, roiType, sd, dd, [&](size_t) {
            return [&](size_t, size_t si, size_t di) {
                // Both sources are described by sd, so the single index si addresses the same
                // element in each.
                store_round_sat(out, t, di, magnitude_value(load(a, t, si), load(b, t, si), t));
            };
        });
    });
}
