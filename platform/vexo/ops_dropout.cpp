// Dropout effects: channel, coarse, cutout and grid dropout and the grid mask.
//
// Each operation decides per region pixel (or per channel) between the source
// value and a replacement (the black level, or a box colour) and writes the
// region-sized result at the destination's top-left corner.

#include "elementwise.hpp"
#include "internal.hpp"
#include "unit_scale.hpp"

#include <cmath>
#include <cstring>

namespace {

using namespace vexo_impl;

// Call-time checks shared by the dropouts: the region operation's own, then
// the element types they handle.
VexoStatus check_dropout(vexoHandle_t handle, VexoBackend backend, const void* src,
                         const VexotDesc* sd, const void* dst, const VexotDesc* dd,
                         const VexotROI* rois, VexotRoiType type, Handle** out, Uses& uses) {
    // The shared check takes an array of sources, so the single source goes in as an array of one.
    const void* srcs[1] = {src};
    VexoStatus s = check_elementwise(handle, backend, srcs, 1, sd, dst, dd, rois, type, out, uses);
    if (s != VEXO_SUCCESS) return s;
    // This runs last, so sd is read only after the shared check has accepted the operands.
    if (!image_type(sd->dataType)) return VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE;
    return VEXO_SUCCESS;
}

// Both corners belong to the box: lt (2, 2) with rb (4, 4) covers 3 x 3 = 9 pixels, and equal
// corners cover one pixel. A box whose rb lies left of or above its lt covers nothing.
bool inside(const VexotRoiLtrb& b, long long x, long long y) {
    return b.lt.x <= x && x <= b.rb.x && b.lt.y <= y && y <= b.rb.y;
}

// What a destination element takes: element `index` of `data` (elements of
// the image's type), or the source element when `data` is null.
struct Replacement {
    // Not owned: the buffer must outlive the copy that walk_regions makes right after the choice
    // returns.
    const unsigned char* data;
    // Counted in elements, not bytes; walk_regions multiplies it by the element size. It is
    // ignored when data is null.
    size_t index;
};

// Walks every valid region when the work runs. pick(n, rect) is called once
// per image (so it reads the per-image arrays then) and returns
// choose(x, y, i, j, c) -> Replacement, with (x, y) the absolute source
// position and (i, j) the position inside the region.

template <class Pick>
void walk_regions(const char* call, const void* srcPtr, const VexotDesc& sd, void* dstPtr,
                  const VexotDesc& dd, const VexotROI* rois, VexotRoiType type, Pick pick) {
    // pick sets up what is constant for an image and the callable it returns is asked once per
    // channel and pixel, so per-image work belongs in pick and the inner call should stay cheap.
    const unsigned char* src = image_base(srcPtr, sd);
    unsigned char* dst = image_base(dstPtr, dd);
    const size_t bytes = dtype_bytes(sd.dataType);
    for_each_region(call, rois, type, sd, dd, [&](size_t n, const Rect& r) {
        // The choice is kept for this region only, but it is used after pick has returned, so it
        // must not refer to pick's own locals.
        auto choose = pick(n, r);
        for (size_t c = 0; c < sd.c; ++c)
            for (long long j = 0; j < r.h; ++j)
                for (long long i = 0; i < r.w; ++i) {
                    // The source index is absolute and the destination index is relative to the
                    // region: for a region at (10, 20), its first pixel is read from (10, 20) and
                    // written to (0, 0).
                    const size_t si = img_index(sd, n, c, static_cast<size_t>(r.y + j), static_cast<size_t>(r.x + i));
                    const Replacement rep = choose(r.x + i, r.y + j, i, j, c);
                    const unsigned char* from = rep.data ? rep.data + rep.index * bytes : src + si * bytes;
                    // Copying raw bytes keeps the bit pattern of each element, with no conversion,
                    // rounding or clamping, and lets one loop serve every accepted type.
                    std::memcpy(dst + img_index(dd, n, c, static_cast<size_t>(j), static_cast<size_t>(i)) * bytes,
                                from, bytes);
                }
    });
}

// The black level as one element of type t.
struct Black {
    // Four bytes hold one element of the widest type stored here; a wider element type would need
    // a larger array.
    unsigned char bytes[4];
    explicit Black(VexotDataType t) { store_raw(bytes, t, 0, black_of(t)); }
};

// The choice of the box dropouts: black where one of the count boxes covers
// the pixel, the source elsewhere.
auto black_where_covered(const Black& black, const VexotRoiLtrb* boxes, Vexo32u count) {
    // black is held by reference, so the caller's Black has to live for the whole walk; the
    // operations build it before calling walk_regions. Boxes are compared with the absolute source
    // position, and the channel is ignored, so a covered pixel turns black in all its channels.
    return [&black, boxes, count](long long x, long long y, long long, long long, size_t) {
        for (Vexo32u k = 0; k < count; ++k)
            if (inside(boxes[k], x, y)) return Replacement{black.bytes, 0};
        // Also the result when count is 0, which makes the operation a plain copy of the region.
        return Replacement{nullptr, 0};
    };
}

}  // namespace

// Keeps or blackens whole channels. dropoutTensor holds one byte per image and channel, image
// after image; a non-zero byte keeps the channel and zero replaces it with black.
VexoStatus vexot_channel_dropout(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr, VexoPtr_t dstPtr,
                                 VexotDescPtr dstDescPtr, Vexo8u* dropoutTensor,
                                 VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                                 vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s = check_dropout(handle, backend, srcPtr, srcDescPtr, dstPtr, dstDescPtr,
                                 roiTensorPtrSrc, roiType, &h, uses);
    // The array size is worked out from the descriptor, so it may be computed only once the checks
    // above have passed.
    if (s == VEXO_SUCCESS)
        s = check_host_array(*h, dropoutTensor, static_cast<size_t>(srcDescPtr->n) * srcDescPtr->c, uses);
    if (s != VEXO_SUCCESS) return s;
    // The descriptors are copied into the work, while the arrays are captured as pointers and read
    // when it runs, so their contents must stay available until then.
    const VexotDesc sd = *srcDescPtr, dd = *dstDescPtr;
    return submit(*h, uses, [=] {
        const Black black(sd.dataType);
        walk_regions("vexot_channel_dropout", srcPtr, sd, dstPtr, dd, roiTensorPtrSrc, roiType,
                     [&](size_t n, const Rect&) {
                         // With 3 channels, the flags of image 2 are entries 6, 7 and 8.
                         const Vexo8u* flags = dropoutTensor + n * sd.c;
                         return [&black, flags](long long, long long, long long, long long, size_t c) {
                             return flags[c] != 0 ? Replacement{nullptr, 0} : Replacement{black.bytes, 0};
                         };
                     });
    });
}

// Blackens up to maxBoxesPerImage boxes per image. Each image owns a fixed number of slots in
// boxesTensor, of which the first numBoxesTensor[image] are used.
VexoStatus vexot_coarse_dropout(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr, VexoPtr_t dstPtr,
                                VexotDescPtr dstDescPtr, VexotRoiLtrb* boxesTensor,
                                Vexo32u* numBoxesTensor, Vexo32u maxBoxesPerImage,
                                VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                                vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s = check_dropout(handle, backend, srcPtr, srcDescPtr, dstPtr, dstDescPtr,
                                 roiTensorPtrSrc, roiType, &h, uses);
    // n stays 0 after a failed check, so the descriptor is not read in that case.
    const size_t n = s == VEXO_SUCCESS ? srcDescPtr->n : 0;
    if (s == VEXO_SUCCESS) s = check_host_array(*h, numBoxesTensor, n * sizeof(Vexo32u), uses);
    if (s == VEXO_SUCCESS)
        s = check_host_array(*h, boxesTensor, n * maxBoxesPerImage * sizeof(VexotRoiLtrb), uses);
    if (s != VEXO_SUCCESS) return s;
    // The counts are read only after their array has been checked. One excessive count refuses the
    // whole call before anything is queued.
    for (size_t i = 0; i < n; ++i)
        if (numBoxesTensor[i] > maxBoxesPerImage) return VEXO_ERROR_INVALID_ARGUMENTS;
    const VexotDesc sd = *srcDescPtr, dd = *dstDescPtr;
    return submit(*h, uses, [=] {
        const Black black(sd.dataType);
        walk_regions("vexot_coarse_dropout", srcPtr, sd, dstPtr, dd, roiTensorPtrSrc, roiType,
                     [&](size_t img, const Rect&) {
                         Vexo32u count = numBoxesTensor[img];
                         // The counts are read anew here and may have changed since the call, so
                         // the limit is tested again before it bounds reads of the slots. With the
                         // count at 0 the image is copied unchanged.
                         if (count > maxBoxesPerImage) {
                             diagnose("vexot_coarse_dropout", "box count above the slots when the work ran; boxes ignored");
                             count = 0;
                         }
                         // The stride is the slot number, not the count: with 4 slots per image,
                         // image 2 starts at box 8 however many boxes images 0 and 1 use.
                         return black_where_covered(black, boxesTensor + img * maxBoxesPerImage, count);
                     });
    });
}

// Fills boxes with a colour per box. Boxes and colours are packed without gaps, so an image's
// position depends on the counts of all images before it, and the counts must be checked and
// summed before the other two arrays can be sized.
VexoStatus vexot_cutout_dropout(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr, VexoPtr_t dstPtr,
                                VexotDescPtr dstDescPtr, VexotRoiLtrb* boxesTensor,
                                void* colorsTensor, Vexo32u* numBoxesTensor,
                                VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                                vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s = check_dropout(handle, backend, srcPtr, srcDescPtr, dstPtr, dstDescPtr,
                                 roiTensorPtrSrc, roiType, &h, uses);
    const size_t n = s == VEXO_SUCCESS ? srcDescPtr->n : 0;
    if (s == VEXO_SUCCESS) s = check_host_array(*h, numBoxesTensor, n * sizeof(Vexo32u), uses);
    if (s != VEXO_SUCCESS) return s;
    // The boxes of all images lie back to back: the counts give their number.
    size_t total = 0;
    for (size_t i = 0; i < n; ++i) total += numBoxesTensor[i];
    const size_t channels = srcDescPtr->c;
    s = check_host_array(*h, boxesTensor, total * sizeof(VexotRoiLtrb), uses);
    // Each box has one element per channel, in the image's own type: 5 boxes, 3 channels and
    // 4-byte elements need 60 bytes.
    if (s == VEXO_SUCCESS)
        s = check_host_array(*h, colorsTensor, total * channels * dtype_bytes(srcDescPtr->dataType), uses);
    if (s != VEXO_SUCCESS) return s;
    const VexotDesc sd = *srcDescPtr, dd = *dstDescPtr;
    return submit(*h, uses, [=] {
        const unsigned char* colours = static_cast<const unsigned char*>(colorsTensor);
        walk_regions("vexot_cutout_dropout", srcPtr, sd, dstPtr, dd, roiTensorPtrSrc, roiType,
                     [&](size_t img, const Rect&) {
                         size_t start = 0;
                         // Counts of 2, 0 and 3 give image 2 the start 2, so it uses boxes 2 to 4.
                         for (size_t i = 0; i < img; ++i) start += numBoxesTensor[i];
                         size_t count = numBoxesTensor[img];
                         // total is the value summed at call time, the length the arrays were
                         // checked for, while start and count come from the current counts.
                         if (start + count > total) {
                             diagnose("vexot_cutout_dropout", "box counts above the checked total when the work ran; boxes ignored");
                             count = 0;
                         }
                         const VexotRoiLtrb* boxes = boxesTensor + start;
                         // Captured by value because start, count and boxes are locals of pick and
                         // are gone when the choice is called.
                         return [=](long long x, long long y, long long, long long, size_t c) {
                             for (size_t k = 0; k < count; ++k)
                                 if (inside(boxes[k], x, y)) return Replacement{colours, (start + k) * channels + c};
                             return Replacement{nullptr, 0};
                         };
                     });
    });
}

// Blackens the same number of boxes in every image. That number is an argument captured by value,
// so unlike the per-image counts of the coarse dropout it needs no second test when the work runs.
VexoStatus vexot_grid_dropout(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr, VexoPtr_t dstPtr,
                              VexotDescPtr dstDescPtr, VexotRoiLtrb* boxesTensor,
                              Vexo32u boxesInEachImage, Vexo32u maxHoleWidth, Vexo32u maxHoleHeight,
                              VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                              vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s = check_dropout(handle, backend, srcPtr, srcDescPtr, dstPtr, dstDescPtr,
                                 roiTensorPtrSrc, roiType, &h, uses);
    if (s != VEXO_SUCCESS) return s;
    if (maxHoleWidth == 0 || maxHoleHeight == 0) return VEXO_ERROR_INVALID_ARGUMENTS;
    s = check_host_array(*h, boxesTensor,
                         static_cast<size_t>(srcDescPtr->n) * boxesInEachImage * sizeof(VexotRoiLtrb), uses);
    if (s != VEXO_SUCCESS) return s;
    const VexotDesc sd = *srcDescPtr, dd = *dstDescPtr;
    return submit(*h, uses, [=] {
        const Black black(sd.dataType);
        walk_regions("vexot_grid_dropout", srcPtr, sd, dstPtr, dd, roiTensorPtrSrc, roiType,
                     [&](size_t img, const Rect&) {
                         return black_where_covered(black, boxesTensor + img * boxesInEachImage,
                                                    boxesInEachImage);
                     });
    });
}

// Blackens a regular grid of squares computed from the position alone, with no per-image array:
// all images share one tile size, ratio, angle and shift, which are turned into constants before
// the work is queued.
VexoStatus vexot_gridmask(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr, VexoPtr_t dstPtr,
                          VexotDescPtr dstDescPtr, Vexo32u tileWidth, Vexo32f gridRatio,
                          Vexo32f gridAngle, VexotUintVector2D translateVector,
                          VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType, vexoHandle_t handle,
                          VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s = check_dropout(handle, backend, srcPtr, srcDescPtr, dstPtr, dstDescPtr,
                                 roiTensorPtrSrc, roiType, &h, uses);
    if (s != VEXO_SUCCESS) return s;
    const VexotDesc sd = *srcDescPtr, dd = *dstDescPtr;
    const double side = tileWidth;
    const double square = side * static_cast<double>(gridRatio);
    // The angle is in radians, as std::cos and std::sin take it.
    const double cs = std::cos(static_cast<double>(gridAngle));
    const double sn = std::sin(static_cast<double>(gridAngle));
    const double tx = translateVector.x, ty = translateVector.y;
    // A pixel (x, y) of the region, its top-left pixel (0, 0), lies in a black
    // square when both of its rotated, shifted and wrapped coordinates fall
    // below the square's side.
    auto wrap = [side](double v) {
        // fmod keeps the sign of its first operand, so negative results are moved up by one tile:
        // with a side of 10, -3 becomes 7 and the pattern continues unbroken across zero.
        v = std::fmod(v, side);
        return v < 0.0 ? v + side : v;
    };
    auto masked = [=](long long x, long long y) {
        // A zero tile width must leave before wrap, where fmod by 0 gives NaN. A zero or negative
        // ratio masks nothing.
        if (tileWidth == 0 || square <= 0.0) return false;
        const double px = static_cast<double>(x), py = static_cast<double>(y);
        // The shift is taken off after the rotation, so it moves the grid along its own rotated
        // axes. With tile 10, ratio 0.5, angle 0 and no shift, pixel (12, 23) wraps to (2, 3),
        // both below 5, and is black; (17, 23) wraps to (7, 3) and is kept.
        const double gx = wrap(std::fma(px, cs, -(py * sn)) - tx);
        const double gy = wrap(std::fma(px, sn, py * cs) - ty);
        return gx < square && gy < square;
    };
    return submit(*h, uses, [=] {
        const Black black(sd.dataType);
        walk_regions("vexot_gridmask", srcPtr, sd, dstPtr, dd, roiTensorPtrSrc, roiType,
                     [&](size_t, const Rect&) {
                         return [&](long long, long long, long long i, long long j, size_t) {
                             // Uses the position inside the region, not the absolute one the box
                             // dropouts test, so the grid moves with the region's corner.
                             return masked(i, j) ? Replacement{black.bytes, 0} : Replacement{nullptr, 0};
                         };
                     });
    });
}
