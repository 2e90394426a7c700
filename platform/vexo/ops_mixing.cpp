// Erase and mixing effects: erase, random erase, RICAP patch mixing and the
// non-linear (Gaussian-weighted) blend.

#include "ops_mixing_noise_weather.hpp"

#include <cfloat>
#include <cmath>
#include <vector>

namespace {

using namespace vexo_impl;

// Both corners belong to the box: lt (2,3) with rb (4,3) covers three pixels of one row. A box
// whose lt lies beyond its rb on either axis contains no pixel, so it erases nothing.
bool in_box(const VexotRoiLtrb& b, long long x, long long y) {
    return b.lt.x <= x && x <= b.rb.x && b.lt.y <= y && y <= b.rb.y;
}

// Gives 0 when n is 0 or when no image has a box.
Vexo32u max_boxes(const Vexo32u* numBoxes, size_t n) {
    Vexo32u m = 0;
    for (size_t i = 0; i < n; ++i) m = numBoxes[i] > m ? numBoxes[i] : m;
    return m;
}

// Bounds the per-image stride, and with it the array lengths that vexot_erase derives from counts
// supplied by the caller.
constexpr Vexo32u kMaxEraseBoxes = 4096;

}  // namespace

VexoStatus vexot_erase(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                       VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                       VexotRoiLtrb* anchorBoxInfoTensor, VexoPtr_t colorsTensor,
                       Vexo32u* numBoxesTensor,
                       VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                       vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    const void* srcs[1] = {srcPtr};
    VexoStatus s = check_effect(handle, backend, srcs, 1, srcDescPtr, dstPtr, dstDescPtr,
                                roiTensorPtrSrc, roiType, &h, uses);
    // The count array must pass its check before max_boxes reads it, and the lengths of the other
    // two arrays follow from that result.
    if (s == VEXO_SUCCESS) s = check_array(*h, numBoxesTensor, srcDescPtr->n, uses);
    if (s != VEXO_SUCCESS) return s;
    // The box and colour arrays are as long as the largest box count asks.
    const Vexo32u maxBoxes = max_boxes(numBoxesTensor, srcDescPtr->n);
    if (maxBoxes > kMaxEraseBoxes) return VEXO_ERROR_INVALID_ARGUMENTS;
    // Each image owns maxBoxes slots, however many it uses. Counts of 2, 5 and 1 give a stride of
    // 5 and 15 slots, with the boxes of image 1 starting at slot 5.
    const size_t slots = static_cast<size_t>(srcDescPtr->n) * maxBoxes;
    const size_t elemBytes = dtype_bytes(srcDescPtr->dataType);
    s = check_array(*h, anchorBoxInfoTensor, slots, uses);
    // Colours hold one element per channel for each slot, in the image's own data type: 15 slots
    // of 3 one-byte channels need 45 bytes.
    if (s == VEXO_SUCCESS)
        s = check_host_array(*h, colorsTensor, slots * srcDescPtr->c * elemBytes, uses);
    if (s != VEXO_SUCCESS) return s;
    const VexotDesc sd = *srcDescPtr, dd = *dstDescPtr;
    return submit(*h, uses, [=] {
        const unsigned char* in = image_base(srcPtr, sd);
        unsigned char* out = image_base(dstPtr, dd);
        const unsigned char* colors = static_cast<const unsigned char*>(colorsTensor);
        // The counts are read again when the work runs. A count above the checked stride would run
        // into the next image's slots, or past the array for the last image, so the test comes
        // before any write. Smaller counts do no harm, as the stride stays at maxBoxes.
        if (max_boxes(numBoxesTensor, sd.n) > maxBoxes) {
            diagnose("vexot_erase", "box counts grew after the call was checked; nothing written");
            return;
        }
        for_each_region("vexot_erase", roiTensorPtrSrc, roiType, sd, dd, [&](size_t n, const Rect& r) {
            const VexotRoiLtrb* boxes = anchorBoxInfoTensor + n * maxBoxes;
            const Vexo32u count = numBoxesTensor[n];
            for (long long j = 0; j < r.h; ++j)
                for (long long i = 0; i < r.w; ++i) {
                    Vexo32u k = 0;
                    while (k < count && !in_box(boxes[k], r.x + i, r.y + j)) ++k;
                    for (size_t c = 0; c < sd.c; ++c) {
                        // The output is packed to the destination's corner: for a region at
                        // (10,20), source pixel (12,25) lands at (2,5).
                        const size_t di = img_index(dd, n, c, j, i);
                        // The colour index follows the slot layout: image 1, stride 5, box 2,
                        // channel 0 of 3 gives (5 + 2) * 3 = 21.
                        if (k < count)
                            copy_element(out, di, colors, (n * maxBoxes + k) * sd.c + c, elemBytes);
                        else
                            copy_element(out, di, in, img_index(sd, n, c, r.y + j, r.x + i), elemBytes);
                    }
                }
        });
    });
}

VexoStatus vexot_random_erase(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                              VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                              VexotRoiLtrb* anchorBoxInfoTensor, VexoPtr_t noiseBuffer,
                              VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                              vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    const void* srcs[1] = {srcPtr};
    VexoStatus s = check_effect(handle, backend, srcs, 1, srcDescPtr, dstPtr, dstDescPtr,
                                roiTensorPtrSrc, roiType, &h, uses);
    if (s == VEXO_SUCCESS) s = check_array(*h, anchorBoxInfoTensor, srcDescPtr->n, uses);
    // The data type is read only once the descriptor has passed its checks; the 0 is never used,
    // because a failure returns below.
    const size_t elemBytes = s == VEXO_SUCCESS ? dtype_bytes(srcDescPtr->dataType) : 0;
    // The noise is a 255 by 255 tile with the channels of each cell stored together, in the
    // image's data type. Three one-byte channels need 195075 bytes.
    if (s == VEXO_SUCCESS)
        s = check_host_array(*h, noiseBuffer, 255u * 255u * srcDescPtr->c * elemBytes, uses);
    if (s != VEXO_SUCCESS) return s;
    const VexotDesc sd = *srcDescPtr, dd = *dstDescPtr;
    return submit(*h, uses, [=] {
        const unsigned char* in = image_base(srcPtr, sd);
        unsigned char* out = image_base(dstPtr, dd);
        const unsigned char* noise = static_cast<const unsigned char*>(noiseBuffer);
        for_each_effect_element("vexot_random_erase", roiTensorPtrSrc, roiType, sd, dd, [&](size_t n, const Rect& r) {
            const VexotRoiLtrb box = anchorBoxInfoTensor[n];
            // n and box are copied because they end with the call that returns this lambda, while
            // r refers to the walker's rectangle, which lasts through the element loop.
            return [&, n, box](size_t c, long long j, long long i, size_t si, size_t di) {
                const long long X = r.x + i, Y = r.y + j;
                if (in_box(box, X, Y)) {
                    // The tile repeats every 255 pixels, and the image index shifts it by one row
                    // per image so that neighbours in a batch differ in alignment. For X = 300, Y
                    // = 10, n = 2 the cell is 12 * 255 + 45 = 3105.
                    const size_t cell = static_cast<size_t>(((Y + static_cast<long long>(n)) % 255) * 255 + X % 255);
                    copy_element(out, di, noise, cell * sd.c + c, elemBytes);
                } else {
                    copy_element(out, di, in, si, elemBytes);
                }
            };
        });
    });
}

VexoStatus vexot_ricap(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                       VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                       Vexo32u* permutationTensor, VexotROIPtr roiPtrInputCropRegion,
                       VexotRoiType roiType, vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s = check_handle(handle, backend, &h);
    if (s == VEXO_SUCCESS) s = check_image(*h, srcPtr, srcDescPtr, uses);
    if (s == VEXO_SUCCESS) s = check_image(*h, dstPtr, dstDescPtr, uses);
    if (s != VEXO_SUCCESS) return s;
    if (srcDescPtr->dataType != dstDescPtr->dataType || !image_type(srcDescPtr->dataType))
        return VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE;
    if (srcDescPtr->c != dstDescPtr->c) return VEXO_ERROR_INVALID_DST_CHANNELS;
    // The destination batch may be larger than the source batch; only its first srcDescPtr->n
    // images are written.
    if (dstDescPtr->n < srcDescPtr->n) return VEXO_ERROR_INVALID_DST_DIMS;
    // Each output image has four permutation entries, one per patch, while the four crop
    // rectangles are shared by the whole batch.
    s = check_array(*h, permutationTensor, static_cast<size_t>(srcDescPtr->n) * 4, uses);
    if (s == VEXO_SUCCESS) s = check_array(*h, roiPtrInputCropRegion, 4, uses);
    if (s != VEXO_SUCCESS) return s;
    // The four crop rectangles lie inside the source image (checked as four
    // regions of a batch of four).
    VexotDesc four = *srcDescPtr;
    four.n = 4;
    s = check_rois(roiPtrInputCropRegion, roiType, four);
    if (s != VEXO_SUCCESS) return s;
    // An entry selects a source image, so with a batch of 2 only 0 and 1 are accepted.
    for (size_t e = 0; e < static_cast<size_t>(srcDescPtr->n) * 4; ++e)
        if (permutationTensor[e] >= srcDescPtr->n) return VEXO_ERROR_INVALID_ARGUMENTS;
    const VexotDesc sd = *srcDescPtr, dd = *dstDescPtr;
    return submit(*h, uses, [=] {
        const unsigned char* in = image_base(srcPtr, sd);
        unsigned char* out = image_base(dstPtr, dd);
        const size_t elemBytes = dtype_bytes(sd.dataType);
        Rect crop[4];
        for (int k = 0; k < 4; ++k) {
            crop[k] = roi_rect(roiPtrInputCropRegion[k], roiType);
            // The rectangles are read again when the work runs, so their bounds are tested again.
            // All four are tested before the first write, and one bad rectangle leaves the whole
            // output untouched.
            if (crop[k].x < 0 || crop[k].y < 0 || crop[k].w < 0 || crop[k].h < 0 ||
                crop[k].x + crop[k].w > static_cast<long long>(sd.w) ||
                crop[k].y + crop[k].h > static_cast<long long>(sd.h)) {
                diagnose("vexot_ricap", "crop rectangle outside the image when the work ran; nothing written");
                return;
            }
        }
        // The first crop alone sets where the patches meet. If it is 60 wide and 40 high, the
        // patches start at (0,0), (60,0), (0,40) and (60,40). Where other crop sizes make patches
        // overlap, the later one wins; where they leave gaps, the zeros remain.
        const long long ox[4] = {0, crop[0].w, 0, crop[0].w};
        const long long oy[4] = {0, 0, crop[0].h, crop[0].h};
        const std::vector<unsigned char> zero(elemBytes, 0);
        for (size_t n = 0; n < sd.n; ++n) {
            // Every element of the output image is written: first zeros, then the patches.
            for (size_t c = 0; c < dd.c; ++c)
                for (size_t y = 0; y < dd.h; ++y)
                    for (size_t x = 0; x < dd.w; ++x)
                        copy_element(out, img_index(dd, n, c, y, x), zero.data(), 0, elemBytes);
            for (int k = 0; k < 4; ++k) {
                const Vexo32u p = permutationTensor[n * 4 + k];
                // A skipped patch keeps the zeros written above, and the remaining patches are
                // still drawn.
                if (p >= sd.n) {
                    diagnose("vexot_ricap", "permutation entry outside the batch when the work ran; patch skipped");
                    continue;
                }
                for (size_t c = 0; c < sd.c; ++c)
                    for (long long j = 0; j < crop[k].h; ++j)
                        for (long long i = 0; i < crop[k].w; ++i) {
                            const long long dy = oy[k] + j, dx = ox[k] + i;
                            // Patches are clipped to the destination, whose size may differ from
                            // the source: at offset 60 in a 100 wide output, columns from i = 40
                            // on are dropped. Offsets are never negative, so the upper bounds are
                            // enough.
                            if (dy >= static_cast<long long>(dd.h) || dx >= static_cast<long long>(dd.w)) continue;
                            copy_element(out, img_index(dd, n, c, dy, dx), in,
                                         img_index(sd, p, c, crop[k].y + j, crop[k].x + i), elemBytes);
                        }
            }
        }
    });
}

VexoStatus vexot_non_linear_blend(VexoPtr_t srcPtr1, VexoPtr_t srcPtr2, VexotDescPtr srcDescPtr,
                                  VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                                  Vexo32f* stdDevTensor,
                                  VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                                  vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    const void* srcs[2] = {srcPtr1, srcPtr2};
    VexoStatus s = check_effect(handle, backend, srcs, 2, srcDescPtr, dstPtr, dstDescPtr,
                                roiTensorPtrSrc, roiType, &h, uses);
    // The FLT_MIN lower bound rejects zero and negative deviations, which matters because the work
    // divides by the square; infinity fails the finite test.
    if (s == VEXO_SUCCESS) s = check_float_params(*h, stdDevTensor, srcDescPtr->n, FLT_MIN, HUGE_VALF, uses);
    if (s != VEXO_SUCCESS) return s;
    const VexotDesc sd = *srcDescPtr, dd = *dstDescPtr;
    return submit(*h, uses, [=] {
        const unsigned char* a = image_base(srcPtr1, sd);
        const unsigned char* b = image_base(srcPtr2, sd);
        unsigned char* out = image_base(dstPtr, dd);
        const VexotDataType t = sd.dataType;
        for_each_region("vexot_non_linear_blend", roiTensorPtrSrc, roiType, sd, dd, [&](size_t n, const Rect& r) {
            const double sigma = stdDevTensor[n];
            // The value is tested again when the work runs. The return leaves only this image's
            // callback, so the other images are still blended.
            if (!finite_in(stdDevTensor[n], FLT_MIN, HUGE_VALF)) {
                diagnose("vexot_non_linear_blend", "standard deviation not positive when the work ran; image skipped");
                return;
            }
            // In double, even the square of FLT_MIN stays above zero, so k is finite and the
            // centre pixel gets a weight of exactly 1.
            const double k = -1.0 / (2.0 * sigma * sigma);
            // The centre is relative to the region, not the image, and is a whole pixel: widths 4
            // and 5 both give 2.
            const long long cx = r.w / 2, cy = r.h / 2;
            for (long long j = 0; j < r.h; ++j)
                for (long long i = 0; i < r.w; ++i) {
                    const double d2 = static_cast<double>((i - cx) * (i - cx) + (j - cy) * (j - cy));
                    // The weight falls with distance from the centre and is shared by all channels
                    // of the pixel. With sigma = 10 and a pixel 10 columns away, k * d2 is -0.5
                    // and g is about 0.607.
                    const double g = std::exp(k * d2);
                    for (size_t c = 0; c < sd.c; ++c) {
                        const size_t si = img_index(sd, n, c, r.y + j, r.x + i);
                        const double v1 = load(a, t, si), v2 = load(b, t, si);
                        // A weight of 1 gives the first source and a weight near 0 the second: 200
                        // and 100 at g = 0.607 give 160.7. The 8-bit types are blended directly in
                        // stored units, since the result lies between the two inputs; float
                        // results are clamped to [0, 1] before the store.
                        const double v = v2 + (v1 - v2) * g;
                        store_round_sat(out, t, img_index(dd, n, c, j, i), is_float_type(t) ? clamp_unit(v) : v);
                    }
                }
        });
    });
}
