// Entry points of the library; included by vexo.h.
#ifndef VEXOT_TENSOR_DROPOUT_AUGMENTATIONS_H
#define VEXOT_TENSOR_DROPOUT_AUGMENTATIONS_H

/* Dropout effects. */

#endif
