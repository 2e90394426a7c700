// Entry points of the library; included by vexo.h.
#ifndef VEXOT_TENSOR_STATISTICAL_OPERATIONS_H
#define VEXOT_TENSOR_STATISTICAL_OPERATIONS_H

/* Image statistics and threshold. */

#endif
