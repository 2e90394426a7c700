// Entry points of the library; included by vexo.h.
#ifndef VEXOT_TENSOR_STATISTICAL_OPERATIONS_H
#define VEXOT_TENSOR_STATISTICAL_OPERATIONS_H

/* Image statistics and threshold.
 *
 * The statistics reduce each image's region of interest to one value per
 * channel and, for three-channel images, one further value over all three
 * channels. Results go to a host array the caller owns (pinned memory on the
 * Tavu backend, written by the queued work; read it after the handle's stream
 * has been synchronised): image n's value of channel c at slot n * s + c and
 * its all-channels value at slot n * 4 + 3, with s = 1 for one-channel and 4
 * for three-channel images; dstLength counts the array's slots and must be at
 * least n * s. The result element type follows the source's element type:
 *
 *   operation  U8                  I8                  F16    F32
 *   max, min   Vexo8u              Vexo8s              Vexo16f Vexo32f
 *   mean       Vexo32f             Vexo32f             Vexo32f Vexo32f
 *   stddev     Vexo32f             Vexo32f             Vexo32f Vexo32f
 *   sum        Vexo64u             Vexo64s             Vexo32f Vexo32f
 *
 * Element types U8, F16, F32 and I8; one or three channels. Region, mean and
 * bound arrays are read from host memory when the work runs.
 *
 * Refusals, made at call time on both backends, one status per kind of fault:
 * - handle null, destroyed or of the other backend: the handle check's status;
 * - operand pointer or descriptor unusable: the operand check's status;
 * - element type other than U8, F16, F32, I8 (threshold: or source and
 *   destination types differing): VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE;
 * - a channel count other than 1 and 3: VEXO_ERROR_INVALID_SRC_CHANNELS;
 * - threshold: destination channels differing: VEXO_ERROR_INVALID_DST_CHANNELS,
 *   fewer destination images: VEXO_ERROR_INVALID_DST_DIMS, a region larger
 *   than the destination image: VEXO_ERROR_INSUFFICIENT_DST_BUFFER_LENGTH;
 * - dstLength below n * s: VEXO_ERROR_INSUFFICIENT_DST_BUFFER_LENGTH;
 * - a result, mean, bound or region array null, in device memory or too
 *   short: VEXO_ERROR_INVALID_ARGUMENTS;
 * - a region outside its source image: VEXO_ERROR_OUT_OF_BOUND_SRC_ROI.
 * An image whose region is empty gets 0 in every slot. */

/* Largest value. */
VexoStatus vexot_tensor_max(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                            void* maxArr, Vexo32u maxArrLength,
                            VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                            vexoHandle_t handle, VexoBackend backend);

/* Smallest value. */
VexoStatus vexot_tensor_min(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                            void* minArr, Vexo32u minArrLength,
                            VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                            vexoHandle_t handle, VexoBackend backend);

/* Arithmetic mean. */
VexoStatus vexot_tensor_mean(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                             void* tensorMeanArr, Vexo32u tensorMeanArrLength,
                             VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                             vexoHandle_t handle, VexoBackend backend);

/* Population standard deviation about the caller's means: meanTensor holds
 * four values per image (channels 0, 1, 2 and all channels; a one-channel
 * image's mean is entry n * 4). */
VexoStatus vexot_tensor_stddev(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                               void* tensorStddevArr, Vexo32u tensorStddevArrLength,
                               Vexo32f* meanTensor,
                               VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                               vexoHandle_t handle, VexoBackend backend);

/* Sum. */
VexoStatus vexot_tensor_sum(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                            void* tensorSumArr, Vexo32u tensorSumArrLength,
                            VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                            vexoHandle_t handle, VexoBackend backend);

/* Every region pixel whose channel values all lie within their closed ranges
 * [min, max] (entry n * c + ch of the bound arrays, in stored units of the
 * element type) becomes white (255, 127 for I8, 1 for F16 and F32) in every
 * channel, any other pixel black (0, -128 for I8). The result is written at
 * the destination image's top-left corner. */
VexoStatus vexot_threshold(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                           VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                           Vexo32f* minTensor, Vexo32f* maxTensor,
                           VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                           vexoHandle_t handle, VexoBackend backend);

#endif
