// Entry points of the library; included by vexo.h.
#ifndef VEXOT_TENSOR_MORPHOLOGICAL_OPERATIONS_H
#define VEXOT_TENSOR_MORPHOLOGICAL_OPERATIONS_H

/* Morphology: dilate and erode.
 *
 * Each output pixel of an image's region is the largest (dilate) or smallest
 * (erode) value of the kernelSize x kernelSize window around it; the window's
 * rows and columns are clamped into the region, so pixels outside the region
 * never enter a result. Channels are independent. The result, region-sized, is
 * written at the top-left corner of the destination image; the rest of the
 * destination is left as it is. The source is found at offsetInBytes of its
 * descriptor from srcPtr; source and destination share element type and
 * channel count (U8, F16, F32, I8, I16), their layouts may differ.
 *
 * vexot_dilate and vexot_erode take the backend; vexot_dilate_host and
 * vexot_erode_host run on the host backend and need a host handle. The region
 * array is read from host memory (pinned memory on the Tavu backend) when the
 * work runs.
 *
 * Refusals, made at call time: an unknown or destroyed handle, a null
 * pointer, a malformed descriptor or a region array in device memory,
 * VEXO_ERROR_INVALID_ARGUMENTS; a backend that is not the handle's (for the
 * _host forms: a handle of another backend) or an operand not in the
 * backend's memory, VEXO_ERROR_INCOMPATIBLE_BACKEND; an operand buffer
 * smaller than its descriptor (offset included),
 * VEXO_ERROR_INSUFFICIENT_DST_BUFFER_LENGTH; a kernelSize
 * that is even or 0, VEXO_ERROR_INVALID_ARGUMENTS; differing element types,
 * VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE; differing channel counts,
 * VEXO_ERROR_INVALID_DST_CHANNELS; a region outside its image,
 * VEXO_ERROR_OUT_OF_BOUND_SRC_ROI; a region larger than the destination image,
 * VEXO_ERROR_INSUFFICIENT_DST_BUFFER_LENGTH. A region found invalid when the
 * work runs skips that image with a message on standard error. */

VexoStatus vexot_dilate(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                        VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                        Vexo32u kernelSize,
                        VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                        vexoHandle_t handle, VexoBackend backend);

VexoStatus vexot_erode(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                       VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                       Vexo32u kernelSize,
                       VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                       vexoHandle_t handle, VexoBackend backend);

VexoStatus vexot_dilate_host(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                             VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                             Vexo32u kernelSize,
                             VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                             vexoHandle_t handle);

VexoStatus vexot_erode_host(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                            VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                            Vexo32u kernelSize,
                            VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                            vexoHandle_t handle);

#endif
