// N-d element-wise arithmetic (add, subtract, multiply, divide) with
// broadcasting, and the N-d logarithms (log, log1p) of absolute values.
//
// Every result is computed in double precision on the exact element values
// and stored with the library's rule (store_round_sat): integers round half
// to even and saturate, NaN storing 0; F32 to the nearest float; F16 to the
// nearest float, then toward zero.

#include "internal.hpp"
#include "nd_region.hpp"

#include <cmath>

namespace {

using namespace vexo_impl;

// Applies arithmetic to two tensors, or a logarithm to one, by loading each element as a double,
// computing, and storing through one shared rounding routine. The arithmetic entry points pass an
// ArithOp to run_arithmetic, which gives run_nd_binary a type test and a per-element function and
// leaves broadcasting and regions to it. The logarithm entry points pass a LogOp to run_log, which
// does its own checks in order (call arguments first, then the type pair) and submits the element
// loop itself. A bad argument is therefore returned as a status before any element is touched.
enum class ArithOp { Add, Subtract, Multiply, Divide };

// Works on unbounded intermediate values; fitting the result to the element type is left to the
// store. For U8, 200 + 100 is 300 here and is stored as 255, and 3 - 5 is -2 and is stored as 0.
// Divide leaves the switch so that the function ends in a return, which also means a new
// enumerator without its own case would divide.
double apply(ArithOp op, double a, double b) {
    switch (op) {
    case ArithOp::Add: return a + b;
    case ArithOp::Subtract: return a - b;
    case ArithOp::Multiply: return a * b;
    case ArithOp::Divide: break;
    }
    // With a zero divisor, 5 / 0 is infinity, which saturates in an integer type, and 0 / 0 is
    // NaN, which such a type stores as 0. For U8, 5 / 2 = 2.5 is stored as 2 and 7 / 2 = 3.5 as 4.
    return a / b;  // IEEE division: the divisor is not tested
}

// Handed to run_nd_binary as its type test. A double holds every value of these four types
// exactly, and even the product of two F32 values, so a multiplication is rounded only at the
// store.
bool arithmetic_type(VexotDataType t) {
    return t == VexotDataType::U8 || t == VexotDataType::I8 || t == VexotDataType::F16 || t == VexotDataType::F32;
}

VexoStatus run_arithmetic(const char* call, ArithOp op, VexoPtr_t src1, VexoPtr_t src2, VexotGenericDescPtr desc1,
                          VexotGenericDescPtr desc2, VexoPtr_t dst, VexotGenericDescPtr dstDesc,
                          VexotBroadcastMode mode, Vexo32u* roi1, Vexo32u* roi2, vexoHandle_t handle,
                          VexoBackend backend) {
    // The element function uses the single type t for both loads and the store, so the operands
    // and the result share one type. It captures op by value, so it does not depend on this call's
    // stack frame.
    return run_nd_binary(
        call, src1, src2, desc1, desc2, dst, dstDesc, mode, roi1, roi2, handle, backend, arithmetic_type,
        [op](const unsigned char* a, size_t ia, const unsigned char* b, size_t ib, unsigned char* out, size_t io,
             VexotDataType t) { store_round_sat(out, t, io, apply(op, load(a, t, ia), load(b, t, ib))); });
}

// ---- logarithms ----

enum class LogOp { Log, Log1p };

// The conversions each logarithm takes.
bool log_types(LogOp op, VexotDataType in, VexotDataType out) {
    // Log1p has exactly one conversion, I16 to F32; the pairs below belong to Log alone.
    if (op == LogOp::Log1p) return in == VexotDataType::I16 && out == VexotDataType::F32;
    // F16 stays F16: an F16 source with an F32 destination is refused.
    if (in == VexotDataType::F16) return out == VexotDataType::F16;
    return (in == VexotDataType::U8 || in == VexotDataType::I8 || in == VexotDataType::F32) &&
           out == VexotDataType::F32;
}

// Unlike run_arithmetic, this checks and submits on its own, because the source and destination
// types may differ.
VexoStatus run_log(const char* call, LogOp op, VexoPtr_t srcPtr, VexotGenericDescPtr srcDesc, VexoPtr_t dstPtr,
                   VexotGenericDescPtr dstDesc, Vexo32u* roi, vexoHandle_t handle, VexoBackend backend) {
    Handle* h = nullptr;
    Uses uses;
    // The region check takes parallel arrays with a count, so the single source is wrapped in
    // arrays of length one.
    const void* ptrs[1] = {srcPtr};
    const VexotGenericDesc* descs[1] = {srcDesc};
    const Vexo32u* rois[1] = {roi};
    VexoStatus s = check_nd_region_call(handle, backend, ptrs, descs, rois, 1, dstPtr, dstDesc, false, &h, uses);
    if (s != VEXO_SUCCESS) return s;
    // Has to follow the status test above, as it dereferences both descriptors.
    if (!log_types(op, srcDesc->dataType, dstDesc->dataType)) return VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE;

    // Carries the region tensor as a pointer; run_log copies none of its values, so the array must
    // remain readable until the submitted work has finished.
    const NdSource src{srcPtr, *srcDesc, roi};
    const VexotGenericDesc dd = *dstDesc;
    return submit(*h, uses, [=] {
        const unsigned char* in = nd_base(src.ptr, src.desc);
        unsigned char* out = nd_base(dstPtr, dd);
        const VexotDataType ti = src.desc.dataType, to = dd.dataType;
        for_each_nd_region_element(call, &src, 1, dd, false, [&](const size_t* si, size_t di) {
            // si has one index per source, hence si[0]. The absolute value is taken after widening
            // to double, so I16 -32768 becomes 32768, which 16 signed bits cannot hold. It also
            // keeps negative input from giving NaN: I8 -8 yields log(8), about 2.079.
            const double v = std::fabs(load(in, ti, si[0]));
            // A zero element gives minus infinity with log but 0 with log1p; I16 -3 gives
            // log1p(3), about 1.386.
            store_round_sat(out, to, di, op == LogOp::Log ? std::log(v) : std::log1p(v));
        });
    });
}

}  // namespace

VexoStatus vexot_tensor_add_tensor(VexoPtr_t srcPtr1, VexoPtr_t srcPtr2, VexotGenericDescPtr srcPtr1GenericDescPtr,
                                   VexotGenericDescPtr srcPtr2GenericDescPtr, VexoPtr_t dstPtr,
                                   VexotGenericDescPtr dstGenericDescPtr, VexotBroadcastMode broadcastMode,
                                   Vexo32u* roiTensorSrc1, Vexo32u* roiTensorSrc2, vexoHandle_t handle,
                                   VexoBackend backend) {
    vexo_impl::name_call(__func__);
    return run_arithmetic("vexot_tensor_add_tensor", ArithOp::Add, srcPtr1, srcPtr2, srcPtr1GenericDescPtr,
                          srcPtr2GenericDescPtr, dstPtr, dstGenericDescPtr, broadcastMode, roiTensorSrc1, roiTensorSrc2,
                          handle, backend);
}

// Operand order matters here: the result is srcPtr1 minus srcPtr2.
VexoStatus vexot_tensor_subtract_tensor(VexoPtr_t srcPtr1, VexoPtr_t srcPtr2, VexotGenericDescPtr srcPtr1GenericDescPtr,
                                        VexotGenericDescPtr srcPtr2GenericDescPtr, VexoPtr_t dstPtr,
                                        VexotGenericDescPtr dstGenericDescPtr, VexotBroadcastMode broadcastMode,
                                        Vexo32u* roiTensorSrc1, Vexo32u* roiTensorSrc2, vexoHandle_t handle,
                                        VexoBackend backend) {
    vexo_impl::name_call(__func__);
    return run_arithmetic("vexot_tensor_subtract_tensor", ArithOp::Subtract, srcPtr1, srcPtr2, srcPtr1GenericDescPtr,
                          srcPtr2GenericDescPtr, dstPtr, dstGenericDescPtr, broadcastMode, roiTensorSrc1, roiTensorSrc2,
                          handle, backend);
}

VexoStatus vexot_tensor_multiply_tensor(VexoPtr_t srcPtr1, VexoPtr_t srcPtr2, VexotGenericDescPtr srcPtr1GenericDescPtr,
                                        VexotGenericDescPtr srcPtr2GenericDescPtr, VexoPtr_t dstPtr,
                                        VexotGenericDescPtr dstGenericDescPtr, VexotBroadcastMode broadcastMode,
                                        Vexo32u* roiTensorSrc1, Vexo32u* roiTensorSrc2, vexoHandle_t handle,
                                        VexoBackend backend) {
    vexo_impl::name_call(__func__);
    return run_arithmetic("vexot_tensor_multiply_tensor", ArithOp::Multiply, srcPtr1, srcPtr2, srcPtr1GenericDescPtr,
                          srcPtr2GenericDescPtr, dstPtr, dstGenericDescPtr, broadcastMode, roiTensorSrc1, roiTensorSrc2,
                          handle, backend);
}

// srcPtr1 is the dividend and srcPtr2 the divisor.
VexoStatus vexot_tensor_divide_tensor(VexoPtr_t srcPtr1, VexoPtr_t srcPtr2, VexotGenericDescPtr srcPtr1GenericDescPtr,
                                      VexotGenericDescPtr srcPtr2GenericDescPtr, VexoPtr_t dstPtr,
                                      VexotGenericDescPtr dstGenericDescPtr, VexotBroadcastMode broadcastMode,
                                      Vexo32u* roiTensorSrc1, Vexo32u* roiTensorSrc2, vexoHandle_t handle,
                                      VexoBackend backend) {
    vexo_impl::name_call(__func__);
    return run_arithmetic("vexot_tensor_divide_tensor", ArithOp::Divide, srcPtr1, srcPtr2, srcPtr1GenericDescPtr,
                          srcPtr2GenericDescPtr, dstPtr, dstGenericDescPtr, broadcastMode, roiTensorSrc1, roiTensorSrc2,
                          handle, backend);
}

VexoStatus vexot_log(VexoPtr_t srcPtr, VexotGenericDescPtr srcGenericDescPtr, VexoPtr_t dstPtr,
                     VexotGenericDescPtr dstGenericDescPtr, Vexo32u* roiTensor, vexoHandle_t handle,
                     VexoBackend backend) {
    // The entry point's name is given twice: here, and as a literal to run_log, whose closure
    // keeps the pointer. A literal lives for the whole program, so that pointer stays valid.
    vexo_impl::name_call(__func__);
    return run_log("vexot_log", LogOp::Log, srcPtr, srcGenericDescPtr, dstPtr, dstGenericDescPtr, roiTensor, handle,
                   backend);
}

// Accepts only an I16 source with an F32 destination; log_types refuses other pairs.
VexoStatus vexot_log1p(VexoPtr_t srcPtr, VexotGenericDescPtr srcGenericDescPtr, VexoPtr_t dstPtr,
                       VexotGenericDescPtr dstGenericDescPtr, Vexo32u* roiTensor, vexoHandle_t handle,
                       VexoBackend backend) {
    vexo_impl::name_call(__func__);
    return run_log("vexot_log1p", LogOp::Log1p, srcPtr, srcGenericDescPtr, dstPtr, dstGenericDescPtr, roiTensor, handle,
                   backend);
}
