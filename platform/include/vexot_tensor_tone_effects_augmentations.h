// Entry points of the library; included by vexo.h.
#ifndef VEXOT_TENSOR_TONE_EFFECTS_AUGMENTATIONS_H
#define VEXOT_TENSOR_TONE_EFFECTS_AUGMENTATIONS_H

/* Tone and distortion effects. Every per-image parameter array holds one
 * value per image of the batch and is read from host memory (pinned memory on
 * the Tavu backend), as is the region array; on the Tavu backend both must
 * stay valid until the handle's stream has been synchronised. Source and
 * destination share one element type (U8, F16, F32 or I8) and one channel
 * count. Each image's region is read
 * where it lies in the source and its result is written at the top-left
 * corner of the destination image; the rest of the destination is left as it
 * is. Integer results are rounded to nearest (ties to even) and saturate;
 * F16 and F32 results are clamped to [0, 1].
 *
 * Refusals, checked at call time on both backends:
 *   a handle, operand, descriptor or array the shared checks refuse: their
 *     status (VEXO_ERROR_INVALID_ARGUMENTS, VEXO_ERROR_INCOMPATIBLE_BACKEND, ...);
 *   an element type the operation does not take, or source and destination
 *     types that differ: VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE;
 *   source and destination channel counts that differ: VEXO_ERROR_INVALID_DST_CHANNELS;
 *   a region outside its source image: VEXO_ERROR_OUT_OF_BOUND_SRC_ROI;
 *   a scalar or per-image parameter outside its range: VEXO_ERROR_INVALID_ARGUMENTS.
 * A per-image parameter found out of range when the work runs (the array
 * changed after the call) skips its image, reported on the diagnostic
 * channel. */

/* Each region shrunk to an intermediate grid of max(1, trunc(extent * (100 -
 * pixelationPercentage) / 100)) along each axis by bilinear sampling at the
 * centres of the stretches, and enlarged back by nearest-neighbour sampling.
 * scratchPtr: a working buffer of 4 bytes per element of the source batch
 * (n * nStride elements), device memory on the Tavu backend. The percentage
 * lies in [0, 100]. */
VexoStatus vexot_pixelate(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                          VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                          VexoPtr_t scratchPtr, Vexo32f pixelationPercentage,
                          VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                          vexoHandle_t handle, VexoBackend backend);

/* The levelBitsTensor[n] (0..8) highest bits of every value's 8-bit code kept:
 * U8 directly, I8 offset by 128, F16 and F32 scaled by 255 and rounded. */
VexoStatus vexot_posterize(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                           VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                           Vexo8u* levelBitsTensor,
                           VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                           vexoHandle_t handle, VexoBackend backend);

/* Values at or above thresholdTensor[n] on the [0, 1] intensity scale
 * inverted (for the 8-bit types against round(255 * threshold)). */
VexoStatus vexot_solarize(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                          VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                          Vexo32f* thresholdTensor,
                          VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                          vexoHandle_t handle, VexoBackend backend);

/* Every element multiplied by exp(-intensity / 4 * (dx^2 + dy^2) / radius^2),
 * (dx, dy) the offset from the region's centre pixel (floor(w/2), floor(h/2))
 * and radius the larger of the two, on the unit intensity scale. A region of one pixel
 * has no radius: VEXO_ERROR_ZERO_DIVISION. */
VexoStatus vexot_vignette(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                          VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                          Vexo32f* intensityTensor,
                          VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                          vexoHandle_t handle, VexoBackend backend);

/* Output pixel (x, y) of a region at (x0, y0) reads the source texel nearest
 * (x0 + x + amplitudeX * sin(frequencyX * y + phaseX), y0 + y + amplitudeY *
 * cos(frequencyY * x + phaseY)), black where that lies outside the region. */
VexoStatus vexot_water(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                       VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                       Vexo32f* amplitudeXTensor, Vexo32f* amplitudeYTensor,
                       Vexo32f* frequencyXTensor, Vexo32f* frequencyYTensor,
                       Vexo32f* phaseXTensor, Vexo32f* phaseYTensor,
                       VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                       vexoHandle_t handle, VexoBackend backend);

#endif
