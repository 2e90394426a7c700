// Entry points of the library; included by vexo.h.
#ifndef VEXOT_TENSOR_VOXEL_OPERATIONS_H
#define VEXOT_TENSOR_VOXEL_OPERATIONS_H

/* Voxel operations. */

#endif
