// Geometric operations: crop, crop-and-patch, crop-mirror-normalize, flip,
// resize, resize-crop-mirror, resize-mirror-normalize, rotate, affine warp and
// remap.
//
// The copying operations move stored values unchanged. The sampling ones map
// every output pixel to a point of the source region and read it there with
// nearest-neighbour or bilinear interpolation; a texel outside the region is
// the element type's black, so nothing outside the region ever enters a
// result.

#include "elementwise.hpp"
#include "internal.hpp"
#include "units.hpp"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace vexo_impl;

// Used only to turn the angles of vexot_rotate from degrees into radians.
constexpr double kPi = 3.141592653589793;

// ---- element types ----

bool known_interp(VexotInterpolationType i) {
    // Lists the accepted modes explicitly, so any other enum value makes check_sampled return
    // NOT_IMPLEMENTED. Sampler::at relies on this: it tests for nearest and treats everything else
    // as bilinear.
    return i == VexotInterpolationType::NEAREST_NEIGHBOR || i == VexotInterpolationType::BILINEAR;
}

// ---- sampling of one plane inside a region ----

struct Sampler {
    // The sampler borrows this pointer and never frees it. It is indexed in elements of the given
    // type, not bytes, so read() scales by the element size itself.
    const unsigned char* base;
    VexotDataType type;
    VexotDesc desc;
    size_t plane;             // element index of the plane's (0, 0)
    long long x0, y0, x1, y1; // the region, half-open
    // The value returned for a texel outside the region, worked out once per sampler from the
    // element type.
    double black;

    // The test runs on signed coordinates before the casts to size_t, because a negative x would
    // become a huge index. With x0 = 10 and x1 = 15, columns 10 to 14 are read, while 9 and 15
    // give black even where the image itself has pixels there. The region is the limit, not the
    // image.
    double texel(long long x, long long y) const {
        if (x < x0 || x >= x1 || y < y0 || y >= y1) return black;
        return read(plane + static_cast<size_t>(y) * desc.strides.hStride +
                    static_cast<size_t>(x) * desc.strides.wStride);
    }

    // load() for the sampled element types read in place, the same values.
    double read(size_t index) const {
        // The multi-byte cases go through memcpy because base is a byte pointer: a direct typed
        // access would depend on alignment and aliasing rules. Each case returns the stored value
        // widened to double, and types without a case fall back to load().
        switch (type) {
        case VexotDataType::U8: return base[index];
        case VexotDataType::I8: {
            signed char v;
            std::memcpy(&v, base + index, 1);
            return v;
        }
        case VexotDataType::F32: {
            float v;
            std::memcpy(&v, base + index * sizeof(float), sizeof(float));
            return v;
        }
        case VexotDataType::F16: {
            half_float::half v;
            std::memcpy(&v, base + index * sizeof(v), sizeof(v));
            return static_cast<float>(v);
        }
        default: return load(base, type, index);
        }
    }

    // (x, y) in absolute plane coordinates, texel centres at integers.
    double at(double x, double y, VexotInterpolationType interp) const {
        // A point far outside every image (or not a number) reads as black.
        if (!(std::fabs(x) < 1e15) || !(std::fabs(y) < 1e15)) return black;
        // The range test above also makes these casts valid, since a magnitude below 1e15 fits a
        // long long. Nearest takes floor(x + 0.5), so halves go up: 2.5 reads texel 3 and -0.5
        // reads texel 0.
        if (interp == VexotInterpolationType::NEAREST_NEIGHBOR)
            return texel(static_cast<long long>(std::floor(x + 0.5)), static_cast<long long>(std::floor(y + 0.5)));
        // Bilinear splits the point into the texel at or before it and a fraction. At x = 2.25, y
        // = 5.5 the texels are columns 2 and 3 of rows 5 and 6, with ax = 0.25 and ay = 0.5.
        // Floor, unlike truncation, keeps the fractions in [0, 1) for negative coordinates too.
        const double fx = std::floor(x), fy = std::floor(y);
        const long long xa = static_cast<long long>(fx), ya = static_cast<long long>(fy);
        const double ax = x - fx, ay = y - fy;
        // Each of the four reads is bounds-checked on its own, so a point near the region's edge
        // blends with black. On an exact integer coordinate the far neighbour has weight 0, so a
        // point on the last column does not darken even though xa + 1 lies outside.
        const double t00 = texel(xa, ya), t10 = texel(xa + 1, ya);
        const double t01 = texel(xa, ya + 1), t11 = texel(xa + 1, ya + 1);
        // Adds the four weighted texels one after another; in the example above the weights are
        // 0.375, 0.125, 0.375 and 0.125, which sum to 1. The grouping and the fma calls decide
        // where rounding happens, so rearranging the terms can change the last bits of a result.
        double s = std::fma(1.0 - ay, (1.0 - ax) * t00, (1.0 - ay) * (ax * t10));
        s = std::fma(ay, (1.0 - ax) * t01, s);
        return std::fma(ay, ax * t11, s);
    }
};

// Builds the sampler for one channel of one image. The plane's start index is computed here once,
// leaving only the row and column strides for each texel, and the region's origin and size become
// the half-open bounds that texel() tests.
Sampler sampler_for(const unsigned char* in, const VexotDesc& sd, size_t n, size_t c, const Rect& r) {
    return Sampler{in, sd.dataType, sd, img_index(sd, n, c, 0, 0), r.x, r.y, r.x + r.w, r.y + r.h,
                   black_of(sd.dataType)};
}

// ---- call-time checks ----


// What every sampling operation takes: its element types and interpolations.
VexoStatus check_sampled(const VexotDesc& sd, VexotInterpolationType interp) {
    // The element type is tested first, so a call with both a wrong type and an unknown
    // interpolation reports the type.
    if (!image_type(sd.dataType)) return VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE;
    if (!known_interp(interp)) return VEXO_ERROR_NOT_IMPLEMENTED;
    return VEXO_SUCCESS;
}

// A region-sized sampling operation: the shared checks, a sampling element
// type and a known interpolation.
VexoStatus check_sampling(vexoHandle_t handle, VexoBackend backend, const void* src,
                          const VexotDesc* sd, const void* dst, const VexotDesc* dd,
                          VexotInterpolationType interp, const VexotROI* rois, VexotRoiType type,
                          Handle** out, Uses& uses) {
    // The shared check takes an array of sources, so the single source is wrapped in one of length
    // 1.
    const void* srcs[1] = {src};
    VexoStatus s = check_elementwise(handle, backend, srcs, 1, sd, dst, dd, rois, type, out, uses);
    // *sd is read only once the shared checks have succeeded; otherwise their status is returned
    // as it is.
    return s != VEXO_SUCCESS ? s : check_sampled(*sd, interp);
}

// ---- the region-sized map operations (rotate, affine warp) ----

// map(n, region) runs once per image when the work runs and returns
// f(ox, oy, &sx, &sy), the source point of output pixel (ox, oy).
template <class MakeMap>
VexoStatus submit_mapped(const char* call, const Handle& h, const Uses& uses, VexoPtr_t srcPtr,
                         const VexotDesc* srcDesc, VexoPtr_t dstPtr, const VexotDesc* dstDesc,
                         VexotInterpolationType interp, const VexotROI* rois, VexotRoiType type,
                         MakeMap makeMap) {
    // The descriptors are copied because the work captures by value and would otherwise keep only
    // the caller's pointers to them. The regions are still captured as a pointer, so their
    // contents are read when the work runs and must remain valid until then.
    const VexotDesc sd = *srcDesc, dd = *dstDesc;
    return submit(h, uses, [=] {
        const unsigned char* in = image_base(srcPtr, sd);
        unsigned char* out = image_base(dstPtr, dd);
        with_fast_fma([&] {
        for_each_region(call, rois, type, sd, dd, [&](size_t n, const Rect& r) {
            // Per-image setup belongs in makeMap and per-pixel arithmetic in the functor it
            // returns. For rotation, this means one sine and cosine per image, and it is also the
            // point at which the parameter arrays are read.
            auto map = makeMap(n, r);
            // Every channel of a pixel is sampled at the same point: the map
            // runs once per pixel.
            std::vector<Sampler> smp;
            // One sampler per channel, pushed in channel order so that smp[c] below matches the
            // output plane c.
            for (size_t c = 0; c < sd.c; ++c) smp.push_back(sampler_for(in, sd, n, c, r));
            for (long long j = 0; j < r.h; ++j)
                for (long long i = 0; i < r.w; ++i) {
                    // The map receives output coordinates counted from the region's corner and
                    // must return absolute source plane coordinates, because the samplers expect
                    // those. The output is always written from (0, 0) of the destination image,
                    // wherever the region lies in the source.
                    double sx = 0.0, sy = 0.0;
                    map(static_cast<double>(i), static_cast<double>(j), &sx, &sy);
                    for (size_t c = 0; c < sd.c; ++c)
                        store_clamped(out, sd.dataType,
                                      img_index(dd, n, c, static_cast<size_t>(j), static_cast<size_t>(i)),
                                      smp[c].at(sx, sy, interp));
                }
        });
        });
    });
}

// ---- the resize family ----

// Call-time checks of a resize: the shared ones, a sampling type, a known
// interpolation, and every destination size inside the destination image.
VexoStatus check_resize(vexoHandle_t handle, VexoBackend backend, const void* src, const VexotDesc* sd,
                        const void* dst, const VexotDesc* dd, const VexotImagePatch* sizes,
                        VexotInterpolationType interp, const VexotROI* rois, VexotRoiType type,
                        Handle** out, Uses& uses) {
    const void* srcs[1] = {src};
    VexoStatus s = check_image_operands(handle, backend, srcs, 1, sd, dst, dd, rois, type, out, uses);
    if (s == VEXO_SUCCESS) s = check_sampled(*sd, interp);
    if (s != VEXO_SUCCESS) return s;
    // Must come before the loop below, which reads the sizes, and after the shared checks, which
    // supply the handle in *out.
    s = check_array(**out, sizes, sd->n, uses);
    if (s != VEXO_SUCCESS) return s;
    // A size equal to the destination's width or height is accepted. Zero sizes pass as well; the
    // work writes nothing for such an image.
    for (size_t n = 0; n < sd->n; ++n)
        if (sizes[n].width > dd->w || sizes[n].height > dd->h) return VEXO_ERROR_INSUFFICIENT_DST_BUFFER_LENGTH;
    return VEXO_SUCCESS;
}

// What a resize does with each sampled value: store(out, index, v, n, c).
// mirror may be null. Sizes, mirror flags and the store's parameters are read
// when the work runs.
template <class Store>
VexoStatus submit_resize(const char* call, const Handle& h, const Uses& uses, VexoPtr_t srcPtr,
                         const VexotDesc* srcDesc, VexoPtr_t dstPtr, const VexotDesc* dstDesc,
                         const VexotImagePatch* sizes, VexotInterpolationType interp,
                         const Vexo32u* mirror, const VexotROI* rois, VexotRoiType type, Store store) {
    const VexotDesc sd = *srcDesc, dd = *dstDesc;
    return submit(h, uses, [=] {
        // Base pointers are resolved inside the work, from the captured pointers and the
        // descriptor copies.
        const unsigned char* in = image_base(srcPtr, sd);
        unsigned char* out = image_base(dstPtr, dd);
        with_fast_fma([&] {
        for (size_t n = 0; n < sd.n; ++n) {
            const Rect r = roi_rect(rois[n], type);
            const VexotImagePatch size = sizes[n];
            // Regions and sizes were examined at call time, but the work reads the arrays again
            // and their contents may have changed since. This loop does not go through
            // for_each_region, so it has to make the bounds test itself before any index is
            // formed.
            if (r.x < 0 || r.y < 0 || r.w < 0 || r.h < 0 || r.x + r.w > static_cast<long long>(sd.w) ||
                r.y + r.h > static_cast<long long>(sd.h) || size.width > dd.w || size.height > dd.h) {
                // Only this image is dropped; the loop carries on with the next one, and the
                // caller's status has already been decided by then.
                diagnose(call, "region or destination size outside the image when the work ran; image skipped");
                continue;
            }
            // An empty region or an empty output writes nothing. Leaving here also keeps the two
            // scale divisions below from dividing by zero and keeps xLast and yLast from falling
            // before the region's origin.
            if (size.width == 0 || size.height == 0 || r.w == 0 || r.h == 0) continue;
            const bool mirrored = mirror != nullptr && mirror[n] != 0;
            // Source pixels per output pixel: above 1 when shrinking, below 1 when enlarging.
            // Shrinking still reads at most four texels per output pixel, with no averaging over
            // the skipped ones.
            const double scaleX = static_cast<double>(r.w) / size.width;
            const double scaleY = static_cast<double>(r.h) / size.height;
            // The last texel centre inside the region, the upper limit for the clamps below.
            // Clamping repeats the edge pixel; without it the points beyond the outer centres
            // would blend with black and leave a dark border.
            const double xLast = static_cast<double>(r.x + r.w - 1), yLast = static_cast<double>(r.y + r.h - 1);
            // Each column's source x, the same for every row and channel.
            std::vector<double> sxAt(size.width);
            for (Vexo32u i = 0; i < size.width; ++i) {
                // Mirroring reverses the output column before it is mapped, so the region stays
                // the same and is read from right to left: with width 8, column 0 uses k = 7. As i
                // is below the width, the unsigned subtraction cannot wrap.
                const Vexo32u k = mirrored ? size.width - 1 - i : i;
                // Aligns pixel centres rather than corners. For a region at x = 10 of width 4
                // resized to 8 columns the scale is 0.5: k = 0 gives 9.75, clamped to 10; k = 1
                // gives 10.25; k = 7 gives 13.25, clamped to 13.
                double sx = std::fma(k + 0.5, scaleX, static_cast<double>(r.x)) - 0.5;
                sxAt[i] = sx < r.x ? static_cast<double>(r.x) : (sx > xLast ? xLast : sx);
            }
            for (size_t c = 0; c < sd.c; ++c) {
                const Sampler smp = sampler_for(in, sd, n, c, r);
                for (Vexo32u j = 0; j < size.height; ++j) {
                    // Rows use the same centre alignment and clamp as columns, but are never
                    // mirrored. The value depends only on j, so it is computed once per row.
                    double sy = std::fma(j + 0.5, scaleY, static_cast<double>(r.y)) - 0.5;
                    sy = sy < r.y ? static_cast<double>(r.y) : (sy > yLast ? yLast : sy);
                    for (Vexo32u i = 0; i < size.width; ++i) {
                        // Output goes to the top-left size.width by size.height block of the
                        // destination image. Pixels outside that block are not written and keep
                        // what they held.
                        store(out, img_index(dd, n, c, j, i), smp.at(sxAt[i], sy, interp), n, c);
                    }
                }
            }
        }
        });
    });
}

}  // namespace

// ---- copies ----

VexoStatus vexot_crop(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr, VexoPtr_t dstPtr,
                      VexotDescPtr dstDescPtr, VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                      vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    // A one-element source list, as the shared check expects an array.
    const void* srcs[1] = {srcPtr};
    VexoStatus s = check_elementwise(handle, backend, srcs, 1, srcDescPtr, dstPtr, dstDescPtr,
                                     roiTensorPtrSrc, roiType, &h, uses);
    if (s != VEXO_SUCCESS) return s;
    const VexotDesc sd = *srcDescPtr, dd = *dstDescPtr;
    return submit(*h, uses, [=] {
        const unsigned char* in = image_base(srcPtr, sd);
        unsigned char* out = image_base(dstPtr, dd);
        // Elements are moved as raw bytes of this width, so no conversion or rounding takes place.
        // That is why a crop needs no limit on element types beyond the shared checks.
        const size_t bytes = dtype_bytes(sd.dataType);
        // The outer lambda runs per image and returns the per-element one. Crop has no per-image
        // parameters, so the image index is ignored, and so is the first argument of the inner
        // lambda; only the source and destination element indices matter.
        for_each_region_element("vexot_crop", roiTensorPtrSrc, roiType, sd, dd, [&](size_t) {
            return [&](size_t, size_t si, size_t di) { copy_element(out, di, in, si, bytes); };
        });
    });
}

VexoStatus vexot_crop_and_patch(VexoPtr_t srcPtr1, VexoPtr_t srcPtr2, VexotDescPtr srcDescPtr,
                                VexoPtr_t dstPtr, VexotDescPtr dstDescPtr, VexotROIPtr dstRoiTensor,
                                VexotROIPtr cropRoiTensor, VexotROIPtr patchRoiTensor,
                                VexotRoiType roiType, vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    // Both sources are described by the single source descriptor, so they must share size, layout
    // and element type.
    const void* srcs[2] = {srcPtr1, srcPtr2};
    VexoStatus s = check_image_operands(handle, backend, srcs, 2, srcDescPtr, dstPtr, dstDescPtr, dstRoiTensor,
                                  roiType, &h, uses);
    if (s != VEXO_SUCCESS) return s;
    const size_t n = srcDescPtr->n;
    // The output block can be as large as the source image, so the destination must be at least
    // that large. Together with the region test in the work, this keeps every output index inside
    // the destination.
    if (dstDescPtr->h < srcDescPtr->h || dstDescPtr->w < srcDescPtr->w)
        return VEXO_ERROR_INSUFFICIENT_DST_BUFFER_LENGTH;
    // Both arrays have to pass before the loop below reads them.
    s = check_array(*h, cropRoiTensor, n, uses);
    if (s == VEXO_SUCCESS) s = check_array(*h, patchRoiTensor, n, uses);
    if (s != VEXO_SUCCESS) return s;
    for (size_t i = 0; i < n; ++i) {
        // Only negative values are refused here. A crop region reaching past the right or bottom
        // edge is accepted, as the copy loop skips such pixels. The patch region's width and
        // height are not tested because they are never used: the patch takes the crop's extent.
        const Rect c = roi_rect(cropRoiTensor[i], roiType), p = roi_rect(patchRoiTensor[i], roiType);
        if (c.x < 0 || c.y < 0 || c.w < 0 || c.h < 0 || p.x < 0 || p.y < 0)
            return VEXO_ERROR_OUT_OF_BOUND_SRC_ROI;
    }
    const VexotDesc sd = *srcDescPtr, dd = *dstDescPtr;
    return submit(*h, uses, [=] {
        // The first source supplies the patch, the second the background around it.
        const unsigned char* a = image_base(srcPtr1, sd);
        const unsigned char* b = image_base(srcPtr2, sd);
        unsigned char* out = image_base(dstPtr, dd);
        const size_t bytes = dtype_bytes(sd.dataType);
        const long long H = sd.h, W = sd.w;
        for (size_t img = 0; img < sd.n; ++img) {
            const Rect d = roi_rect(dstRoiTensor[img], roiType);
            const Rect c = roi_rect(cropRoiTensor[img], roiType);
            const Rect p = roi_rect(patchRoiTensor[img], roiType);
            // The three region arrays are read afresh when the work runs, so the call-time
            // conditions are tested again. The output region must lie fully inside the source
            // image, which the background reads depend on.
            if (d.x < 0 || d.y < 0 || d.w < 0 || d.h < 0 || d.x + d.w > W || d.y + d.h > H || c.x < 0 ||
                c.y < 0 || c.w < 0 || c.h < 0 || p.x < 0 || p.y < 0) {
                diagnose("vexot_crop_and_patch", "region outside the image when the work ran; image skipped");
                continue;
            }
            // The patch rectangle: the patch region's origin, the crop's extent,
            // both relative to the output block's corner.
            for (long long r = 0; r < d.h; ++r)
                for (long long col = 0; col < d.w; ++col) {
                    // With a crop at (5, 4) of size 3 by 2 and a patch origin at (2, 1), output
                    // column 2, row 1 reads column 5, row 4 of the first source, and column 4, row
                    // 2 reads column 7, row 5. Column 5 is past the patch and reads the second
                    // source at d.x + 5. A patch reaching beyond the block is cut off by the loop
                    // limits.
                    const bool inPatch = r >= p.y && r < p.y + c.h && col >= p.x && col < p.x + c.w;
                    const unsigned char* from = inPatch ? a : b;
                    const long long sy = inPatch ? c.y + (r - p.y) : d.y + r;
                    const long long sx = inPatch ? c.x + (col - p.x) : d.x + col;
                    // Background coordinates already lie inside the image because of the region
                    // test above, so in effect this catches a crop that runs past the source's
                    // edge. Those output pixels are left unwritten: they receive neither black nor
                    // the background.
                    if (r >= H || col >= W || sy >= H || sx >= W) continue;
                    for (size_t ch = 0; ch < sd.c; ++ch)
                        copy_element(out, img_index(dd, img, ch, static_cast<size_t>(r), static_cast<size_t>(col)),
                                     from, img_index(sd, img, ch, static_cast<size_t>(sy), static_cast<size_t>(sx)),
                                     bytes);
                }
        }
    });
}

VexoStatus vexot_flip(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr, VexoPtr_t dstPtr,
                      VexotDescPtr dstDescPtr, Vexo32u* horizontalTensor, Vexo32u* verticalTensor,
                      VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType, vexoHandle_t handle,
                      VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    const void* srcs[1] = {srcPtr};
    VexoStatus s = check_elementwise(handle, backend, srcs, 1, srcDescPtr, dstPtr, dstDescPtr,
                                     roiTensorPtrSrc, roiType, &h, uses);
    // One flag per image in each array. The chain stops at the first failure, so the handle and
    // the descriptor are used only after the shared checks have passed.
    if (s == VEXO_SUCCESS) s = check_array(*h, horizontalTensor, srcDescPtr->n, uses);
    if (s == VEXO_SUCCESS) s = check_array(*h, verticalTensor, srcDescPtr->n, uses);
    if (s != VEXO_SUCCESS) return s;
    const VexotDesc sd = *srcDescPtr, dd = *dstDescPtr;
    return submit(*h, uses, [=] {
        const unsigned char* in = image_base(srcPtr, sd);
        unsigned char* out = image_base(dstPtr, dd);
        const size_t bytes = dtype_bytes(sd.dataType);
        for_each_region("vexot_flip", roiTensorPtrSrc, roiType, sd, dd, [&](size_t n, const Rect& r) {
            // Any nonzero flag means flip. The flags are read when the work runs, so the arrays
            // must stay valid until then.
            const bool hf = horizontalTensor[n] != 0, vf = verticalTensor[n] != 0;
            for (size_t c = 0; c < sd.c; ++c)
                for (long long j = 0; j < r.h; ++j)
                    for (long long i = 0; i < r.w; ++i) {
                        // The flip happens within the region, not the whole image. With r.y = 4
                        // and r.h = 3, rows 0, 1, 2 of the output read source rows 6, 5, 4. With
                        // both flags set, the region comes out turned by 180 degrees.
                        const long long y = r.y + (vf ? r.h - 1 - j : j);
                        const long long x = r.x + (hf ? r.w - 1 - i : i);
                        copy_element(out, img_index(dd, n, c, static_cast<size_t>(j), static_cast<size_t>(i)), in,
                                     img_index(sd, n, c, static_cast<size_t>(y), static_cast<size_t>(x)), bytes);
                    }
        });
    });
}

VexoStatus vexot_crop_mirror_normalize(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr, VexoPtr_t dstPtr,
                                       VexotDescPtr dstDescPtr, Vexo32f* offsetTensor,
                                       Vexo32f* multiplierTensor, Vexo32u* mirrorTensor,
                                       VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                                       vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    const void* srcs[1] = {srcPtr};
    VexoStatus s = check_elementwise(handle, backend, srcs, 1, srcDescPtr, dstPtr, dstDescPtr,
                                     roiTensorPtrSrc, roiType, &h, uses);
    if (s != VEXO_SUCCESS) return s;
    // The values take part in arithmetic here, so the element type is restricted in a way that
    // vexot_crop, which only copies, does not need.
    if (!image_type(srcDescPtr->dataType)) return VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE;
    // Offsets and multipliers exist per channel of every image, hence n * c entries. The cast
    // comes first so that the product is formed in size_t.
    const size_t planes = static_cast<size_t>(srcDescPtr->n) * srcDescPtr->c;
    s = check_array(*h, offsetTensor, planes, uses);
    if (s == VEXO_SUCCESS) s = check_array(*h, multiplierTensor, planes, uses);
    if (s == VEXO_SUCCESS) s = check_array(*h, mirrorTensor, srcDescPtr->n, uses);
    if (s != VEXO_SUCCESS) return s;
    const VexotDesc sd = *srcDescPtr, dd = *dstDescPtr;
    return submit(*h, uses, [=] {
        const unsigned char* in = image_base(srcPtr, sd);
        unsigned char* out = image_base(dstPtr, dd);
        const VexotDataType t = sd.dataType;
        for_each_region("vexot_crop_mirror_normalize", roiTensorPtrSrc, roiType, sd, dd,
                        [&](size_t n, const Rect& r) {
            const bool mirrored = mirrorTensor[n] != 0;
            for (size_t c = 0; c < sd.c; ++c) {
                // Entries are ordered image by image, channel within image: with three channels,
                // image 1 channel 2 uses entry 5.
                const double off = offsetTensor[n * sd.c + c], mul = multiplierTensor[n * sd.c + c];
                for (long long j = 0; j < r.h; ++j)
                    for (long long i = 0; i < r.w; ++i) {
                        const long long x = r.x + (mirrored ? r.w - 1 - i : i);
                        const double v = load(in, t, img_index(sd, n, c, static_cast<size_t>(r.y + j),
                                                               static_cast<size_t>(x)));
                        // Offsets are given on the 0 to 255 scale for every element type. With mul
                        // = 2 and off = 10, a U8 value of 50 becomes 110. The same intensity
                        // stored as I8 is -78, which is shifted to 50, scaled to 110 and shifted
                        // back to -18. For the remaining types, 50/255 becomes 110/255, because
                        // only the offset needs dividing by 255.
                        double res;
                        if (t == VexotDataType::U8) res = std::fma(mul, v, off);
                        else if (t == VexotDataType::I8) res = std::fma(mul, v + 128.0, off) - 128.0;
                        else res = std::fma(mul, v, off / 255.0);
                        store_round_sat(out, t, img_index(dd, n, c, static_cast<size_t>(j), static_cast<size_t>(i)),
                                        res);
                    }
            }
        });
    });
}

// ---- resize family ----

VexoStatus vexot_resize(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr, VexoPtr_t dstPtr,
                        VexotDescPtr dstDescPtr, VexotImagePatchPtr dstImgSizes,
                        VexotInterpolationType interpolationType, VexotROIPtr roiTensorPtrSrc,
                        VexotRoiType roiType, vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s = check_resize(handle, backend, srcPtr, srcDescPtr, dstPtr, dstDescPtr, dstImgSizes,
                                interpolationType, roiTensorPtrSrc, roiType, &h, uses);
    if (s != VEXO_SUCCESS) return s;
    // The type is copied out so that the store function below does not hold the caller's
    // descriptor pointer when the work runs.
    const VexotDataType t = srcDescPtr->dataType;
    // The null mirror argument means that no image is mirrored. The store function ignores the
    // image and channel indices, which only the normalizing variant needs.
    return submit_resize("vexot_resize", *h, uses, srcPtr, srcDescPtr, dstPtr, dstDescPtr, dstImgSizes,
                         interpolationType, nullptr, roiTensorPtrSrc, roiType,
                         [t](unsigned char* out, size_t di, double v, size_t, size_t) { store_clamped(out, t, di, v); });
}

VexoStatus vexot_resize_crop_mirror(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr, VexoPtr_t dstPtr,
                                    VexotDescPtr dstDescPtr, VexotImagePatchPtr dstImgSizes,
                                    VexotInterpolationType interpolationType, Vexo32u* mirrorTensor,
                                    VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                                    vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s = check_resize(handle, backend, srcPtr, srcDescPtr, dstPtr, dstDescPtr, dstImgSizes,
                                interpolationType, roiTensorPtrSrc, roiType, &h, uses);
    // Mirror flags are unknown to check_resize, so they are checked separately, one per image.
    if (s == VEXO_SUCCESS) s = check_array(*h, mirrorTensor, srcDescPtr->n, uses);
    if (s != VEXO_SUCCESS) return s;
    const VexotDataType t = srcDescPtr->dataType;
    return submit_resize("vexot_resize_crop_mirror", *h, uses, srcPtr, srcDescPtr, dstPtr, dstDescPtr,
                         dstImgSizes, interpolationType, mirrorTensor, roiTensorPtrSrc, roiType,
                         [t](unsigned char* out, size_t di, double v, size_t, size_t) { store_clamped(out, t, di, v); });
}

VexoStatus vexot_resize_mirror_normalize(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr, VexoPtr_t dstPtr,
                                         VexotDescPtr dstDescPtr, VexotImagePatchPtr dstImgSizes,
                                         VexotInterpolationType interpolationType, Vexo32f* meanTensor,
                                         Vexo32f* stdDevTensor, Vexo32u* mirrorTensor,
                                         VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                                         vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s = check_resize(handle, backend, srcPtr, srcDescPtr, dstPtr, dstDescPtr, dstImgSizes,
                                interpolationType, roiTensorPtrSrc, roiType, &h, uses);
    const size_t planes = static_cast<size_t>(srcDescPtr->n) * srcDescPtr->c;
    // Mean and deviation hold one entry per image and channel, the mirror array one per image.
    if (s == VEXO_SUCCESS) s = check_array(*h, meanTensor, planes, uses);
    if (s == VEXO_SUCCESS) s = check_array(*h, stdDevTensor, planes, uses);
    if (s == VEXO_SUCCESS) s = check_array(*h, mirrorTensor, srcDescPtr->n, uses);
    if (s != VEXO_SUCCESS) return s;
    // The store function divides by these values, so a zero in any plane rejects the whole call
    // before work is submitted. Negative zero compares equal to 0.0f and is rejected as well. The
    // loop must follow the check of the array it reads.
    for (size_t k = 0; k < planes; ++k)
        if (stdDevTensor[k] == 0.0f) return VEXO_ERROR_ZERO_DIVISION;
    const VexotDataType t = srcDescPtr->dataType;
    // Kept for the store function, which receives only n and c and needs the channel count to find
    // a plane's entry.
    const size_t C = srcDescPtr->c;
    return submit_resize("vexot_resize_mirror_normalize", *h, uses, srcPtr, srcDescPtr, dstPtr, dstDescPtr,
                         dstImgSizes, interpolationType, mirrorTensor, roiTensorPtrSrc, roiType,
                         [=](unsigned char* out, size_t di, double v, size_t n, size_t c) {
                             // In this lambda sd is the standard deviation, not a descriptor as
                             // elsewhere. Both values are widened from float to double before the
                             // arithmetic.
                             const double mean = meanTensor[n * C + c], sd = stdDevTensor[n * C + c];
                             double res;
                             // The mean is on the 0 to 255 scale for every type. With mean 100 and
                             // deviation 2, a U8 value of 150 gives 25; the I8 equivalent 22 is
                             // shifted to 150, gives 25 and is stored around -103; a float of
                             // 150/255 gives 25/255.
                             if (t == VexotDataType::U8) res = (v - mean) / sd;
                             else if (t == VexotDataType::I8) res = ((v + 128.0) - mean) / sd - 128.0;
                             else res = (v - mean / 255.0) / sd;
                             store_round_sat(out, t, di, res);
                         });
}

// ---- rotation, affine warp, remap ----

VexoStatus vexot_rotate(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr, VexoPtr_t dstPtr,
                        VexotDescPtr dstDescPtr, Vexo32f* angleDegTensor,
                        VexotInterpolationType interpolationType, VexotROIPtr roiTensorPtrSrc,
                        VexotRoiType roiType, vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s = check_sampling(handle, backend, srcPtr, srcDescPtr, dstPtr, dstDescPtr, interpolationType,
                                  roiTensorPtrSrc, roiType, &h, uses);
    // One angle per image, in degrees.
    if (s == VEXO_SUCCESS) s = check_array(*h, angleDegTensor, srcDescPtr->n, uses);
    if (s != VEXO_SUCCESS) return s;
    return submit_mapped("vexot_rotate", *h, uses, srcPtr, srcDescPtr, dstPtr, dstDescPtr, interpolationType,
                         roiTensorPtrSrc, roiType, [=](size_t n, const Rect& r) {
                             const double theta = static_cast<double>(angleDegTensor[n]) * kPi / 180.0;
                             const double ct = std::cos(theta), st = std::sin(theta);
                             // The integer division puts the centre on a whole pixel: widths 4 and
                             // 5 both give 2. For even sizes this is half a pixel right of and
                             // below the geometric middle.
                             const double cx = static_cast<double>(r.w / 2), cy = static_cast<double>(r.h / 2);
                             // The same centre in source plane coordinates. The output offset is
                             // taken from (cx, cy) and added to (px, py), which carries the
                             // region's origin into the result.
                             const double px = static_cast<double>(r.x) + cx, py = static_cast<double>(r.y) + cy;
                             return [=](double ox, double oy, double* sx, double* sy) {
                                 // This maps output back to source. At 90 degrees, for a 4 by 4
                                 // region at (10, 20), output (3, 2) has dx = 1, dy = 0 and reads
                                 // about (12, 23), the pixel below the centre. Content from below
                                 // thus appears on the right: positive angles turn the picture
                                 // counter-clockwise, with y pointing down. Points that leave the
                                 // region read as black.
                                 const double dx = ox - cx, dy = oy - cy;
                                 *sx = std::fma(-dy, st, std::fma(dx, ct, px));
                                 *sy = std::fma(dy, ct, std::fma(dx, st, py));
                             };
                         });
}

VexoStatus vexot_warp_affine(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr, VexoPtr_t dstPtr,
                             VexotDescPtr dstDescPtr, Vexo32f* affineTensor,
                             VexotInterpolationType interpolationType, VexotROIPtr roiTensorPtrSrc,
                             VexotRoiType roiType, vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s = check_sampling(handle, backend, srcPtr, srcDescPtr, dstPtr, dstDescPtr, interpolationType,
                                  roiTensorPtrSrc, roiType, &h, uses);
    // Six coefficients per image, two rows of three.
    if (s == VEXO_SUCCESS) s = check_array(*h, affineTensor, static_cast<size_t>(srcDescPtr->n) * 6, uses);
    if (s != VEXO_SUCCESS) return s;
    return submit_mapped("vexot_warp_affine", *h, uses, srcPtr, srcDescPtr, dstPtr, dstDescPtr,
                         interpolationType, roiTensorPtrSrc, roiType, [=](size_t n, const Rect& r) {
                             // The coefficients are copied into a local array, which the returned
                             // lambda then captures by value. It must own them, since it outlives
                             // this scope.
                             double m[6];
                             for (int k = 0; k < 6; ++k) m[k] = affineTensor[6 * n + k];
                             const double cx = static_cast<double>(r.w / 2), cy = static_cast<double>(r.h / 2);
                             const double x0 = static_cast<double>(r.x), y0 = static_cast<double>(r.y);
                             return [=](double ox, double oy, double* sx, double* sy) {
                                 // The matrix acts on offsets from the region's centre and maps
                                 // output to source. The identity 1, 0, 0, 0, 1, 0 gives sx = ox +
                                 // x0, a plain crop. Because the direction is output to source,
                                 // m[2] = 5 reads five pixels further right, so the content moves
                                 // left by five.
                                 const double dx = ox - cx, dy = oy - cy;
                                 *sx = std::fma(m[1], dy, std::fma(m[0], dx, x0)) + m[2] + cx;
                                 *sy = std::fma(m[4], dy, std::fma(m[3], dx, y0)) + m[5] + cy;
                             };
                         });
}

VexoStatus vexot_remap(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr, VexoPtr_t dstPtr,
                       VexotDescPtr dstDescPtr, Vexo32f* rowRemapTable, Vexo32f* colRemapTable,
                       VexotDescPtr tableDescPtr, VexotInterpolationType interpolationType,
                       VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType, vexoHandle_t handle,
                       VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s = check_sampling(handle, backend, srcPtr, srcDescPtr, dstPtr, dstDescPtr, interpolationType,
                                  roiTensorPtrSrc, roiType, &h, uses);
    if (s != VEXO_SUCCESS) return s;
    if (tableDescPtr == nullptr) return VEXO_ERROR_INVALID_ARGUMENTS;
    // Copied because the work uses the table's strides later, by which time the caller's
    // descriptor may have changed.
    const VexotDesc td = *tableDescPtr;
    if (td.dataType != VexotDataType::F32) return VEXO_ERROR_INVALID_PARAMETER_DATATYPE;
    // The tables may describe more images than the source, but not fewer. The table descriptor's
    // channel count is not consulted: all channels of an image share the same entries.
    if (td.n < srcDescPtr->n) return VEXO_ERROR_INVALID_ARGUMENTS;
    // Each region needs one table entry per pixel, so it may not be wider or taller than the
    // tables. Its position does not matter, as entries are counted from the region's corner.
    for (size_t n = 0; n < srcDescPtr->n; ++n) {
        const Rect r = roi_rect(roiTensorPtrSrc[n], roiType);
        if (r.w > static_cast<long long>(td.w) || r.h > static_cast<long long>(td.h))
            return VEXO_ERROR_INVALID_ARGUMENTS;
    }
    // Entries the tables must hold: the last one of the last image, + 1.
    size_t entries = 0;
    // The test for empty dimensions keeps the subtractions from wrapping; the count then stays 0.
    // For n = 2, h = 4, w = 5 with strides 20, 5 and 1, the sum is 20 + 15 + 4 + 1 = 40 entries.
    // Padded strides are covered, since the result comes from the last position and not from n * h
    // * w.
    if (td.n != 0 && td.h != 0 && td.w != 0)
        entries = static_cast<size_t>(td.n - 1) * td.strides.nStride +
                  static_cast<size_t>(td.h - 1) * td.strides.hStride +
                  static_cast<size_t>(td.w - 1) * td.strides.wStride + 1;
    s = check_array(*h, rowRemapTable, entries, uses);
    if (s == VEXO_SUCCESS) s = check_array(*h, colRemapTable, entries, uses);
    if (s != VEXO_SUCCESS) return s;
    const VexotDesc sd = *srcDescPtr, dd = *dstDescPtr;
    const VexotInterpolationType interp = interpolationType;
    return submit(*h, uses, [=] {
        const unsigned char* in = image_base(srcPtr, sd);
        unsigned char* out = image_base(dstPtr, dd);
        with_fast_fma([&] {
            for_each_region("vexot_remap", roiTensorPtrSrc, roiType, sd, dd, [&](size_t n, const Rect& r) {
                // The regions are read again when the work runs, so the fit is tested again before
                // the tables are indexed.
                if (r.w > static_cast<long long>(td.w) || r.h > static_cast<long long>(td.h)) {
                    diagnose("vexot_remap", "region larger than the tables when the work ran; image skipped");
                    // Leaves only the callback for this image; the others are still processed.
                    return;
                }
                for (size_t c = 0; c < sd.c; ++c) {
                    const Sampler smp = sampler_for(in, sd, n, c, r);
                    for (long long j = 0; j < r.h; ++j)
                        for (long long i = 0; i < r.w; ++i) {
                            // The index follows the table's own strides, not those of the images.
                            // Since j and i count from the region's corner, entry (0, 0) always
                            // belongs to the first output pixel, wherever the region starts.
                            const size_t k = n * td.strides.nStride + static_cast<size_t>(j) * td.strides.hStride +
                                             static_cast<size_t>(i) * td.strides.wStride;
                            // The column table supplies x and the row table y, both as absolute
                            // source coordinates and not relative to the region. For a region
                            // covering columns 10 to 14, an entry of 3 therefore reads as black,
                            // and so does a NaN entry. Fractional entries are rounded or blended
                            // according to the interpolation.
                            store_clamped(out, sd.dataType,
                                          img_index(dd, n, c, static_cast<size_t>(j), static_cast<size_t>(i)),
                                          smp.at(colRemapTable[k], rowRemapTable[k], interp));
                        }
                }
            });
        });
    });
}
