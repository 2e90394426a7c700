// Entry points of the library; included by vexo.h.
#ifndef VEXOT_TENSOR_ND_ARITHMETIC_OPERATIONS_H
#define VEXOT_TENSOR_ND_ARITHMETIC_OPERATIONS_H

/* N-d elementwise arithmetic, division and logarithms. */

#endif
