// Entry points of the library; included by vexo.h.
#ifndef VEXOT_TENSOR_LOGICAL_OPERATIONS_H
#define VEXOT_TENSOR_LOGICAL_OPERATIONS_H

/* Bitwise operations on 8-bit images (U8, I8), bit by bit on the stored bytes.
 * Each image's region is read where it lies in the sources (both described by
 * srcDescPtr) and its result is written at the top-left corner of the
 * destination image. */
VexoStatus vexot_bitwise_and(VexoPtr_t srcPtr1, VexoPtr_t srcPtr2, VexotDescPtr srcDescPtr,
                             VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                             VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                             vexoHandle_t handle, VexoBackend backend);
VexoStatus vexot_bitwise_or(VexoPtr_t srcPtr1, VexoPtr_t srcPtr2, VexotDescPtr srcDescPtr,
                            VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                            VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                            vexoHandle_t handle, VexoBackend backend);
VexoStatus vexot_bitwise_xor(VexoPtr_t srcPtr1, VexoPtr_t srcPtr2, VexotDescPtr srcDescPtr,
                             VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                             VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                             vexoHandle_t handle, VexoBackend backend);
VexoStatus vexot_bitwise_not(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                             VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                             VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                             vexoHandle_t handle, VexoBackend backend);

#endif
