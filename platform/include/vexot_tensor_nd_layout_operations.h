// Entry points of the library; included by vexo.h.
#ifndef VEXOT_TENSOR_ND_LAYOUT_OPERATIONS_H
#define VEXOT_TENSOR_ND_LAYOUT_OPERATIONS_H

/* N-d concat, slice, transpose and normalize. */

#endif
