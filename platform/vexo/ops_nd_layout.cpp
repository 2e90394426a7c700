// N-d layout and statistics operations: concat, slice, transpose, normalize.
//
// Every operation works on each sample's region box (begins and lengths from
// the region tensor), read where it lies in the source and written at the
// origin of the destination sample. Elements are reached through the
// descriptors' own strides, so slack is neither read nor written.

#include "generic.hpp"
#include "internal.hpp"
#include "units.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace vexo_impl;

// Rearranges or rescales the region box of every sample in an n-d tensor. Each entry point
// validates descriptors, parameter arrays and regions, copies the descriptors, and submits a
// closure. The closure reads the region and parameter arrays again through their pointers, so it
// repeats the checks and skips what no longer passes; those arrays must stay readable until the
// work is done. The element loops share one scheme: for_each_box_coord walks output coordinates
// from zero, each operation maps a coordinate back to a source coordinate, and sample_index turns
// both into element positions. Dimension 0 counts samples, so sample axis a is dimension a + 1
// throughout.
constexpr size_t kMaxAxes = 5;

// One sample's region: begin and length per sample axis.
struct NdBox {
    // Number of sample axes in use, one less than the tensor's numDims. Entries of begin and len
    // from this index on are not set.
    size_t nDim;
    // In coordinates of the source sample; output coordinates start at 0, so readers add this.
    std::uint32_t begin[kMaxAxes];
    std::uint32_t len[kMaxAxes];
};

// Element index of sample n at sample coordinate c (nDim entries).
size_t sample_index(const VexotGenericDesc& d, size_t n, const std::uint32_t* c) {
    // The result counts elements, not bytes. With strides {24, 12, 4, 1}, sample 1 at (1, 2, 3) is
    // 24 + 12 + 8 + 3 = 47.
    size_t off = n * static_cast<size_t>(d.strides[0]);
    for (size_t a = 0; a + 1 < d.numDims; ++a) off += static_cast<size_t>(c[a]) * d.strides[a + 1];
    return off;
}

// Region of sample n from a region tensor; false when it leaves the sample of d.
bool read_box(const Vexo32u* roi, size_t n, const VexotGenericDesc& d, NdBox* out) {
    const size_t nDim = d.numDims - 1;
    out->nDim = nDim;
    // Each sample holds nDim begins followed by nDim lengths. With three axes, sample 2 starts at
    // entry 12 and its lengths at entry 15.
    const Vexo32u* r = roi + n * 2 * nDim;
    for (size_t a = 0; a < nDim; ++a) {
        out->begin[a] = r[a];
        out->len[a] = r[nDim + a];
        // Added in 64 bits: in 32 bits a begin of 4294967295 with length 2 would wrap to 1 and
        // pass. A box may end exactly at the dimension, such as begin 2 and length 3 in 5. After a
        // false return, out is only partly filled.
        if (static_cast<std::uint64_t>(r[a]) + r[nDim + a] > d.dims[a + 1]) return false;
    }
    return true;
}

// Every coordinate inside ext (nDim entries), last axis fastest.
template <class F>
void for_each_box_coord(size_t nDim, const std::uint32_t* ext, F fn) {
    // The loop below calls fn before it tests any limit, so an empty box has to leave here or it
    // would still be visited once.
    for (size_t a = 0; a < nDim; ++a)
        if (ext[a] == 0) return;
    std::uint32_t c[kMaxAxes] = {0, 0, 0, 0, 0};
    for (;;) {
        fn(static_cast<const std::uint32_t*>(c));
        size_t a = nDim;
        // Counts like an odometer: extents {2, 3} give 00, 01, 02, 10, 11, 12. An axis that
        // reaches its extent returns to 0 and carries into the one before it.
        for (; a-- > 0;) {
            if (++c[a] < ext[a]) break;
            c[a] = 0;
        }
        // When the carry runs past axis 0, the loop's last decrement wraps a to this value, which
        // marks the end. After a break, a is a real axis and the walk goes on.
        if (a == static_cast<size_t>(-1)) return;
    }
}

// Compares dimensions but not strides, so two tensors with different slack still match.
bool same_extents(const VexotGenericDesc& a, const VexotGenericDesc& b) {
    if (a.numDims != b.numDims) return false;
    for (size_t i = 0; i < a.numDims; ++i)
        if (a.dims[i] != b.dims[i]) return false;
    return true;
}

// A begin and a length per sample axis per sample: 4 samples of a 4-dimensional tensor need 4 * 2
// * 3 = 24 values. Widening dims[0] first keeps the product out of 32-bit arithmetic.
size_t region_bytes(const VexotGenericDesc& d) {
    return static_cast<size_t>(d.dims[0]) * 2 * (d.numDims - 1) * sizeof(Vexo32u);
}

// Checks every sample's region of a tensor at call time.
VexoStatus check_regions(const Vexo32u* roi, const VexotGenericDesc& d) {
    // Scratch only; the boxes are read again when the work runs, and just the verdict counts here.
    NdBox b;
    for (size_t n = 0; n < d.dims[0]; ++n)
        if (!read_box(roi, n, d, &b)) return VEXO_ERROR_OUT_OF_BOUND_SRC_ROI;
    return VEXO_SUCCESS;
}

// ---- concat ----

// The two regions of sample n agree off the axis and their join fits the output.
bool concat_boxes(const NdBox& b1, const NdBox& b2, size_t ax, const VexotGenericDesc& dd, NdBox* out) {
    *out = b1;
    for (size_t a = 0; a < b1.nDim; ++a) {
        if (a != ax && b1.len[a] != b2.len[a]) return false;
        out->begin[a] = 0;
        // Lengths 3 and 2 join to 5. The sum cannot wrap: read_box limits each length to its
        // dimension, and vexot_concat has required the destination dimension to equal the sum of
        // those two.
        if (a == ax) out->len[a] = b1.len[a] + b2.len[a];
        if (out->len[a] > dd.dims[a + 1]) return false;
    }
    return true;
}

// Used both at call time and in the submitted work, so the two apply the same rule. The order
// matters, because concat_boxes may only run once both boxes have been read.
bool concat_regions(const Vexo32u* r1, const Vexo32u* r2, size_t n, const VexotGenericDesc& s1,
                    const VexotGenericDesc& s2, const VexotGenericDesc& dd, size_t ax, NdBox* b1, NdBox* b2,
                    NdBox* out) {
    return read_box(r1, n, s1, b1) && read_box(r2, n, s2, b2) && concat_boxes(*b1, *b2, ax, dd, out);
}

// ---- slice ----

// Shapes within the destination; without padding, the box inside the region.
bool slice_sample_ok(const Vexo32s* anchor, const Vexo32s* shape, const NdBox& region, const VexotGenericDesc& dd,
                     bool padding) {
    for (size_t a = 0; a < region.nDim; ++a) {
        // Tested with padding as well, since it keeps the writes inside the destination. The sign
        // is checked before the cast, which would turn -1 into a huge value.
        if (shape[a] < 0 || static_cast<std::uint32_t>(shape[a]) > dd.dims[a + 1]) return false;
        // Padding lets the box lie anywhere, as outside elements are filled. An axis of shape 0
        // reads nothing, so its anchor is not tested.
        if (padding || shape[a] == 0) continue;
        // Signed 64-bit limits let a negative anchor compare correctly with an unsigned begin. For
        // begin 2 and length 4 the range is 2 to 6: anchor 3 with shape 3 fits, with shape 4 it
        // does not.
        const std::int64_t lo = region.begin[a], hi = lo + region.len[a];
        if (anchor[a] < lo || static_cast<std::int64_t>(anchor[a]) + shape[a] > hi) return false;
    }
    return true;
}

// ---- transpose ----

bool is_permutation(const Vexo32u* perm, size_t nDim) {
    bool seen[kMaxAxes] = {false, false, false, false, false};
    for (size_t k = 0; k < nDim; ++k) {
        // The range test comes first because it guards the index into seen. nDim values in range
        // without a repeat must use every axis: {2, 0, 1} passes, {0, 0, 1} fails at k = 1.
        if (perm[k] >= nDim || seen[perm[k]]) return false;
        seen[perm[k]] = true;
    }
    return true;
}

// ---- normalize ----

bool normalize_type(VexotDataType t) {
    return t == VexotDataType::U8 || t == VexotDataType::I8 || t == VexotDataType::F16 || t == VexotDataType::F32;
}

// Parameter slots of one sample: strides over the kept axes (0 on a reduced axis).
size_t normalize_slots(const VexotGenericDesc& d, Vexo32u mask, size_t* strides) {
    const size_t nDim = d.numDims - 1;
    size_t size = 1;
    // Goes from the last axis to the first, so the slots are row-major over the kept axes. For
    // sample dimensions {2, 4, 3}, mask 3 reduces axes 0 and 1, giving strides {0, 0, 1} and 3
    // slots; mask 2 gives {3, 0, 1} and 6 slots. Reducing every axis leaves one slot.
    for (size_t a = nDim; a-- > 0;) {
        // Shifting a 32-bit value by 32 or more is undefined, hence the bound on a.
        const bool reduced = a < 32 && ((mask >> a) & 1u);
        strides[a] = reduced ? 0 : size;
        if (!reduced) size *= d.dims[a + 1];
    }
    return size;
}

}  // namespace

VexoStatus vexot_concat(VexoPtr_t srcPtr1, VexoPtr_t srcPtr2, VexotGenericDescPtr srcPtr1GenericDescPtr,
                        VexotGenericDescPtr srcPtr2GenericDescPtr, VexoPtr_t dstPtr,
                        VexotGenericDescPtr dstGenericDescPtr, Vexo32u axis, Vexo32u* roiTensorSrc1,
                        Vexo32u* roiTensorSrc2, vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s = check_handle(handle, backend, &h);
    // Each check runs only if the one before it succeeded, so the first failure is the one
    // returned, and the descriptors are dereferenced only after all have passed.
    if (s == VEXO_SUCCESS) s = check_generic(*h, srcPtr1, srcPtr1GenericDescPtr, uses);
    if (s == VEXO_SUCCESS) s = check_generic(*h, srcPtr2, srcPtr2GenericDescPtr, uses);
    if (s == VEXO_SUCCESS) s = check_generic(*h, dstPtr, dstGenericDescPtr, uses);
    if (s != VEXO_SUCCESS) return s;
    const VexotGenericDesc s1 = *srcPtr1GenericDescPtr, s2 = *srcPtr2GenericDescPtr, dd = *dstGenericDescPtr;
    if (s1.dataType != s2.dataType || s1.dataType != dd.dataType) return VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE;
    // At least one sample axis is needed beside the sample dimension.
    if (s1.numDims < 2 || s2.numDims != s1.numDims) return VEXO_ERROR_INVALID_SRC_DIMS;
    // axis counts sample axes, without the sample dimension. The 64-bit sum keeps axis 4294967295
    // from wrapping to 0 and passing.
    if (static_cast<std::uint64_t>(axis) + 1 >= s1.numDims) return VEXO_ERROR_INVALID_AXIS;
    const size_t ax = axis;
    // Starts at 0, so the sample counts must agree too; only the joined axis may differ.
    for (size_t i = 0; i < s1.numDims; ++i)
        if (i != ax + 1 && s1.dims[i] != s2.dims[i]) return VEXO_ERROR_INVALID_SRC_DIMS;
    if (dd.numDims != s1.numDims) return VEXO_ERROR_INVALID_DST_DIMS;
    for (size_t i = 0; i < s1.numDims; ++i) {
        // The destination must have room for both full source dimensions, even if the regions are
        // smaller. The 64-bit sum cannot wrap into a false match.
        const std::uint64_t want = i == ax + 1 ? static_cast<std::uint64_t>(s1.dims[i]) + s2.dims[i] : s1.dims[i];
        if (dd.dims[i] != want) return VEXO_ERROR_INVALID_DST_DIMS;
    }
    s = check_host_array(*h, roiTensorSrc1, region_bytes(s1), uses);
    if (s == VEXO_SUCCESS) s = check_host_array(*h, roiTensorSrc2, region_bytes(s2), uses);
    if (s != VEXO_SUCCESS) return s;
    for (size_t n = 0; n < s1.dims[0]; ++n) {
        NdBox b1, b2, out;
        if (!concat_regions(roiTensorSrc1, roiTensorSrc2, n, s1, s2, dd, ax, &b1, &b2, &out))
            return VEXO_ERROR_OUT_OF_BOUND_SRC_ROI;
    }
    const Vexo32u* r1 = roiTensorSrc1;
    const Vexo32u* r2 = roiTensorSrc2;
    return submit(*h, uses, [=] {
        const unsigned char* a = generic_base(srcPtr1, s1);
        const unsigned char* b = generic_base(srcPtr2, s2);
        unsigned char* o = generic_base(dstPtr, dd);
        const size_t bytes = dtype_bytes(dd.dataType);
        for (size_t n = 0; n < s1.dims[0]; ++n) {
            NdBox b1, b2, out;
            // The region arrays may have changed since the call. A sample that now fails is left
            // unwritten while the others go on.
            if (!concat_regions(r1, r2, n, s1, s2, dd, ax, &b1, &b2, &out)) {
                diagnose("vexot_concat", "region outside its sample when the work ran; sample skipped");
                continue;
            }
            std::uint32_t sc[kMaxAxes];
            for_each_box_coord(out.nDim, out.len, [&](const std::uint32_t* c) {
                // The first b1.len[ax] positions along the axis come from source 1, the rest from
                // source 2. With lengths 3 and 2, output position 4 is element 4 - 3 = 1 of the
                // second region.
                const bool first = c[ax] < b1.len[ax];
                const NdBox& from = first ? b1 : b2;
                for (size_t k = 0; k < out.nDim; ++k) sc[k] = from.begin[k] + c[k];
                // Cannot go below the region's begin, because c[ax] is at least b1.len[ax] in this
                // branch.
                if (!first) sc[ax] -= b1.len[ax];
                if (first)
                    copy_element(o, sample_index(dd, n, c), a, sample_index(s1, n, sc), bytes);
                else
                    copy_element(o, sample_index(dd, n, c), b, sample_index(s2, n, sc), bytes);
            });
        }
    });
}

VexoStatus vexot_slice(VexoPtr_t srcPtr, VexotGenericDescPtr srcGenericDescPtr, VexoPtr_t dstPtr,
                       VexotGenericDescPtr dstGenericDescPtr, Vexo32s* anchorTensor, Vexo32s* shapeTensor,
                       VexoPtr_t fillValue, bool enablePadding, Vexo32u* roiTensor, vexoHandle_t handle,
                       VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s =
        check_generic_src_dst(handle, backend, srcPtr, srcGenericDescPtr, dstPtr, dstGenericDescPtr, &h, uses);
    if (s != VEXO_SUCCESS) return s;
    const VexotGenericDesc sd = *srcGenericDescPtr, dd = *dstGenericDescPtr;
    // The destination may hold more samples than the source; the loops stop at the source's count,
    // so the surplus is not written.
    if (dd.numDims != sd.numDims || dd.dims[0] < sd.dims[0]) return VEXO_ERROR_INVALID_DST_DIMS;
    const size_t nDim = sd.numDims - 1;
    // Anchors and shapes have one value per sample axis per sample, half as many entries as the
    // region tensor.
    const size_t params = static_cast<size_t>(sd.dims[0]) * nDim * sizeof(Vexo32s);
    const size_t bytes = dtype_bytes(sd.dataType);
    s = check_host_array(*h, anchorTensor, params, uses);
    if (s == VEXO_SUCCESS) s = check_host_array(*h, shapeTensor, params, uses);
    // One element of the source's type, checked even with padding off because the work copies it
    // in either case.
    if (s == VEXO_SUCCESS) s = check_host_array(*h, fillValue, bytes, uses);
    if (s == VEXO_SUCCESS) s = check_host_array(*h, roiTensor, region_bytes(sd), uses);
    if (s != VEXO_SUCCESS) return s;
    for (size_t n = 0; n < sd.dims[0]; ++n) {
        NdBox region;
        if (!read_box(roiTensor, n, sd, &region)) return VEXO_ERROR_OUT_OF_BOUND_SRC_ROI;
        // Testing the shapes separately gives an oversized box its own status; a failure of
        // slice_sample_ok after this means the box leaves the region.
        for (size_t a = 0; a < nDim; ++a)
            if (shapeTensor[n * nDim + a] < 0 || static_cast<std::uint32_t>(shapeTensor[n * nDim + a]) > dd.dims[a + 1])
                return VEXO_ERROR_INVALID_DST_DIMS;
        if (!slice_sample_ok(anchorTensor + n * nDim, shapeTensor + n * nDim, region, dd, enablePadding))
            return VEXO_ERROR_OUT_OF_BOUND_SRC_ROI;
    }
    const Vexo32s* anchors = anchorTensor;
    const Vexo32s* shapes = shapeTensor;
    const Vexo32u* rois = roiTensor;
    const unsigned char* fill = static_cast<const unsigned char*>(fillValue);
    const bool padding = enablePadding;
    return submit(*h, uses, [=] {
        const unsigned char* in = generic_base(srcPtr, sd);
        unsigned char* out = generic_base(dstPtr, dd);
        // Holds one element, so dtype_bytes must not exceed 8 for the copy below.
        unsigned char fillBytes[8];
        std::memcpy(fillBytes, fill, bytes);
        for (size_t n = 0; n < sd.dims[0]; ++n) {
            NdBox region{};
            const Vexo32s* anchor = anchors + n * nDim;
            const Vexo32s* shape = shapes + n * nDim;
            if (!read_box(rois, n, sd, &region) || !slice_sample_ok(anchor, shape, region, dd, padding)) {
                diagnose("vexot_slice", "region or box no longer valid when the work ran; sample skipped");
                continue;
            }
            std::uint32_t ext[kMaxAxes], sc[kMaxAxes];
            // The cast loses nothing: slice_sample_ok has just refused negative shapes.
            for (size_t a = 0; a < nDim; ++a) ext[a] = static_cast<std::uint32_t>(shape[a]);
            for_each_box_coord(nDim, ext, [&](const std::uint32_t* c) {
                bool inside = true;
                for (size_t a = 0; a < nDim; ++a) {
                    // Anchors are in sample coordinates, not relative to the region. With anchor
                    // -1, shape 6 and a region of begin 0 and length 4, outputs 0 and 5 get the
                    // fill value and outputs 1 to 4 read elements 0 to 3.
                    const std::int64_t p = static_cast<std::int64_t>(c[a]) + anchor[a];
                    if (p < region.begin[a] || p >= static_cast<std::int64_t>(region.begin[a]) + region.len[a])
                        inside = false;
                    else
                        sc[a] = static_cast<std::uint32_t>(p);
                }
                unsigned char* to = out + sample_index(dd, n, c) * bytes;
                // sc is complete only when every axis was inside. The test is against the region,
                // so elements of the sample that lie outside its region are replaced by the fill
                // value as well.
                if (inside)
                    std::memcpy(to, in + sample_index(sd, n, sc) * bytes, bytes);
                else
                    std::memcpy(to, fillBytes, bytes);
            });
        }
    });
}

VexoStatus vexot_transpose(VexoPtr_t srcPtr, VexotGenericDescPtr srcGenericDescPtr, VexoPtr_t dstPtr,
                           VexotGenericDescPtr dstGenericDescPtr, Vexo32u* permTensor, Vexo32u* roiTensor,
                           vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s =
        check_generic_src_dst(handle, backend, srcPtr, srcGenericDescPtr, dstPtr, dstGenericDescPtr, &h, uses);
    if (s != VEXO_SUCCESS) return s;
    const VexotGenericDesc sd = *srcGenericDescPtr, dd = *dstGenericDescPtr;
    if (dd.numDims != sd.numDims) return VEXO_ERROR_INVALID_DST_DIMS;
    const size_t nDim = sd.numDims - 1;
    s = check_host_array(*h, permTensor, nDim * sizeof(Vexo32u), uses);
    if (s == VEXO_SUCCESS) s = check_host_array(*h, roiTensor, region_bytes(sd), uses);
    if (s != VEXO_SUCCESS) return s;
    // Must come before the dimension test, which uses these values as indices.
    if (!is_permutation(permTensor, nDim)) return VEXO_ERROR_INVALID_AXIS;
    if (dd.dims[0] != sd.dims[0]) return VEXO_ERROR_INVALID_DST_DIMS;
    // Output axis k takes source axis perm[k]: sample dimensions {2, 4, 3} with {2, 0, 1} require
    // a destination of {3, 2, 4}.
    for (size_t k = 0; k < nDim; ++k)
        if (dd.dims[k + 1] != sd.dims[permTensor[k] + 1]) return VEXO_ERROR_INVALID_DST_DIMS;
    s = check_regions(roiTensor, sd);
    if (s != VEXO_SUCCESS) return s;
    const Vexo32u* permIn = permTensor;
    const Vexo32u* rois = roiTensor;
    return submit(*h, uses, [=] {
        // Copied first and tested afterwards, so the values tested are exactly those used below.
        Vexo32u perm[kMaxAxes];
        for (size_t k = 0; k < nDim; ++k) perm[k] = permIn[k];
        // The permutation serves all samples, so a bad one ends the whole job, while a bad region
        // drops just its sample.
        if (!is_permutation(perm, nDim)) {
            diagnose("vexot_transpose", "permutation no longer valid when the work ran; nothing done");
            return;
        }
        const unsigned char* in = generic_base(srcPtr, sd);
        unsigned char* out = generic_base(dstPtr, dd);
        const size_t bytes = dtype_bytes(sd.dataType);
        for (size_t n = 0; n < sd.dims[0]; ++n) {
            NdBox region;
            if (!read_box(rois, n, sd, &region)) {
                diagnose("vexot_transpose", "region outside its sample when the work ran; sample skipped");
                continue;
            }
            std::uint32_t ext[kMaxAxes], sc[kMaxAxes];
            for (size_t k = 0; k < nDim; ++k) ext[k] = region.len[perm[k]];
            for_each_box_coord(nDim, ext, [&](const std::uint32_t* c) {
                // A permutation sets each entry of sc exactly once. With {2, 0, 1} and begins of
                // 0, output (1, 0, 3) reads source (0, 3, 1).
                for (size_t k = 0; k < nDim; ++k) sc[perm[k]] = region.begin[perm[k]] + c[k];
                copy_element(out, sample_index(dd, n, c), in, sample_index(sd, n, sc), bytes);
            });
        }
    });
}

VexoStatus vexot_normalize(VexoPtr_t srcPtr, VexotGenericDescPtr srcGenericDescPtr, VexoPtr_t dstPtr,
                           VexotGenericDescPtr dstGenericDescPtr, Vexo32u axisMask, Vexo32f* meanTensor,
                           Vexo32f* stdDevTensor, Vexo8u computeMeanStddev, Vexo32f scale, Vexo32f shift,
                           Vexo32u* roiTensor, vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s =
        check_generic_src_dst(handle, backend, srcPtr, srcGenericDescPtr, dstPtr, dstGenericDescPtr, &h, uses);
    if (s != VEXO_SUCCESS) return s;
    const VexotGenericDesc sd = *srcGenericDescPtr, dd = *dstGenericDescPtr;
    if (!normalize_type(sd.dataType)) return VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE;
    if (!same_extents(sd, dd)) return VEXO_ERROR_INVALID_DST_DIMS;
    size_t pstride[kMaxAxes];
    const size_t slots = normalize_slots(sd, axisMask, pstride);
    // One float per slot per sample; sample n's values start at n * slots.
    const size_t paramBytes = static_cast<size_t>(sd.dims[0]) * slots * sizeof(Vexo32f);
    // Bit 0 asks for the mean and bit 1 for the deviation: 3 computes both, 1 computes the mean
    // and reads the deviation from the caller's array. An array is checked only if it will be
    // read.
    const bool computeMean = (computeMeanStddev & 1u) != 0, computeStd = (computeMeanStddev & 2u) != 0;
    if (!computeMean) s = check_host_array(*h, meanTensor, paramBytes, uses);
    if (s == VEXO_SUCCESS && !computeStd) s = check_host_array(*h, stdDevTensor, paramBytes, uses);
    if (s == VEXO_SUCCESS) s = check_host_array(*h, roiTensor, region_bytes(sd), uses);
    if (s == VEXO_SUCCESS) s = check_regions(roiTensor, sd);
    if (s != VEXO_SUCCESS) return s;
    const Vexo32f* means = meanTensor;
    const Vexo32f* devs = stdDevTensor;
    const Vexo32u* rois = roiTensor;
    std::vector<size_t> strides(pstride, pstride + kMaxAxes);
    return submit(*h, uses, [=] {
        const unsigned char* in = generic_base(srcPtr, sd);
        unsigned char* out = generic_base(dstPtr, dd);
        const VexotDataType t = sd.dataType;
        const size_t nDim = sd.numDims - 1;
        // Allocated once and reused, so each statistics pass clears acc and cnt before adding to
        // them.
        std::vector<double> mean(slots), dev(slots), acc(slots);
        std::vector<std::uint64_t> cnt(slots);
        std::uint32_t sc[kMaxAxes];
        with_fast_fma([&] {
            for (size_t n = 0; n < sd.dims[0]; ++n) {
                NdBox region;
                if (!read_box(rois, n, sd, &region)) {
                    diagnose("vexot_normalize", "region outside its sample when the work ran; sample skipped");
                    continue;
                }
                // visit(srcIndex, dstIndex, slot) over the region, row-major.
                auto walk = [&](auto visit) {
                    for_each_box_coord(nDim, region.len, [&](const std::uint32_t* c) {
                        // A reduced axis has stride 0, so all its positions share a slot: strides
                        // {0, 0, 1} send (1, 2, 2) to slot 2. c is relative to the region, so slot
                        // 0 belongs to the region's first position.
                        size_t slot = 0;
                        for (size_t a = 0; a < nDim; ++a) {
                            sc[a] = region.begin[a] + c[a];
                            slot += c[a] * strides[a];
                        }
                        visit(sample_index(sd, n, sc), sample_index(dd, n, c), slot);
                    });
                };
                if (computeMean) {
                    std::fill(acc.begin(), acc.end(), 0.0);
                    std::fill(cnt.begin(), cnt.end(), 0u);
                    walk([&](size_t si, size_t, size_t p) {
                        acc[p] += load(in, t, si);
                        ++cnt[p];
                    });
                    // Slots are counted from the full dimensions, so a smaller region leaves some
                    // without elements; the test avoids 0 / 0 for them.
                    for (size_t p = 0; p < slots; ++p) mean[p] = cnt[p] ? acc[p] / static_cast<double>(cnt[p]) : 0.0;
                } else {
                    for (size_t p = 0; p < slots; ++p) mean[p] = means[n * slots + p];
                }
                // Has to follow the mean step, as it measures distances from mean[p], whether
                // computed or supplied.
                if (computeStd) {
                    std::fill(acc.begin(), acc.end(), 0.0);
                    std::fill(cnt.begin(), cnt.end(), 0u);
                    walk([&](size_t si, size_t, size_t p) {
                        const double d = load(in, t, si) - mean[p];
                        acc[p] = std::fma(d, d, acc[p]);
                        ++cnt[p];
                    });
                    // Divides by the count, not the count less one: 2, 4, 6 have mean 4 and
                    // squares summing to 8, so the deviation is sqrt(8 / 3), about 1.633.
                    for (size_t p = 0; p < slots; ++p)
                        dev[p] = cnt[p] ? std::sqrt(acc[p] / static_cast<double>(cnt[p])) : 0.0;
                } else {
                    for (size_t p = 0; p < slots; ++p) dev[p] = devs[n * slots + p];
                }
                walk([&](size_t si, size_t di, size_t p) {
                    // A zero deviation, as for constant input, gives a factor of 0 instead of a
                    // division by zero, so finite elements of that slot become shift.
                    const double inv = dev[p] == 0.0 ? 0.0 : 1.0 / dev[p];
                    // fma rounds once for the scaling and the shift together. With mean 4,
                    // deviation 2, scale 10 and shift 128, an element of 7 becomes 1.5 * 10 + 128
                    // = 143.
                    const double v = std::fma((load(in, t, si) - mean[p]) * inv, static_cast<double>(scale),
                                              static_cast<double>(shift));
                    store_round_sat(out, t, di, v);
                });
            }
        });
    });
}
