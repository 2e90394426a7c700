// Entry points of the library; included by vexo.h.
#ifndef VEXOT_TENSOR_DISTORTION_AUGMENTATIONS_H
#define VEXOT_TENSOR_DISTORTION_AUGMENTATIONS_H

/* Perspective warp, lens, compression and phase distortions. */

#endif
