// Entry points of the library; included by vexo.h.
#ifndef VEXOT_TENSOR_MIXING_NOISE_WEATHER_AUGMENTATIONS_H
#define VEXOT_TENSOR_MIXING_NOISE_WEATHER_AUGMENTATIONS_H

/* Erase and mixing, noise and jitter, weather effects. */

#endif
