// Entry points of the library; included by vexo.h.
#ifndef VEXOT_TENSOR_COLOR_AUGMENTATIONS_H
#define VEXOT_TENSOR_COLOR_AUGMENTATIONS_H

#endif
