// Entry points of the library; included by vexo.h.
#ifndef VEXOT_TENSOR_MORPHOLOGICAL_OPERATIONS_H
#define VEXOT_TENSOR_MORPHOLOGICAL_OPERATIONS_H

/* Morphology: dilate and erode. */

#endif
