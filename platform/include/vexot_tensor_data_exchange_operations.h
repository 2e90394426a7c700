// Entry points of the library; included by vexo.h.
#ifndef VEXOT_TENSOR_DATA_EXCHANGE_OPERATIONS_H
#define VEXOT_TENSOR_DATA_EXCHANGE_OPERATIONS_H

/* Data exchange: demosaicing, channel permutation, copy, greyscale, YUV to RGB. */

#endif
