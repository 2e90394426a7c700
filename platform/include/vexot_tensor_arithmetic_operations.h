// Entry points of the library; included by vexo.h.
#ifndef VEXOT_TENSOR_ARITHMETIC_OPERATIONS_H
#define VEXOT_TENSOR_ARITHMETIC_OPERATIONS_H

#endif
