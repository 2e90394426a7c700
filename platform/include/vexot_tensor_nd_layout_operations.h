// Entry points of the library; included by vexo.h.
#ifndef VEXOT_TENSOR_ND_LAYOUT_OPERATIONS_H
#define VEXOT_TENSOR_ND_LAYOUT_OPERATIONS_H

/* N-d concat, slice, transpose and normalize.
 *
 * Tensors are generic descriptors of 2 to 5 axes (slice and transpose also
 * take 1), batch axis first; sample axis a is descriptor axis a + 1. Element
 * strides are the descriptors' own, so padded rows are honoured. Region
 * tensors (Vexo32u) hold per sample nDim begins followed by nDim lengths; each
 * operation reads every sample's region box where it lies in its source and
 * writes the result at the origin of the destination sample. Parameter and
 * region tensors are host arrays (pinned on the Tavu backend), checked when
 * the call is made and read when the work runs; a sample whose region or
 * parameters no longer fit then is skipped and reported on standard error.
 *
 * Refusals, the same on both backends:
 *   handle null or destroyed ........................ VEXO_ERROR_INVALID_ARGUMENTS
 *   backend unknown / not the handle's .............. VEXO_ERROR_NOT_IMPLEMENTED / VEXO_ERROR_INCOMPATIBLE_BACKEND
 *   descriptor, operand memory, host array .......... as the library's shared operand checks (vexo.h)
 *   element types differ or unsupported ............. VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE
 *   operands disagree in rank or extents ............ VEXO_ERROR_INVALID_SRC_DIMS
 *   destination extents not those the call makes .... VEXO_ERROR_INVALID_DST_DIMS
 *   axis out of range / permutation not one ......... VEXO_ERROR_INVALID_AXIS
 *   region outside its sample (or, for concat, the
 *   two regions disagree off the axis) .............. VEXO_ERROR_OUT_OF_BOUND_SRC_ROI
 */

/* Concatenates each sample's region of src1 and of src2 along sample axis
 * `axis`; the output extents are src1's with the two operands' extents on the
 * axis added. Element types: any the library handles, all three equal. */
VexoStatus vexot_concat(VexoPtr_t srcPtr1, VexoPtr_t srcPtr2, VexotGenericDescPtr srcPtr1GenericDescPtr,
                        VexotGenericDescPtr srcPtr2GenericDescPtr, VexoPtr_t dstPtr,
                        VexotGenericDescPtr dstGenericDescPtr, Vexo32u axis, Vexo32u* roiTensorSrc1,
                        Vexo32u* roiTensorSrc2, vexoHandle_t handle, VexoBackend backend);

/* Per sample n, a box of extents shapeTensor[n*nDim ..] at the destination
 * origin: box element c is the source element at c + anchorTensor[n*nDim ..]
 * when that lies inside the sample's region, else the fill value (one element
 * of the tensors' type at fillValue). Without enablePadding every box must lie
 * inside its region (VEXO_ERROR_OUT_OF_BOUND_SRC_ROI otherwise). A shape entry
 * below 0 or above the destination's extent: VEXO_ERROR_INVALID_DST_DIMS.
 * Only the box elements of the destination are written. */
VexoStatus vexot_slice(VexoPtr_t srcPtr, VexotGenericDescPtr srcGenericDescPtr, VexoPtr_t dstPtr,
                       VexotGenericDescPtr dstGenericDescPtr, Vexo32s* anchorTensor, Vexo32s* shapeTensor,
                       VexoPtr_t fillValue, bool enablePadding, Vexo32u* roiTensor, vexoHandle_t handle,
                       VexoBackend backend);

/* Permutes the sample axes: destination sample axis k is source sample axis
 * permTensor[k] (nDim entries shared by every sample). The destination's
 * extents must be the permuted source extents. */
VexoStatus vexot_transpose(VexoPtr_t srcPtr, VexotGenericDescPtr srcGenericDescPtr, VexoPtr_t dstPtr,
                           VexotGenericDescPtr dstGenericDescPtr, Vexo32u* permTensor, Vexo32u* roiTensor,
                           vexoHandle_t handle, VexoBackend backend);

/* (x - mean) / stdDev * scale + shift per parameter slot: bit a of axisMask
 * reduces sample axis a (statistics gathered across it). Bit 0 of
 * computeMeanStddev computes the means from the data (else meanTensor), bit 1
 * the standard deviations (population; else stdDevTensor); the supplied
 * tensors hold batch x slots values, sample-major, and are read only where a
 * statistic is not computed. A deviation of 0 maps the slot to shift. In
 * double precision; U8 and I8 round to nearest (ties to even) and saturate.
 * Element types U8, I8, F16, F32, source and destination alike; the
 * destination has the source's extents. */
VexoStatus vexot_normalize(VexoPtr_t srcPtr, VexotGenericDescPtr srcGenericDescPtr, VexoPtr_t dstPtr,
                           VexotGenericDescPtr dstGenericDescPtr, Vexo32u axisMask, Vexo32f* meanTensor,
                           Vexo32f* stdDevTensor, Vexo8u computeMeanStddev, Vexo32f scale, Vexo32f shift,
                           Vexo32u* roiTensor, vexoHandle_t handle, VexoBackend backend);

#endif
