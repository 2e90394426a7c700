// Entry points of the library; included by vexo.h.
#ifndef VEXOT_TENSOR_GEOMETRIC_AUGMENTATIONS_H
#define VEXOT_TENSOR_GEOMETRIC_AUGMENTATIONS_H

/* Crop, flip, resize, rotation, affine warp and remap. */

#endif
