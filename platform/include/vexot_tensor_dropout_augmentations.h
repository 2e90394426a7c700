// Entry points of the library; included by vexo.h.
#ifndef VEXOT_TENSOR_DROPOUT_AUGMENTATIONS_H
#define VEXOT_TENSOR_DROPOUT_AUGMENTATIONS_H

/* Dropout effects on U8, I8, F16 and F32 images. Each image's region is read
 * where it lies in the source and its result is written at the top-left corner
 * of the destination image; nothing else of the destination is written. The
 * black level is -128 for I8 and 0 for the other types.
 *
 * Boxes (VexotRoiLtrb) are in absolute pixel coordinates of their image, both
 * corners inclusive; a box whose right-bottom corner lies left of or above
 * its left-top corner covers nothing. Box, count, colour and flag arrays and
 * the region array are read from host memory (pinned on the Tavu backend)
 * when the work runs and must stay valid until the handle's stream has been
 * synchronised.
 *
 * Refusals (checked at call time, on both backends):
 *   VEXO_ERROR_INVALID_ARGUMENTS: bad handle, null or unusable descriptor or
 *     array, an array in device memory or too short, an unknown region type,
 *     a box count above the slots of its image;
 *   VEXO_ERROR_INCOMPATIBLE_BACKEND / _NOT_IMPLEMENTED: backend of another
 *     handle or memory, unknown backend;
 *   VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE: source and destination types
 *     differ, or a type other than U8, I8, F16, F32;
 *   VEXO_ERROR_INVALID_DST_CHANNELS: source and destination channel counts
 *     differ;
 *   VEXO_ERROR_OUT_OF_BOUND_SRC_ROI: a region not inside its source image;
 *   VEXO_ERROR_INSUFFICIENT_DST_BUFFER_LENGTH: a region larger than the
 *     destination image, or an operand buffer too small for its descriptor. */

typedef struct VexotUintVector2D {
    Vexo32u x;
    Vexo32u y;
} VexotUintVector2D;

/* Channel c of image n is copied when dropoutTensor[n * channels + c] is not
 * 0 and blacked out when it is (channels of the source). */
VexoStatus vexot_channel_dropout(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                                 VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                                 Vexo8u* dropoutTensor,
                                 VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                                 vexoHandle_t handle, VexoBackend backend);

/* Every region pixel covered by one of the first numBoxesTensor[n] boxes of
 * image n (slot k at n * maxBoxesPerImage + k) is black in all channels. */
VexoStatus vexot_coarse_dropout(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                                VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                                VexotRoiLtrb* boxesTensor, Vexo32u* numBoxesTensor,
                                Vexo32u maxBoxesPerImage,
                                VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                                vexoHandle_t handle, VexoBackend backend);

/* Every region pixel inside a box takes the colour of the first box that
 * holds it. The boxes of the images lie back to back: image n's
 * numBoxesTensor[n] boxes follow those of the images before it, and box j of
 * the whole array has its colour at colorsTensor[j * channels + c], in the
 * image's element type. */
VexoStatus vexot_cutout_dropout(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                                VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                                VexotRoiLtrb* boxesTensor, void* colorsTensor,
                                Vexo32u* numBoxesTensor,
                                VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                                vexoHandle_t handle, VexoBackend backend);

/* Every region pixel inside one of the boxesInEachImage holes of its image
 * (slot k at n * boxesInEachImage + k) is black in all channels. maxHoleWidth
 * and maxHoleHeight, the largest hole width and height of the batch, are at
 * least 1. */
VexoStatus vexot_grid_dropout(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                              VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                              VexotRoiLtrb* boxesTensor, Vexo32u boxesInEachImage,
                              Vexo32u maxHoleWidth, Vexo32u maxHoleHeight,
                              VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                              vexoHandle_t handle, VexoBackend backend);

/* A grid of square tiles of side tileWidth, rotated by gridAngle radians and
 * shifted by translateVector, over each region (anchored at its top-left
 * pixel): the square of side tileWidth * gridRatio in the corner of every tile
 * where both wrapped coordinates are smallest is black, everything else is
 * copied. The settings hold for the whole batch. */
VexoStatus vexot_gridmask(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                          VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                          Vexo32u tileWidth, Vexo32f gridRatio, Vexo32f gridAngle,
                          VexotUintVector2D translateVector,
                          VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                          vexoHandle_t handle, VexoBackend backend);

#endif
