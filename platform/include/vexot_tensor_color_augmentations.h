// Entry points of the library; included by vexo.h.
#ifndef VEXOT_TENSOR_COLOR_AUGMENTATIONS_H
#define VEXOT_TENSOR_COLOR_AUGMENTATIONS_H

/* Colour point operations. Every per-image parameter array holds one value per
 * image of the batch and is read from host memory (pinned memory on the Tavu
 * backend), as is the region array; on the Tavu backend both must stay valid
 * until the handle's stream has been synchronised.
 *
 * Intensity parameters given "on the 8-bit scale" apply unchanged to U8, to I8
 * values moved up by 128, and divided by 255 to the unit-range values of F16
 * and F32. Integer results are rounded to nearest (ties to even) and saturate;
 * F16 and F32 results are clamped to [0, 1].
 *
 * Each image's region is read where it lies in the source and its result is
 * written at the top-left corner of the destination image; the rest of the
 * destination is left as it is. */

/* alpha * v + beta; beta on the 8-bit scale. */
VexoStatus vexot_brightness(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                            VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                            Vexo32f* alphaTensor, Vexo32f* betaTensor,
                            VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                            vexoHandle_t handle, VexoBackend backend);

/* (v - center) * contrastFactor + center; center on the 8-bit scale. */
VexoStatus vexot_contrast(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                          VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                          Vexo32f* contrastFactorTensor, Vexo32f* contrastCenterTensor,
                          VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                          vexoHandle_t handle, VexoBackend backend);

/* v * 2^exposureFactor on the unit intensity scale. */
VexoStatus vexot_exposure(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                          VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                          Vexo32f* exposureFactorTensor,
                          VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                          vexoHandle_t handle, VexoBackend backend);

/* v ^ gamma on the unit intensity scale. */
VexoStatus vexot_gamma_correction(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                                  VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                                  Vexo32f* gammaTensor,
                                  VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                                  vexoHandle_t handle, VexoBackend backend);

/* alpha * s1 + (1 - alpha) * s2 on the stored values; both sources share
 * srcDescPtr. */
VexoStatus vexot_blend(VexoPtr_t srcPtr1, VexoPtr_t srcPtr2, VexotDescPtr srcDescPtr,
                       VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                       Vexo32f* alphaTensor,
                       VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                       vexoHandle_t handle, VexoBackend backend);

/* alpha * (v - c) + c, c the image's colour component of the element's channel
 * (R, G, B for channels 0, 1, 2) on the 8-bit scale. Three-channel images. */
VexoStatus vexot_color_cast(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                            VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                            VexotRGB* rgbTensor, Vexo32f* alphaTensor,
                            VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                            vexoHandle_t handle, VexoBackend backend);

/* Adds the image's adjustment (8-bit steps) to channel 0 and subtracts it from
 * channel 2; channel 1 passes unchanged. Three-channel images. */
VexoStatus vexot_color_temperature(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                                   VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                                   Vexo32s* adjustmentValueTensor,
                                   VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                                   vexoHandle_t handle, VexoBackend backend);

#endif
