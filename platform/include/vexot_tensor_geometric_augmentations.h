// Entry points of the library; included by vexo.h.
#ifndef VEXOT_TENSOR_GEOMETRIC_AUGMENTATIONS_H
#define VEXOT_TENSOR_GEOMETRIC_AUGMENTATIONS_H

/* Crop, flip, resize, rotation, affine warp and remap.
 *
 * Every operation reads each image's region of interest where it lies in the
 * source and writes its result at the top-left corner of the destination
 * image: a region-sized block, or for the resize operations a block of the
 * image's destination size; the rest of the destination is left as it is.
 * Source and destination share element type and channel count; their layouts
 * may differ (channel c goes to channel c). Per-image parameter arrays, region
 * arrays, size arrays and remap tables are read from host memory (pinned
 * memory on the Tavu backend) when the work runs, and must stay valid until
 * the handle's stream has been synchronised.
 *
 * Sampling operations (resize family, rotate, warp affine, remap) read only
 * inside the region: a texel outside it is the element type's black (0, or
 * -128 for I8). Nearest neighbour takes the texel at floor(x + 0.5),
 * floor(y + 0.5) (halves go up); bilinear weights the four texels around the
 * point. Integer results are rounded to nearest (ties to even) and saturate;
 * F16 results are narrowed to single precision and then cut to half precision
 * (the surplus mantissa bits dropped).
 *
 * Refusals, made at call time, the same for every entry point here: an
 * unknown or destroyed handle, a null pointer, a malformed descriptor, or a
 * host-side array (parameters, regions, sizes, tables) in device memory or
 * shorter than the batch needs, VEXO_ERROR_INVALID_ARGUMENTS; a backend that
 * is not the handle's, or an operand not in the backend's memory (device
 * memory from the runtime on Tavu, anything else on the host),
 * VEXO_ERROR_INCOMPATIBLE_BACKEND; an operand buffer smaller than its
 * descriptor, VEXO_ERROR_INSUFFICIENT_DST_BUFFER_LENGTH; an element type the operation does not take
 * or differing source and destination types,
 * VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE; differing channel counts,
 * VEXO_ERROR_INVALID_DST_CHANNELS; a destination batch smaller than the
 * source's, VEXO_ERROR_INVALID_DST_DIMS; a region outside its image (or a
 * crop or patch region with a negative extent),
 * VEXO_ERROR_OUT_OF_BOUND_SRC_ROI; a result block that does not fit the
 * destination image, VEXO_ERROR_INSUFFICIENT_DST_BUFFER_LENGTH; an
 * interpolation other than NEAREST_NEIGHBOR and BILINEAR,
 * VEXO_ERROR_NOT_IMPLEMENTED; a zero standard deviation,
 * VEXO_ERROR_ZERO_DIVISION; for remap, a table descriptor whose type is not
 * F32, VEXO_ERROR_INVALID_PARAMETER_DATATYPE, and one with fewer images, rows
 * or columns than the batch and its regions, VEXO_ERROR_INVALID_ARGUMENTS.
 * A region or size array found invalid when the work runs (changed after the
 * call) skips that image with a message on standard error. Crop, crop-and-patch and flip copy stored values
 * of U8, F16, F32, I8 and I16; the other operations take U8, F16, F32 and I8. */

/* Copies each image's region. */
VexoStatus vexot_crop(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                      VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                      VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                      vexoHandle_t handle, VexoBackend backend);

/* For each image, output pixel (r, col) of the block of the destination
 * region's size: inside the patch rectangle (origin from patchRoi, extent from
 * cropRoi, placed relative to the block's corner) it is srcPtr1 at the crop
 * region's origin plus (r, col) minus the patch origin; elsewhere srcPtr2 at
 * the destination region's origin plus (r, col). A pixel whose output or
 * source position lies outside the image is left as it is. Both sources share
 * srcDescPtr. */
VexoStatus vexot_crop_and_patch(VexoPtr_t srcPtr1, VexoPtr_t srcPtr2, VexotDescPtr srcDescPtr,
                                VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                                VexotROIPtr dstRoiTensor, VexotROIPtr cropRoiTensor,
                                VexotROIPtr patchRoiTensor, VexotRoiType roiType,
                                vexoHandle_t handle, VexoBackend backend);

/* multiplier * v + offset per image and source channel (index n * c + ch),
 * the offset on the 8-bit scale (I8 moved up by 128 and back, F16 and F32
 * given offset / 255, not clamped); mirrorTensor[n] != 0 mirrors the region
 * left to right. */
VexoStatus vexot_crop_mirror_normalize(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                                       VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                                       Vexo32f* offsetTensor, Vexo32f* multiplierTensor,
                                       Vexo32u* mirrorTensor,
                                       VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                                       vexoHandle_t handle, VexoBackend backend);

/* Mirrors each image's region left to right where horizontalTensor[n] != 0 and
 * top to bottom where verticalTensor[n] != 0. */
VexoStatus vexot_flip(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                      VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                      Vexo32u* horizontalTensor, Vexo32u* verticalTensor,
                      VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                      vexoHandle_t handle, VexoBackend backend);

/* Scales each image's region to dstImgSizes[n] by pixel-centre mapping, the
 * sample point clamped into the region; results clamped to the stored range
 * (F16 and F32 to [0, 1]). */
VexoStatus vexot_resize(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                        VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                        VexotImagePatchPtr dstImgSizes, VexotInterpolationType interpolationType,
                        VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                        vexoHandle_t handle, VexoBackend backend);

/* vexot_resize, each result mirrored left to right where mirrorTensor[n] != 0. */
VexoStatus vexot_resize_crop_mirror(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                                    VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                                    VexotImagePatchPtr dstImgSizes,
                                    VexotInterpolationType interpolationType,
                                    Vexo32u* mirrorTensor,
                                    VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                                    vexoHandle_t handle, VexoBackend backend);

/* The mirrored resize, each interpolated value then normalised as
 * (v - mean) / stdDev per image and channel (index n * c + ch), the mean on
 * the 8-bit scale (I8 moved up by 128 and back, F16 and F32 given mean / 255,
 * not clamped). */
VexoStatus vexot_resize_mirror_normalize(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                                         VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                                         VexotImagePatchPtr dstImgSizes,
                                         VexotInterpolationType interpolationType,
                                         Vexo32f* meanTensor, Vexo32f* stdDevTensor,
                                         Vexo32u* mirrorTensor,
                                         VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                                         vexoHandle_t handle, VexoBackend backend);

/* Turns each image's region by angleDegTensor[n] degrees (counter-clockwise on
 * screen) about its pixel (floor(w / 2), floor(h / 2)); results clamped to the
 * stored range. */
VexoStatus vexot_rotate(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                        VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                        Vexo32f* angleDegTensor, VexotInterpolationType interpolationType,
                        VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                        vexoHandle_t handle, VexoBackend backend);

/* Six coefficients per image (affineTensor + 6n): output pixel p of the block
 * reads the source at region origin + pivot + M (p - pivot) + (m2, m5), M the
 * left 2 x 2 part, the pivot (floor(w / 2), floor(h / 2)); no inversion. */
VexoStatus vexot_warp_affine(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                             VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                             Vexo32f* affineTensor, VexotInterpolationType interpolationType,
                             VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                             vexoHandle_t handle, VexoBackend backend);

/* Output pixel (j, i) of image n's block reads the source at the absolute
 * position (colRemapTable, rowRemapTable)[n * nStride + j * hStride +
 * i * wStride], the strides those of tableDescPtr (an F32 descriptor whose h
 * and w cover every region). Both tables are host memory on both backends. */
VexoStatus vexot_remap(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                       VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                       Vexo32f* rowRemapTable, Vexo32f* colRemapTable,
                       VexotDescPtr tableDescPtr, VexotInterpolationType interpolationType,
                       VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                       vexoHandle_t handle, VexoBackend backend);

#endif
