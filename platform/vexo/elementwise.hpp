// Call-time checks and the region walk shared by the image operations that
// read each image's region and write its result at the destination's corner.
#ifndef VEXO_ELEMENTWISE_HPP
#define VEXO_ELEMENTWISE_HPP

#include "internal.hpp"

namespace vexo_impl {

// Start of an image buffer's elements.
unsigned char* image_base(void* p, const VexotDesc& d);
const unsigned char* image_base(const void* p, const VexotDesc& d);

// The region of image n, taken from the caller's array when the work runs.
// False when it does not lie inside the source image or its result block does
// not fit the destination image (the array changed after the call was checked).
bool region_of(const VexotROI* rois, VexotRoiType type, size_t n, const VexotDesc& sd,
               const VexotDesc& dd, Rect* out);

// Call-time checks of an operation reading nsrc images that share srcDesc and
// writing dst: handle, operands, matching types and channels, region array.
// The memory named goes to `uses`.
VexoStatus check_image_operands(vexoHandle_t handle, VexoBackend backend, const void* const* srcs,
                                int nsrc, const VexotDesc* srcDesc, const void* dst,
                                const VexotDesc* dstDesc, const VexotROI* rois, VexotRoiType type,
                                Handle** out, Uses& uses);

// The same for an operation that writes each region-sized result at the
// destination's corner: every region must also fit the destination image.
VexoStatus check_elementwise(vexoHandle_t handle, VexoBackend backend, const void* const* srcs,
                             int nsrc, const VexotDesc* srcDesc, const void* dst,
                             const VexotDesc* dstDesc, const VexotROI* rois, VexotRoiType type,
                             Handle** out, Uses& uses);

// Runs when the work runs: for every image n whose region (read from the
// caller's array now) is valid, calls perImage(n, rect). An image whose region
// no longer fits is skipped and reported on the diagnostic channel under `call`.
template <class PerImage>
void for_each_region(const char* call, const VexotROI* rois, VexotRoiType type,
                     const VexotDesc& sd, const VexotDesc& dd, PerImage perImage) {
    for (size_t n = 0; n < sd.n; ++n) {
        Rect r;
        if (!region_of(rois, type, n, sd, dd, &r)) {
            diagnose(call, "region of interest outside the image when the work ran; image skipped");
            continue;
        }
        perImage(n, r);
    }
}

// The element walk of a region operation: for every valid image region,
// make(n) is called once (so per-image parameters are read when the work runs)
// and returns k(c, srcIndex, dstIndex), called for every channel and every
// element of the region, with the source element at its place in the image and
// the destination element at the same offset from the destination's corner.
template <class Make>
void for_each_region_element(const char* call, const VexotROI* rois, VexotRoiType type,
                             const VexotDesc& sd, const VexotDesc& dd, Make make) {
    for_each_region(call, rois, type, sd, dd, [&](size_t n, const Rect& r) {
        auto k = make(n);
        for (size_t c = 0; c < sd.c; ++c)
            for (long long j = 0; j < r.h; ++j)
                for (long long i = 0; i < r.w; ++i)
                    k(c, img_index(sd, n, c, static_cast<size_t>(r.y + j), static_cast<size_t>(r.x + i)),
                      img_index(dd, n, c, static_cast<size_t>(j), static_cast<size_t>(i)));
    });
}

}  // namespace vexo_impl

#endif
