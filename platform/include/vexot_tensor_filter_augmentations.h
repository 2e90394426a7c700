// Entry points of the library; included by vexo.h.
#ifndef VEXOT_TENSOR_FILTER_AUGMENTATIONS_H
#define VEXOT_TENSOR_FILTER_AUGMENTATIONS_H

/* Smoothing and edge filters. Each replaces every pixel of an image's region
 * of interest by a value computed from the kernelSize x kernelSize window
 * around it; the window is clamped into the region (a window reaching past
 * the region's edge sees the region's edge pixels repeated, pixels of the
 * image outside the region never contribute). The region is read where it
 * lies in the source, the source images starting offsetInBytes bytes into the
 * source buffer, and the region-sized result is written at the top-left
 * corner of the destination image; the rest of the destination is left as it
 * is. Source and destination share one element type (U8, F16, F32 or I8) and
 * one channel count. Integer results are rounded to nearest (ties to even)
 * and saturate; F16 and F32 results are clamped to [0, 1]. Per-image
 * parameter arrays (one value per image) and the region array are read from
 * host memory (pinned memory on the Tavu backend) and must stay valid until
 * the handle's stream has been synchronised.
 *
 * Refusals, checked at call time on both backends:
 *   a handle, operand, descriptor or array the shared checks refuse: their
 *     status (VEXO_ERROR_INVALID_ARGUMENTS, VEXO_ERROR_INCOMPATIBLE_BACKEND, ...);
 *   an element type the filters do not take, or source and destination types
 *     that differ: VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE;
 *   source and destination channel counts that differ: VEXO_ERROR_INVALID_DST_CHANNELS;
 *   a region outside its source image: VEXO_ERROR_OUT_OF_BOUND_SRC_ROI;
 *   a border type other than REPLICATE: VEXO_ERROR_NOT_IMPLEMENTED;
 *   a kernel size other than 3, 5, 7 or 9 (the Sobel filter: other than 3), a
 *     filter type out of range, or a standard deviation that is not positive
 *     and finite: VEXO_ERROR_INVALID_ARGUMENTS.
 * A standard deviation found out of range when the work runs (the array
 * changed after the call) skips its image, reported on the diagnostic
 * channel. */

/* VexotImageBorderType (vexo.h): how a filter treats the window beyond the region's edge. */

/* Weighted mean of the window: tap weight exp(-(dx^2 + dy^2) / (2 sigmaS^2)) *
 * exp(-d^2 / (2 sigmaR^2)), d the tap's difference from the pixel's own
 * value in stored units (so the range sigma of F16 and F32 is on the unit
 * scale). Sigmas are computed in double precision, however small. */
VexoStatus vexot_bilateral_filter(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                                  VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                                  Vexo32f* stdDevSpaceTensor, Vexo32f* stdDevRangeTensor,
                                  Vexo32u kernelSize, VexotImageBorderType borderType,
                                  VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                                  vexoHandle_t handle, VexoBackend backend);

/* Mean of the window. */
VexoStatus vexot_box_filter(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                            VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                            Vexo32u kernelSize, VexotImageBorderType borderType,
                            VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                            vexoHandle_t handle, VexoBackend backend);

/* Window weighted by the normalised Gaussian exp(-(dx^2 + dy^2) / (2 sigma^2)),
 * sigma = stdDevTensor[n] pixels. */
VexoStatus vexot_gaussian_filter(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                                 VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                                 Vexo32f* stdDevTensor, Vexo32u kernelSize,
                                 VexotImageBorderType borderType,
                                 VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                                 vexoHandle_t handle, VexoBackend backend);

/* Median of the window: one of its own values, stored unchanged. */
VexoStatus vexot_median_filter(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                               VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                               Vexo32u kernelSize, VexotImageBorderType borderType,
                               VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                               vexoHandle_t handle, VexoBackend backend);

/* Emboss: the window weighted by the emboss taps of its size (summing to 1,
 * positive towards the top left), scaled by min(strengthTensor[n], 2). I8
 * windows are weighted on values moved up by 128 and the result moved back. */
VexoStatus vexot_emboss(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                        VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                        Vexo32f* strengthTensor, Vexo32u kernelSize,
                        VexotImageBorderType borderType,
                        VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                        vexoHandle_t handle, VexoBackend backend);

/* 3 x 3 Prewitt gradient, unscaled: prewittType 0 the x gradient (right
 * column minus left column), 1 the y gradient (lower row minus upper row), 2
 * the magnitude. I8 values are moved up by 128 and the result back. */
VexoStatus vexot_prewitt_filter(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                                VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                                Vexo32u prewittType, VexotImageBorderType borderType,
                                VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                                vexoHandle_t handle, VexoBackend backend);

/* 3 x 3 Sobel gradient (rows or columns weighted 1, 2, 1), unscaled:
 * sobelType 0 the x gradient, 1 the y gradient, any other value the magnitude;
 * kernelSize 3; the border is always REPLICATE. I8 as for Prewitt. */
VexoStatus vexot_sobel_filter(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                              VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                              Vexo32u sobelType, Vexo32u kernelSize,
                              VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                              vexoHandle_t handle, VexoBackend backend);

#endif
