// Entry points of the library; included by vexo.h.
#ifndef VEXOT_TENSOR_COLOR_TABLE_AUGMENTATIONS_H
#define VEXOT_TENSOR_COLOR_TABLE_AUGMENTATIONS_H

/* Hue-space and table colour operations on U8, I8, F16 and F32 images (the
 * histogram equalisation U8 only, the table look-up U8 and I8 only).
 *
 * Per-image parameter arrays hold one value per image and, like the region
 * array and the table, are read from host memory (pinned memory on the Tavu
 * backend) when the work runs; on the Tavu backend they must stay valid until
 * the handle's stream has been synchronised. Each image's region is read where
 * it lies in the source and its result is written at the top-left corner of
 * the destination image; nothing else of the destination is written.
 *
 * The colour operations work on the unit scale: U8 v/255, I8 (v+128)/255, F16
 * and F32 as stored, in double precision; results go back rounded to nearest
 * (ties to even) and saturated for U8 and I8, clamped to [0, 1] for F16 and
 * F32. Channel 0 is red, 1 green and 2 blue.
 *
 * Refusals (checked at call time, on both backends):
 *   VEXO_ERROR_INVALID_ARGUMENTS: bad handle, null or unusable descriptor or
 *     array, a parameter array or table in device memory or too short, an
 *     unknown region type;
 *   VEXO_ERROR_INCOMPATIBLE_BACKEND / _NOT_IMPLEMENTED: backend of another
 *     handle or memory, unknown backend;
 *   VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE: an element type the operation does
 *     not handle, or source and destination types differ;
 *   VEXO_ERROR_INVALID_DST_CHANNELS: source and destination channel counts
 *     differ;
 *   VEXO_ERROR_INVALID_CHANNELS: a channel count the operation does not take
 *     (hue, saturation and colour twist need three channels; histogram
 *     equalisation one or three);
 *   VEXO_ERROR_OUT_OF_BOUND_SRC_ROI: a region not inside its source image;
 *   VEXO_ERROR_INSUFFICIENT_DST_BUFFER_LENGTH: a region larger than the
 *     destination image, or an operand buffer too small for its descriptor. */

/* A 3x3 colour matrix plus offset on the unit scale: the hue rotation by
 * hueTensor degrees and the saturation factor (on the luma weights 0.299,
 * 0.587, 0.114), all scaled by 1 + contrast; brightness is the offset. One
 * channel images get only the gain 1 + contrast and the offset. */
VexoStatus vexot_color_jitter(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                              VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                              Vexo32f* brightnessTensor, Vexo32f* contrastTensor,
                              Vexo32f* hueTensor, Vexo32f* saturationTensor,
                              VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                              vexoHandle_t handle, VexoBackend backend);

/* Rotates the HSV hue by hueTensor degrees, scales the HSV saturation by
 * saturationTensor (clamped to [0, 1]), then brightness * v + contrast / 255
 * on the unit scale. Three-channel images. */
VexoStatus vexot_color_twist(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                             VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                             Vexo32f* brightnessTensor, Vexo32f* contrastTensor,
                             Vexo32f* hueTensor, Vexo32f* saturationTensor,
                             VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                             vexoHandle_t handle, VexoBackend backend);

/* Rotates the HSV hue of every pixel by the image's angle in degrees.
 * Three-channel images. */
VexoStatus vexot_hue(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                     VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                     Vexo32f* hueTensor,
                     VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                     vexoHandle_t handle, VexoBackend backend);

/* Scales the HSV saturation of every pixel by the image's factor, clamped to
 * [0, 1]. Three-channel images. */
VexoStatus vexot_saturation(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                            VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                            Vexo32f* saturationFactorTensor,
                            VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                            vexoHandle_t handle, VexoBackend backend);

/* Per image: a 256-bin histogram of the region (of the full-range luma for
 * three channels), its cumulative distribution mapped onto 0..255, and the
 * region remapped through it (three channels: the luma remapped, the pixel
 * rebuilt from it and its own chroma). U8 only. */
VexoStatus vexot_histogram_equalize(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                                    VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                                    VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                                    vexoHandle_t handle, VexoBackend backend);

/* Every element becomes the entry of lutPtr its value selects: U8 v selects
 * entry v, I8 v entry v + 128. The table holds 65536 entries of the image's
 * element type, in host memory, shared by the whole batch. U8 and I8. */
VexoStatus vexot_lut(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                     VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                     VexoPtr_t lutPtr,
                     VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                     vexoHandle_t handle, VexoBackend backend);

#endif
