// N-d bitwise and, or and xor with broadcasting, on the stored bytes of 8-bit
// tensors (U8, I8).

#include "internal.hpp"
#include "nd_region.hpp"

namespace {

using namespace vexo_impl;

// The three public calls funnel into run_bitwise, which hands run_nd_binary a type predicate and a
// lambda that computes one output byte from one byte of either source. Descriptors, broadcast
// mode, regions, handle and backend pass through unexamined here, so checking them and walking the
// dimensions is left to run_nd_binary. The calls differ only in the BitOp they choose and the name
// they pass.
enum class BitOp { And, Or, Xor };

// Both accepted types are one byte wide, which the lambda in run_bitwise relies on: it indexes
// plain bytes and ignores the data type it is given.
bool bitwise_type(VexotDataType t) { return t == VexotDataType::U8 || t == VexotDataType::I8; }

// The name comes in as a parameter because __func__ in here would yield "run_bitwise" instead of
// the public call. The lambda holds op by value, so it does not depend on this stack frame.
VexoStatus run_bitwise(const char* call, BitOp op, VexoPtr_t src1, VexoPtr_t src2, VexotGenericDescPtr desc1,
                       VexotGenericDescPtr desc2, VexoPtr_t dst, VexotGenericDescPtr dstDesc, VexotBroadcastMode mode,
                       Vexo32u* roi1, Vexo32u* roi2, vexoHandle_t handle, VexoBackend backend) {
    return run_nd_binary(call, src1, src2, desc1, desc2, dst, dstDesc, mode, roi1, roi2, handle, backend, bitwise_type,
                         [op](const unsigned char* a, size_t ia, const unsigned char* b, size_t ib, unsigned char* out,
                              size_t io, VexotDataType) {
                             // Reading I8 through unsigned char keeps the bit pattern without sign
                             // extension: -1 is read as 255, and 255 & 15 gives 15.
                             const unsigned x = a[ia], y = b[ib];
                             const unsigned r = op == BitOp::And ? (x & y) : op == BitOp::Or ? (x | y) : (x ^ y);
                             // Both operands are at most 255, so no result has a bit above the
                             // eighth and the narrowing cast drops nothing.
                             out[io] = static_cast<unsigned char>(r);
                         });
}

}  // namespace

VexoStatus vexot_tensor_and_tensor(VexoPtr_t srcPtr1, VexoPtr_t srcPtr2, VexotGenericDescPtr srcPtr1GenericDescPtr,
                                   VexotGenericDescPtr srcPtr2GenericDescPtr, VexoPtr_t dstPtr,
                                   VexotGenericDescPtr dstGenericDescPtr, VexotBroadcastMode broadcastMode,
                                   Vexo32u* roiTensorSrc1, Vexo32u* roiTensorSrc2, vexoHandle_t handle,
                                   VexoBackend backend) {
    vexo_impl::name_call(__func__);
    return run_bitwise("vexot_tensor_and_tensor", BitOp::And, srcPtr1, srcPtr2, srcPtr1GenericDescPtr,
                       srcPtr2GenericDescPtr, dstPtr, dstGenericDescPtr, broadcastMode, roiTensorSrc1, roiTensorSrc2,
                       handle, backend);
}

VexoStatus vexot_tensor_or_tensor(VexoPtr_t srcPtr1, VexoPtr_t srcPtr2, VexotGenericDescPtr srcPtr1GenericDescPtr,
                                  VexotGenericDescPtr srcPtr2GenericDescPtr, VexoPtr_t dstPtr,
                                  VexotGenericDescPtr dstGenericDescPtr, VexotBroadcastMode broadcastMode,
                                  Vexo32u* roiTensorSrc1, Vexo32u* roiTensorSrc2, vexoHandle_t handle,
                                  VexoBackend backend) {
    vexo_impl::name_call(__func__);
    return run_bitwise("vexot_tensor_or_tensor", BitOp::Or, srcPtr1, srcPtr2, srcPtr1GenericDescPtr,
                       srcPtr2GenericDescPtr, dstPtr, dstGenericDescPtr, broadcastMode, roiTensorSrc1, roiTensorSrc2,
                       handle, backend);
}

VexoStatus vexot_tensor_xor_tensor(VexoPtr_t srcPtr1, VexoPtr_t srcPtr2, VexotGenericDescPtr srcPtr1GenericDescPtr,
                                   VexotGenericDescPtr srcPtr2GenericDescPtr, VexoPtr_t dstPtr,
                                   VexotGenericDescPtr dstGenericDescPtr, VexotBroadcastMode broadcastMode,
                                   Vexo32u* roiTensorSrc1, Vexo32u* roiTensorSrc2, vexoHandle_t handle,
                                   VexoBackend backend) {
    vexo_impl::name_call(__func__);
    return run_bitwise("vexot_tensor_xor_tensor", BitOp::Xor, srcPtr1, srcPtr2, srcPtr1GenericDescPtr,
                       srcPtr2GenericDescPtr, dstPtr, dstGenericDescPtr, broadcastMode, roiTensorSrc1, roiTensorSrc2,
                       handle, backend);
}
