// Entry points of the library; included by vexo.h.
#ifndef VEXOT_TENSOR_DATA_EXCHANGE_OPERATIONS_H
#define VEXOT_TENSOR_DATA_EXCHANGE_OPERATIONS_H

/* Data exchange: demosaicing, channel permutation, copy, greyscale, YUV to RGB.
 *
 * Operands are image batches described by their descriptors (device memory on
 * the Tavu backend); the arrays the library reads on the host side (regions,
 * permutations) are read when the work runs and must stay valid until the
 * handle's stream has been synchronised.
 *
 * Refusals (checked at call time, before any memory is touched):
 *   VEXO_ERROR_INVALID_ARGUMENTS: bad handle, null or unusable descriptor,
 *     array or pointer, an unknown region type, an unknown Bayer pattern, a
 *     YUV size, pitch or descriptor that does not describe the call;
 *   VEXO_ERROR_INCOMPATIBLE_BACKEND / _NOT_IMPLEMENTED: backend of another
 *     handle or memory, unknown backend; a border rule other than
 *     REFLECT_NO_EDGE for demosaicing;
 *   VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE: source and destination types
 *     differ, or a type the operation does not handle;
 *   VEXO_ERROR_INVALID_SRC_CHANNELS / VEXO_ERROR_INVALID_DST_CHANNELS: a
 *     channel count the operation does not take;
 *   VEXO_ERROR_INVALID_DST_DIMS: a destination batch, height or width smaller
 *     than the source's;
 *   VEXO_ERROR_OUT_OF_BOUND_SRC_ROI: a region not inside its source image, or
 *     (demosaicing) narrower or lower than two pixels;
 *   VEXO_ERROR_INSUFFICIENT_DST_BUFFER_LENGTH: an operand buffer too small. */

typedef enum VexotBayerPattern VEXO_INT_ENUM {
    VexotBayerPattern_RGGB = 0,
    VexotBayerPattern_BGGR = 1,
    VexotBayerPattern_GRBG = 2,
    VexotBayerPattern_GBRG = 3
} VexotBayerPattern;

/* Channel order of a three-channel image: red first or blue first. */
enum class VexotSubpixelLayout : unsigned int {
    RGBtype = 0,
    BGRtype = 1
};

typedef enum VexotColorStandard VEXO_INT_ENUM {
    VexotColorStandard_BT709 = 0,
    VexotColorStandard_FCC = 4,
    VexotColorStandard_BT470BG = 5,
    VexotColorStandard_BT601 = 6,
    VexotColorStandard_SMPTE240M = 7,
    VexotColorStandard_BT2020_NCL = 9,
    VexotColorStandard_BT2020_CL = 10
} VexotColorStandard;

/* Every value other than FULL is studio range. */
typedef enum VexotColorRange VEXO_INT_ENUM {
    VexotColorRange_STUDIO = 0,
    VexotColorRange_FULL = 2
} VexotColorRange;

/* One-channel Bayer mosaic (NCHW) to three channels: each image's region is
 * demosaiced as an image of its own (the mosaic phase anchored at the
 * region's top-left corner, neighbours outside the region mirrored back into
 * it without repeating the edge: REFLECT_NO_EDGE, the only border taken) by
 * bilinear interpolation. Regions are at least 2 x 2. U8, I8, F16, F32. */
VexoStatus vexot_bayer_to_rgb(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                              VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                              VexotBayerPattern bayerPattern, VexotImageBorderType borderType,
                              VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                              vexoHandle_t handle, VexoBackend backend);

/* Destination channel c of every pixel of image n takes source channel
 * permutationTensor[3n + c] (each below 3), copied as stored. Whole images of
 * three channels; the array holds three entries per image. */
VexoStatus vexot_channel_permute(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                                 VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                                 Vexo32u* permutationTensor,
                                 vexoHandle_t handle, VexoBackend backend);

/* Copies whole images as stored; the layouts of the two descriptors may
 * differ (each element keeps its logical position). Any element type, equal
 * on both sides. */
VexoStatus vexot_copy(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                      VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                      vexoHandle_t handle, VexoBackend backend);

/* Three-channel images to one-channel grey images: 0.299 R + 0.587 G +
 * 0.114 B on the stored values, rounded (ties to even) and saturated for U8
 * and I8, clamped to [0, 1] for F16 and F32. Whole images. */
VexoStatus vexot_color_to_greyscale(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                                    VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                                    VexotSubpixelLayout srcSubpixelLayout,
                                    vexoHandle_t handle, VexoBackend backend);

/* Semi-planar YUV 4:2:0 (a luma plane, a half-height plane of interleaved U,
 * V pairs each shared by two adjacent columns) to packed RGB bytes. The
 * buffers are addressed by the byte pitches alone: luma row y at
 * y * srcYPitch, chroma row r at r * srcUVPitch, destination row y at
 * y * dstPitch (3 * width colour bytes; the rest of each row is not written).
 * The descriptors name the U8 one-channel source and three-channel packed
 * destination of height x width; their strides are not used. width and
 * height are even, height at least 2.
 *   vexot_yuv_to_rgb: luma row y takes chroma row y / 2;
 *   vexot_yuv_to_rgb_linear_v: even luma rows average chroma rows y/2 - 1 and
 *     y/2 (clamped to the plane), odd rows take y / 2;
 *   vexot_yuv_to_rgb_cubic_v: a four-tap vertical filter in 32-bit fixed
 *     point with Q16 colour coefficients. */
VexoStatus vexot_yuv_to_rgb(VexoPtr_t srcYPtr, VexoPtr_t srcUVPtr, VexotDescPtr srcDescPtr,
                            VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                            Vexo32u srcYPitch, Vexo32u srcUVPitch, Vexo32u dstPitch,
                            Vexo32u width, Vexo32u height,
                            VexotColorStandard colorStandard, VexotColorRange colorRange,
                            vexoHandle_t handle, VexoBackend backend);
VexoStatus vexot_yuv_to_rgb_linear_v(VexoPtr_t srcYPtr, VexoPtr_t srcUVPtr, VexotDescPtr srcDescPtr,
                                     VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                                     Vexo32u srcYPitch, Vexo32u srcUVPitch, Vexo32u dstPitch,
                                     Vexo32u width, Vexo32u height,
                                     VexotColorStandard colorStandard, VexotColorRange colorRange,
                                     vexoHandle_t handle, VexoBackend backend);
VexoStatus vexot_yuv_to_rgb_cubic_v(VexoPtr_t srcYPtr, VexoPtr_t srcUVPtr, VexotDescPtr srcDescPtr,
                                    VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                                    Vexo32u srcYPitch, Vexo32u srcUVPitch, Vexo32u dstPitch,
                                    Vexo32u width, Vexo32u height,
                                    VexotColorStandard colorStandard, VexotColorRange colorRange,
                                    vexoHandle_t handle, VexoBackend backend);

#endif
