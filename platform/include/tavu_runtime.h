// Tavu runtime: the calls the suite and the library make on the GPU runtime.
#ifndef TAVU_RUNTIME_H
#define TAVU_RUNTIME_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum tavuError_t {
    tavuSuccess = 0,
    tavuErrorInvalidValue = 1,
    tavuErrorMemoryAllocation = 2,
    tavuErrorInitializationError = 3,
    tavuErrorInvalidDevicePointer = 17,
    tavuErrorInvalidMemcpyDirection = 21,
    tavuErrorInvalidResourceHandle = 33,
    tavuErrorIllegalAddress = 700,
    tavuErrorLaunchFailure = 719,
    tavuErrorUnknown = 999
} tavuError_t;

typedef enum tavuMemcpyKind {
    tavuMemcpyHostToHost = 0,
    tavuMemcpyHostToDevice = 1,
    tavuMemcpyDeviceToHost = 2,
    tavuMemcpyDeviceToDevice = 3
} tavuMemcpyKind;

typedef enum tavuMemoryType {
    tavuMemoryTypeUnregistered = 0,
    tavuMemoryTypeHost = 1,   /* pinned host memory from tavuHostMalloc */
    tavuMemoryTypeDevice = 2  /* device memory from tavuMalloc */
} tavuMemoryType;

typedef struct tavuPointerAttributes {
    tavuMemoryType type;
    void* base;   /* start of the allocation that holds the pointer */
    size_t size;  /* size of that allocation in bytes */
} tavuPointerAttributes;

typedef struct tavuStream_st* tavuStream_t;
typedef void (*tavuHostFn_t)(void* userData);

tavuError_t tavuMalloc(void** devPtr, size_t size);
tavuError_t tavuFree(void* devPtr);
tavuError_t tavuHostMalloc(void** ptr, size_t size, unsigned int flags);
tavuError_t tavuHostFree(void* ptr);
tavuError_t tavuMemcpy(void* dst, const void* src, size_t count, tavuMemcpyKind kind);
tavuError_t tavuMemset(void* devPtr, int value, size_t count);

tavuError_t tavuStreamCreate(tavuStream_t* stream);
tavuError_t tavuStreamDestroy(tavuStream_t stream);
tavuError_t tavuStreamSynchronize(tavuStream_t stream);
/* Queues fn(userData) on the stream; it runs at the stream's synchronisation. */
tavuError_t tavuLaunchHostFunc(tavuStream_t stream, tavuHostFn_t fn, void* userData);
/* Tells whether ptr lies in memory the runtime handed out, and where. */
tavuError_t tavuPointerGetAttributes(tavuPointerAttributes* attributes, const void* ptr);

tavuError_t tavuGetLastError(void);
const char* tavuGetErrorName(tavuError_t error);
const char* tavuGetErrorString(tavuError_t error);

#ifdef __cplusplus
}
#endif

#endif
