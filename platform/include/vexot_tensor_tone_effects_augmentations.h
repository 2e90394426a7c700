// Entry points of the library; included by vexo.h.
#ifndef VEXOT_TENSOR_TONE_EFFECTS_AUGMENTATIONS_H
#define VEXOT_TENSOR_TONE_EFFECTS_AUGMENTATIONS_H

/* Tone and distortion effects. */

#endif
