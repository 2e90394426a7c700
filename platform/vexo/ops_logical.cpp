// Image bitwise operations: and, or, xor and not on 8-bit images.

#include "elementwise.hpp"
#include "internal.hpp"

namespace {

using namespace vexo_impl;

// ---- bitwise ----

enum class BitOp { And, Or, Xor, Not };

// Bit operations work on the stored bytes of the 8-bit types only.
bool bitwise_type(VexotDataType t) {
    // The element walk in run_bitwise uses its indices directly as unsigned char offsets, which is
    // right only while an element takes one byte.
    return t == VexotDataType::U8 || t == VexotDataType::I8;
}

// The operands are promoted to int, so the cast cuts the result back to its low byte: ~0x0F is
// 0xFFFFFFF0 as an int and 0xF0 once stored. With a = 0xCC and b = 0xAA the results are And 0x88,
// Or 0xEE, Xor 0x66 and Not 0x33. Not leaves the switch for the final return and ignores b.
unsigned char apply(BitOp op, unsigned char a, unsigned char b) {
    switch (op) {
    case BitOp::And: return static_cast<unsigned char>(a & b);
    case BitOp::Or: return static_cast<unsigned char>(a | b);
    case BitOp::Xor: return static_cast<unsigned char>(a ^ b);
    case BitOp::Not: break;
    }
    return static_cast<unsigned char>(~a);
}

// These strings must match the public function names, because __func__ inside run_bitwise would
// name the helper instead. Being literals, they stay valid for work that runs after the call.
const char* call_name(BitOp op) {
    switch (op) {
    case BitOp::And: return "vexot_bitwise_and";
    case BitOp::Or: return "vexot_bitwise_or";
    case BitOp::Xor: return "vexot_bitwise_xor";
    case BitOp::Not: break;
    }
    return "vexot_bitwise_not";
}

// srcPtr2 is ignored (and may be null) for Not.
VexoStatus run_bitwise(BitOp op, VexoPtr_t srcPtr1, VexoPtr_t srcPtr2, VexotDescPtr srcDescPtr,
                       VexoPtr_t dstPtr, VexotDescPtr dstDescPtr, VexotROIPtr rois,
                       VexotRoiType roiType, vexoHandle_t handle, VexoBackend backend) {
    Handle* h = nullptr;
    Uses uses;
    const void* srcs[2] = {srcPtr1, srcPtr2};
    // For Not the source count is 1, so the null second entry is not offered for checking.
    VexoStatus s = check_elementwise(handle, backend, srcs, op == BitOp::Not ? 1 : 2, srcDescPtr,
                                     dstPtr, dstDescPtr, rois, roiType, &h, uses);
    if (s != VEXO_SUCCESS) return s;
    // The descriptor is read only after check_elementwise has succeeded.
    if (!bitwise_type(srcDescPtr->dataType)) return VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE;

    // The descriptors are copied into the work, so later changes to the caller's structs do not
    // affect it. The images and rois are captured as pointers only and must stay valid until the
    // work has run.
    const VexotDesc sd = *srcDescPtr, dd = *dstDescPtr;
    return submit(*h, uses, [=] {
        const unsigned char* a = image_base(srcPtr1, sd);
        // Not reuses the first source here because the walk below reads b[si] for every operation;
        // a base made from the null pointer would be dereferenced there.
        const unsigned char* b = op == BitOp::Not ? a : image_base(srcPtr2, sd);
        unsigned char* out = image_base(dstPtr, dd);
        for_each_region_element(call_name(op), rois, roiType, sd, dd, [&](size_t) {
            return [&](size_t, size_t si, size_t di) { out[di] = apply(op, a[si], b[si]); };
        });
    });
}

}  // namespace

VexoStatus vexot_bitwise_and(VexoPtr_t srcPtr1, VexoPtr_t srcPtr2, VexotDescPtr srcDescPtr,
                             VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                             VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                             vexoHandle_t handle, VexoBackend backend) {
    // __func__ has to be taken in the public function itself, since in the shared helper it would
    // give run_bitwise.
    vexo_impl::name_call(__func__);
    return run_bitwise(BitOp::And, srcPtr1, srcPtr2, srcDescPtr, dstPtr, dstDescPtr,
                       roiTensorPtrSrc, roiType, handle, backend);
}

VexoStatus vexot_bitwise_or(VexoPtr_t srcPtr1, VexoPtr_t srcPtr2, VexotDescPtr srcDescPtr,
                            VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                            VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                            vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    return run_bitwise(BitOp::Or, srcPtr1, srcPtr2, srcDescPtr, dstPtr, dstDescPtr,
                       roiTensorPtrSrc, roiType, handle, backend);
}

VexoStatus vexot_bitwise_xor(VexoPtr_t srcPtr1, VexoPtr_t srcPtr2, VexotDescPtr srcDescPtr,
                             VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                             VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                             vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    return run_bitwise(BitOp::Xor, srcPtr1, srcPtr2, srcDescPtr, dstPtr, dstDescPtr,
                       roiTensorPtrSrc, roiType, handle, backend);
}

VexoStatus vexot_bitwise_not(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                             VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                             VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                             vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    // The null second source is allowed only together with BitOp::Not.
    return run_bitwise(BitOp::Not, srcPtr, nullptr, srcDescPtr, dstPtr, dstDescPtr,
                       roiTensorPtrSrc, roiType, handle, backend);
}
