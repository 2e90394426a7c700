// Entry points of the library; included by vexo.h.
#ifndef VEXOT_TENSOR_VOXEL_OPERATIONS_H
#define VEXOT_TENSOR_VOXEL_OPERATIONS_H

/* Voxel operations.
 *
 * Operands are 5-d generic descriptors, NCDHW ([n, c, d, h, w]) or NDHWC
 * ([n, d, h, w, c]); source and destination have the same extents, layout
 * and element type. Each sample's 3-D region (roiType: XYZWHD, or LTFRBB with
 * an inclusive far corner) is read where it lies in the source, every
 * channel on its own, and its result is written at the origin of the same
 * sample and channel of the destination; nothing else is written. Per-sample
 * arrays and regions are host arrays (pinned on the Tavu backend), checked
 * when the call is made and read when the work runs (a sample whose region or
 * parameters no longer fit then is skipped and reported on standard error).
 *
 * Refusals, the same on both backends:
 *   handle null or destroyed ........................ VEXO_ERROR_INVALID_ARGUMENTS
 *   backend unknown / not the handle's .............. VEXO_ERROR_NOT_IMPLEMENTED / VEXO_ERROR_INCOMPATIBLE_BACKEND
 *   descriptor, operand memory, host array .......... as the library's shared operand checks (vexo.h)
 *   not 5 axes, or source and destination differ .... VEXO_ERROR_INVALID_SRC_DIMS
 *   layout neither NCDHW nor NDHWC ................... VEXO_ERROR_INVALID_SRC_LAYOUT
 *   element type not one the operation handles ...... VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE
 *   region type unknown ............................. VEXO_ERROR_INVALID_ARGUMENTS
 *   region negative or outside the volume ........... VEXO_ERROR_OUT_OF_BOUND_SRC_ROI
 *   out-of-contract parameter value ................. VEXO_ERROR_INVALID_ARGUMENTS
 */

/* x + addTensor[n], x - subtractTensor[n], x * mulTensor[n] and
 * fma(x, mulTensor[n], addTensor[n]) (one rounding); F32 only. */
VexoStatus vexot_add_scalar(VexoPtr_t srcPtr, VexotGenericDescPtr srcGenericDescPtr, VexoPtr_t dstPtr,
                            VexotGenericDescPtr dstGenericDescPtr, Vexo32f* addTensor, VexotROI3DPtr roiGenericPtrSrc,
                            VexotRoi3DType roiType, vexoHandle_t handle, VexoBackend backend);
VexoStatus vexot_subtract_scalar(VexoPtr_t srcPtr, VexotGenericDescPtr srcGenericDescPtr, VexoPtr_t dstPtr,
                                 VexotGenericDescPtr dstGenericDescPtr, Vexo32f* subtractTensor,
                                 VexotROI3DPtr roiGenericPtrSrc, VexotRoi3DType roiType, vexoHandle_t handle,
                                 VexoBackend backend);
VexoStatus vexot_multiply_scalar(VexoPtr_t srcPtr, VexotGenericDescPtr srcGenericDescPtr, VexoPtr_t dstPtr,
                                 VexotGenericDescPtr dstGenericDescPtr, Vexo32f* mulTensor,
                                 VexotROI3DPtr roiGenericPtrSrc, VexotRoi3DType roiType, vexoHandle_t handle,
                                 VexoBackend backend);
VexoStatus vexot_fused_multiply_add_scalar(VexoPtr_t srcPtr, VexotGenericDescPtr srcGenericDescPtr, VexoPtr_t dstPtr,
                                           VexotGenericDescPtr dstGenericDescPtr, Vexo32f* mulTensor,
                                           Vexo32f* addTensor, VexotROI3DPtr roiGenericPtrSrc, VexotRoi3DType roiType,
                                           vexoHandle_t handle, VexoBackend backend);

/* x + meanTensor[n] + stdDevTensor[n] * z with z standard normal, drawn from
 * `seed`; the mean and the deviation are on the unit scale (U8 values see
 * them times 255, then round to nearest and saturate). A negative mean or
 * deviation is out of contract. With both 0 the region is copied unchanged.
 * U8 and F32. */
VexoStatus vexot_gaussian_noise_voxel(VexoPtr_t srcPtr, VexotGenericDescPtr srcGenericDescPtr, VexoPtr_t dstPtr,
                                      VexotGenericDescPtr dstGenericDescPtr, Vexo32f* meanTensor,
                                      Vexo32f* stdDevTensor, Vexo32u seed, VexotROI3DPtr roiGenericPtrSrc,
                                      VexotRoi3DType roiType, vexoHandle_t handle, VexoBackend backend);

/* Mirrors each sample's region along x (horizontalTensor[n] nonzero), y
 * (verticalTensor[n]) and z (depthTensor[n]); values copied as stored. Any
 * element type the library handles. */
VexoStatus vexot_flip_voxel(VexoPtr_t srcPtr, VexotGenericDescPtr srcGenericDescPtr, VexoPtr_t dstPtr,
                            VexotGenericDescPtr dstGenericDescPtr, Vexo32u* horizontalTensor,
                            Vexo32u* verticalTensor, Vexo32u* depthTensor, VexotROI3DPtr roiGenericPtrSrc,
                            VexotRoi3DType roiType, vexoHandle_t handle, VexoBackend backend);

#endif
