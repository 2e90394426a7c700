// Entry points of the library; included by vexo.h.
#ifndef VEXOT_TENSOR_COLOR_TABLE_AUGMENTATIONS_H
#define VEXOT_TENSOR_COLOR_TABLE_AUGMENTATIONS_H

/* Colour adjustments in hue space and through tables. */

#endif
