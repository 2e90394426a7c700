// Entry points of the library; included by vexo.h.
#ifndef VEXOT_TENSOR_ND_LOGICAL_OPERATIONS_H
#define VEXOT_TENSOR_ND_LOGICAL_OPERATIONS_H

/* N-d bitwise operations.
 *
 * Bitwise and, or and xor of two 8-bit generic tensors (U8 or I8, one type for
 * the three tensors), bit by bit on the stored bytes, the sign bit of I8
 * included. Tensors, region tensors, broadcasting and the refused faults with
 * their statuses are those of the two-operand N-d arithmetic calls
 * (vexot_tensor_nd_arithmetic_operations.h). */

VexoStatus vexot_tensor_and_tensor(VexoPtr_t srcPtr1, VexoPtr_t srcPtr2,
                                   VexotGenericDescPtr srcPtr1GenericDescPtr,
                                   VexotGenericDescPtr srcPtr2GenericDescPtr, VexoPtr_t dstPtr,
                                   VexotGenericDescPtr dstGenericDescPtr, VexotBroadcastMode broadcastMode,
                                   Vexo32u* roiTensorSrc1, Vexo32u* roiTensorSrc2, vexoHandle_t handle,
                                   VexoBackend backend);
VexoStatus vexot_tensor_or_tensor(VexoPtr_t srcPtr1, VexoPtr_t srcPtr2,
                                  VexotGenericDescPtr srcPtr1GenericDescPtr,
                                  VexotGenericDescPtr srcPtr2GenericDescPtr, VexoPtr_t dstPtr,
                                  VexotGenericDescPtr dstGenericDescPtr, VexotBroadcastMode broadcastMode,
                                  Vexo32u* roiTensorSrc1, Vexo32u* roiTensorSrc2, vexoHandle_t handle,
                                  VexoBackend backend);
VexoStatus vexot_tensor_xor_tensor(VexoPtr_t srcPtr1, VexoPtr_t srcPtr2,
                                   VexotGenericDescPtr srcPtr1GenericDescPtr,
                                   VexotGenericDescPtr srcPtr2GenericDescPtr, VexoPtr_t dstPtr,
                                   VexotGenericDescPtr dstGenericDescPtr, VexotBroadcastMode broadcastMode,
                                   Vexo32u* roiTensorSrc1, Vexo32u* roiTensorSrc2, vexoHandle_t handle,
                                   VexoBackend backend);

#endif
