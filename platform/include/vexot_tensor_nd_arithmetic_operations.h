// Entry points of the library; included by vexo.h.
#ifndef VEXOT_TENSOR_ND_ARITHMETIC_OPERATIONS_H
#define VEXOT_TENSOR_ND_ARITHMETIC_OPERATIONS_H

/* N-d elementwise arithmetic, division and logarithms.
 *
 * Tensors are generic: numDims axes (2 to 5), the batch axis first, element
 * (c0, ..., ck) at the sum of ci * strides[i] elements after offsetInBytes.
 * Every sample (index along the batch axis) has its region in a region
 * tensor of Vexo32u values: per sample, numDims - 1 begins followed by
 * numDims - 1 lengths, one of each per axis after the batch axis. A call
 * reads each operand's region where it lies and writes the region-sized
 * result at the origin of the output sample; output elements outside that
 * block are not written.
 *
 * Two-operand calls (add, subtract, multiply, divide): src1 op src2, in that
 * order, computed in double precision on the exact element values. With
 * VEXO_BROADCAST_ENABLE an operand whose region length on an axis is 1
 * supplies its one element along that axis to the whole result; with
 * VEXO_BROADCAST_DISABLE the two regions must have equal lengths. The result
 * block has, per axis, the larger of the two lengths. The three tensors share
 * one element type: U8, I8, F16 or F32. Results are stored with the library's
 * rule: U8 and I8 round to nearest (ties to even) and saturate, NaN storing
 * 0; F32 to the nearest float; F16 to the nearest float and then toward zero
 * to half precision. Division does not test its divisor: x / 0 is an
 * infinity of the sign of x and 0 / 0 is NaN before the store.
 *
 * vexot_log: log(|x|) of every region element, in double precision, stored as
 * above (log 0 is -infinity). Conversions: U8 to F32, I8 to F32, F16 to F16,
 * F32 to F32.
 * vexot_log1p: log1p(|x|) of every region element, I16 to F32.
 *
 * Faults are refused at call time, on both backends, each with one status:
 *   handle null or destroyed, descriptor null or in device memory, region
 *   tensor null, in device memory or shorter than its operand's samples need,
 *   overlapping strides, broadcast mode outside the two
 *                                                  VEXO_ERROR_INVALID_ARGUMENTS
 *   backend value unknown                          VEXO_ERROR_NOT_IMPLEMENTED
 *   backend other than the handle's, or operand memory of the other backend
 *                                                  VEXO_ERROR_INCOMPATIBLE_BACKEND
 *   operand buffer smaller than its descriptor reaches
 *                                                  VEXO_ERROR_INSUFFICIENT_DST_BUFFER_LENGTH
 *   element types outside the ones above           VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE
 *   layout value unknown                           VEXO_ERROR_LAYOUT_MISMATCH
 *   numDims outside 2..5, unequal numDims or unequal batch extents
 *                                                  VEXO_ERROR_INVALID_DIM_LENGTHS
 *   a region reaching beyond its operand           VEXO_ERROR_OUT_OF_BOUND_SRC_ROI
 *   region lengths that do not broadcast           VEXO_ERROR_INVALID_SRC_DIMS
 *   a result block larger than the output sample   VEXO_ERROR_INVALID_DST_DIMS
 * Region tensors are read again when the work runs; a sample whose regions no
 * longer pass these checks is skipped and reported on the diagnostic
 * channel. */

VexoStatus vexot_tensor_add_tensor(VexoPtr_t srcPtr1, VexoPtr_t srcPtr2,
                                   VexotGenericDescPtr srcPtr1GenericDescPtr,
                                   VexotGenericDescPtr srcPtr2GenericDescPtr, VexoPtr_t dstPtr,
                                   VexotGenericDescPtr dstGenericDescPtr, VexotBroadcastMode broadcastMode,
                                   Vexo32u* roiTensorSrc1, Vexo32u* roiTensorSrc2, vexoHandle_t handle,
                                   VexoBackend backend);
VexoStatus vexot_tensor_subtract_tensor(VexoPtr_t srcPtr1, VexoPtr_t srcPtr2,
                                        VexotGenericDescPtr srcPtr1GenericDescPtr,
                                        VexotGenericDescPtr srcPtr2GenericDescPtr, VexoPtr_t dstPtr,
                                        VexotGenericDescPtr dstGenericDescPtr, VexotBroadcastMode broadcastMode,
                                        Vexo32u* roiTensorSrc1, Vexo32u* roiTensorSrc2, vexoHandle_t handle,
                                        VexoBackend backend);
VexoStatus vexot_tensor_multiply_tensor(VexoPtr_t srcPtr1, VexoPtr_t srcPtr2,
                                        VexotGenericDescPtr srcPtr1GenericDescPtr,
                                        VexotGenericDescPtr srcPtr2GenericDescPtr, VexoPtr_t dstPtr,
                                        VexotGenericDescPtr dstGenericDescPtr, VexotBroadcastMode broadcastMode,
                                        Vexo32u* roiTensorSrc1, Vexo32u* roiTensorSrc2, vexoHandle_t handle,
                                        VexoBackend backend);
VexoStatus vexot_tensor_divide_tensor(VexoPtr_t srcPtr1, VexoPtr_t srcPtr2,
                                      VexotGenericDescPtr srcPtr1GenericDescPtr,
                                      VexotGenericDescPtr srcPtr2GenericDescPtr, VexoPtr_t dstPtr,
                                      VexotGenericDescPtr dstGenericDescPtr, VexotBroadcastMode broadcastMode,
                                      Vexo32u* roiTensorSrc1, Vexo32u* roiTensorSrc2, vexoHandle_t handle,
                                      VexoBackend backend);

VexoStatus vexot_log(VexoPtr_t srcPtr, VexotGenericDescPtr srcGenericDescPtr, VexoPtr_t dstPtr,
                     VexotGenericDescPtr dstGenericDescPtr, Vexo32u* roiTensor, vexoHandle_t handle,
                     VexoBackend backend);
VexoStatus vexot_log1p(VexoPtr_t srcPtr, VexotGenericDescPtr srcGenericDescPtr, VexoPtr_t dstPtr,
                       VexotGenericDescPtr dstGenericDescPtr, Vexo32u* roiTensor, vexoHandle_t handle,
                       VexoBackend backend);

#endif
