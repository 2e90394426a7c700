// Entry points of the library; included by vexo.h.
#ifndef VEXOT_TENSOR_ARITHMETIC_OPERATIONS_H
#define VEXOT_TENSOR_ARITHMETIC_OPERATIONS_H

/* Magnitude of two images, element by element: sqrt(a*a + b*b).
 * Integer types round to nearest and saturate (I8 works on the values moved up
 * by 128 and moves the result back); F16 and F32 results are capped at 1.0.
 * Each image's region is read where it lies in the sources (both described by
 * srcDescPtr) and its result is written at the top-left corner of the
 * destination image. */
VexoStatus vexot_magnitude(VexoPtr_t srcPtr1, VexoPtr_t srcPtr2, VexotDescPtr srcDescPtr,
                           VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                           VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                           vexoHandle_t handle, VexoBackend backend);

#endif
