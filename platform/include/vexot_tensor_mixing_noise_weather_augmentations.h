// Entry points of the library; included by vexo.h.
#ifndef VEXOT_TENSOR_MIXING_NOISE_WEATHER_AUGMENTATIONS_H
#define VEXOT_TENSOR_MIXING_NOISE_WEATHER_AUGMENTATIONS_H

/* Erase and mixing, noise and jitter, weather effects.
 *
 * Every per-image parameter array holds one entry per image of the batch and
 * is read from host memory (pinned memory on the Tavu backend), as are the
 * region, box, colour, permutation and noise arrays; on the Tavu backend they
 * must stay valid until the handle's stream has been synchronised. Each
 * image's region is read where it lies in the source and its result is written
 * at the top-left corner of the destination image; the rest of the
 * destination is left as it is (RICAP, which takes no region, writes whole
 * images).
 *
 * Element types U8, F16, F32 and I8. Values are taken on the unit intensity
 * scale where an operation mixes in a colour or noise: U8 v / 255, I8
 * (v + 128) / 255, F16 and F32 as stored; results are rounded to nearest (ties
 * to even) and saturated for the 8-bit types and clamped to [0, 1] for F16 and
 * F32.
 *
 * Random operations (Gaussian noise, shot noise, jitter) draw from a generator
 * of their own, started from the call's seed and the element's image and
 * position: the same seed gives the same output, on both backends and in every
 * layout.
 *
 * Statuses: a bad handle, operand, descriptor or host array gives the status
 * of the shared checks (VEXO_ERROR_INVALID_ARGUMENTS for a missing or foreign
 * pointer, VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE for an element type outside
 * the four, VEXO_ERROR_INVALID_DST_CHANNELS for a channel count that differs,
 * VEXO_ERROR_OUT_OF_BOUND_SRC_ROI for a region outside the source image,
 * VEXO_ERROR_INSUFFICIENT_DST_BUFFER_LENGTH for a result block larger than the
 * destination image); a parameter outside the limits given below gives
 * VEXO_ERROR_INVALID_ARGUMENTS, checked when the call is made. */

/* Paints numBoxes[i] boxes of image i (absolute image coordinates, both
 * corners inclusive) with their colours; box k of image i is
 * boxes[i * maxBoxes + k] and its colour for channel c is
 * colors[(i * maxBoxes + k) * channels + c], in the image's element type, with
 * maxBoxes the largest numBoxes[i] of the batch. Where boxes overlap, the box
 * with the lowest index wins; other pixels are copied. */
VexoStatus vexot_erase(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                       VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                       VexotRoiLtrb* anchorBoxInfoTensor, VexoPtr_t colorsTensor,
                       Vexo32u* numBoxesTensor,
                       VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                       vexoHandle_t handle, VexoBackend backend);

/* Fills one box of image n (absolute coordinates, corners inclusive) from the
 * caller's noise tile: 255 rows of 255 cells of `channels` values in the
 * image's element type; pixel (X, Y) of image n and channel c takes element
 * (((Y + n) mod 255) * 255 + X mod 255) * channels + c. Other pixels are
 * copied. */
VexoStatus vexot_random_erase(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                              VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                              VexotRoiLtrb* anchorBoxInfoTensor, VexoPtr_t noiseBuffer,
                              VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                              vexoHandle_t handle, VexoBackend backend);

/* Output image n is a mosaic of four patches: patch k is crop rectangle k
 * (shared by the batch, given in roiType) of source image
 * permutationTensor[n * 4 + k]; patch 0 sits at the top-left, 1 top-right,
 * 2 bottom-left, 3 bottom-right, the quadrant boundary set by the size of
 * rectangle 0. Every permutation entry must name an image of the batch and
 * every rectangle lie inside the source image. Elements no patch covers are
 * set to 0. */
VexoStatus vexot_ricap(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                       VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                       Vexo32u* permutationTensor, VexotROIPtr roiPtrInputCropRegion,
                       VexotRoiType roiType, vexoHandle_t handle, VexoBackend backend);

/* s2 + (s1 - s2) * exp(-(dx^2 + dy^2) / (2 * stdDev^2)), dx and dy the offsets
 * from the region's centre (half its width and height, rounded down), on the
 * stored values. stdDev must be a finite normal float greater than 0 (at
 * least FLT_MIN). */
VexoStatus vexot_non_linear_blend(VexoPtr_t srcPtr1, VexoPtr_t srcPtr2, VexotDescPtr srcDescPtr,
                                  VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                                  Vexo32f* stdDevTensor,
                                  VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                                  vexoHandle_t handle, VexoBackend backend);

/* v + mean + stdDev * N(0, 1) on the unit scale. mean and stdDev must be
 * finite and not negative, mean at most 1. With both 0 the region is copied
 * exactly. */
VexoStatus vexot_gaussian_noise(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                                VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                                Vexo32f* meanTensor, Vexo32f* stdDevTensor, Vexo32u seed,
                                VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                                vexoHandle_t handle, VexoBackend backend);

/* Channel c (0: r, 1: g, 2 and above: b offsets) at region pixel (i, j) takes
 * the value at (i + x, j + y) of the region; where that leaves the region it
 * keeps the value at (i, j). */
VexoStatus vexot_glitch(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                        VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                        VexotChannelOffsets* rgbOffsets,
                        VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                        vexoHandle_t handle, VexoBackend backend);

/* Every region pixel takes, in all its channels, the pixel at a random offset
 * of at most kernelSize / 2 in each direction, clamped into the region.
 * kernelSize from 1 to 31 (an even size reaches as far as the next odd one);
 * 1 copies the region. */
VexoStatus vexot_jitter(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                        VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                        Vexo32u* kernelSizeTensor, Vexo32u seed,
                        VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                        vexoHandle_t handle, VexoBackend backend);

/* Poisson shot noise: the unit value x becomes P(x * 255 / factor) * factor
 * / 255, clamped to [0, 1]. factor must be finite, from 0 to 1000; 0 copies
 * the region. */
VexoStatus vexot_shot_noise(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                            VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                            Vexo32f* shotNoiseFactorTensor, Vexo32u seed,
                            VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                            vexoHandle_t handle, VexoBackend backend);

/* Fog: the pixel is first moved toward its grey (channel mean) by greyFactor,
 * then toward white by a fog density that is intensityFactor plus a mist
 * falling from 0.5 at the region's top row to 0 at its bottom row. Every
 * element is addressed through the descriptor's strides, so a one-channel image
 * gives the same result whatever layout its descriptor names. intensityFactor
 * must lie in [0, 0.5] and greyFactor in [0, 1]. */
VexoStatus vexot_fog(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                     VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                     Vexo32f* intensityFactor, Vexo32f* greyFactor,
                     VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                     vexoHandle_t handle, VexoBackend backend);

/* Rain: rainPercentage (0 to 100) of the region's streak cells
 * (rainWidth x rainHeight pixels, both from 1 to 64, slanted by slantAngle
 * degrees, -60 to 60) become drops of light grey; then every value is blended
 * toward the base (0, I8 -127) by alpha (0 to 1) in single precision:
 * fmaf(base - v, alpha, v). */
VexoStatus vexot_rain(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                      VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                      Vexo32f rainPercentage, Vexo32u rainWidth, Vexo32u rainHeight,
                      Vexo32f slantAngle, Vexo32f* alpha,
                      VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                      vexoHandle_t handle, VexoBackend backend);

/* Snow in the HLS model: the lightness is lifted by the dark-mode curve
 * (darkMode 1) and, at or below the snow point 0.5 * threshold + 1/3,
 * multiplied by the brightness coefficient, except for pixels of the protected
 * blue band; hue and saturation are kept (a negative hue is taken as hue + 1).
 * One-channel images apply the lightness rule to the grey value. brightness
 * must be finite and not negative, threshold in [0, 1], darkMode 0 or 1. */
VexoStatus vexot_snow(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                      VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                      Vexo32f* brightnessCoefficient, Vexo32f* snowThreshold,
                      Vexo32s* darkMode,
                      VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                      vexoHandle_t handle, VexoBackend backend);

/* Spatter: each region pixel is moved toward the colour (channel c: R, G, B;
 * one-channel images the mean of the three) by the strength of the spatter
 * pattern at that pixel, from 0 to 1; the result lies between the source value
 * and the colour value. */
VexoStatus vexot_spatter(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                         VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                         VexotRGB spatterColor,
                         VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                         vexoHandle_t handle, VexoBackend backend);

#endif
