// Entry points of the library; included by vexo.h.
#ifndef VEXOT_TENSOR_DISTORTION_AUGMENTATIONS_H
#define VEXOT_TENSOR_DISTORTION_AUGMENTATIONS_H

/* Perspective warp, lens, compression and phase distortions.
 *
 * Every operation reads each image's region of interest where it lies in the
 * source and writes a region-sized result at the top-left corner of the
 * destination image; the rest of the destination is left as it is. Element
 * types U8, F16, F32 and I8; source and destination have the same type and
 * channel count (their layouts may differ). Per-image parameter arrays and the
 * region array are read from host memory (pinned memory on the Tavu backend)
 * when the work runs: on the Tavu backend they must stay valid until the
 * handle's stream has been synchronised.
 *
 * The resampling operations (perspective warp, lens correction, fisheye) take
 * a texel outside the image's region as black (0; -128 for I8), also where the
 * image has pixels there, and a source point that is not finite as outside.
 * Integer results are rounded to nearest (ties to even) and saturate; F16 and
 * F32 results are clamped to [0, 1].
 *
 * Refusals, made at call time on both backends, one status per kind of fault:
 * - handle null, destroyed or of the other backend: the handle check's status;
 * - operand pointer or descriptor unusable: the operand check's status;
 * - element type other than U8, F16, F32, I8, or source and destination types
 *   differing: VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE;
 * - source and destination channel counts differing: VEXO_ERROR_INVALID_DST_CHANNELS;
 * - fewer destination images than source images: VEXO_ERROR_INVALID_DST_DIMS;
 * - a parameter, table or region array null, in device memory or too short:
 *   VEXO_ERROR_INVALID_ARGUMENTS;
 * - a region outside its source image: VEXO_ERROR_OUT_OF_BOUND_SRC_ROI;
 * - a region larger than the destination image: VEXO_ERROR_INSUFFICIENT_DST_BUFFER_LENGTH;
 * - an interpolation type other than NEAREST_NEIGHBOR and BILINEAR:
 *   VEXO_ERROR_NOT_IMPLEMENTED;
 * - a lens table descriptor that is not F32 or not one value per source pixel:
 *   VEXO_ERROR_INVALID_PARAMETER_DATATYPE (type) or VEXO_ERROR_INVALID_DIM_LENGTHS (shape). */

/* Inverse map about the region's centre (cx, cy) = (w / 2, h / 2), integer
 * halves: the offset (dx, dy) of an output pixel from the block's centre maps
 * to the source point (m0 dx + m1 dy + m2, m3 dx + m4 dy + m5) / (m6 dx + m7 dy + m8)
 * plus the region's origin and centre. 9 row-major matrix entries per image. */
VexoStatus vexot_warp_perspective(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                                  VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                                  Vexo32f* perspectiveTensor, VexotInterpolationType interpolationType,
                                  VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                                  vexoHandle_t handle, VexoBackend backend);

/* Fisheye inscribed in each region: an output point at normalised radius r
 * shows the source point in the same direction at radius
 * (r + 1 - sqrt(1 - r^2)) / 2; points outside the inscribed ellipse are black.
 * Nearest-neighbour sampling, single-precision map with the fast inverse
 * square root. */
VexoStatus vexot_fisheye(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                         VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                         VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                         vexoHandle_t handle, VexoBackend backend);

/* Radial-tangential lens correction (k1, k2, p1, p2, k3, k4, k5, k6 per image,
 * 8 values; camera matrix [fx 0 cx; 0 fy cy; 0 0 1] per image, 9 values, of
 * which fx, cx, fy, cy are read). The output pixel (i, j), counted from the
 * block's corner, is used as a pixel of the camera model; the source point is
 * absolute in the image. Bilinear sampling. The row and column tables (one
 * F32 value per pixel of every whole image, described by tableDescPtr) are the
 * operation's workspace: the library may write them and reads nothing from
 * them. */
VexoStatus vexot_lens_correction(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                                 VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                                 Vexo32f* rowRemapTable, Vexo32f* colRemapTable,
                                 VexotDescPtr tableDescPtr,
                                 Vexo32f* cameraMatrixTensor, Vexo32f* distortionCoeffsTensor,
                                 VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                                 vexoHandle_t handle, VexoBackend backend);

/* Baseline JPEG round trip of each region, without entropy coding, at the
 * image's quality (1..100; values outside act as the nearest bound): YCbCr
 * with 2x2 chroma subsampling for three channels (independent luminance
 * planes otherwise), 8x8 DCT tiles from the region's corner with edge
 * replication, the standard quantisation tables scaled by the quality. */
VexoStatus vexot_jpeg_compression_distortion(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                                             VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                                             Vexo32s* qualityTensor,
                                             VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                                             vexoHandle_t handle, VexoBackend backend);

/* atan2(first, second) scaled from [0, pi/2] onto the element type's range
 * (I8 values moved up by 128 first and the result back); both sources share
 * srcDescPtr. */
VexoStatus vexot_phase(VexoPtr_t srcPtr1, VexoPtr_t srcPtr2, VexotDescPtr srcDescPtr,
                       VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                       VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                       vexoHandle_t handle, VexoBackend backend);

#endif
