// Entry points of the library; included by vexo.h.
#ifndef VEXOT_TENSOR_FILTER_AUGMENTATIONS_H
#define VEXOT_TENSOR_FILTER_AUGMENTATIONS_H

/* Smoothing and edge filters. */

#endif
