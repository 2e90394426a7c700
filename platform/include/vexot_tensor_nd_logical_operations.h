// Entry points of the library; included by vexo.h.
#ifndef VEXOT_TENSOR_ND_LOGICAL_OPERATIONS_H
#define VEXOT_TENSOR_ND_LOGICAL_OPERATIONS_H

/* N-d bitwise operations. */

#endif
