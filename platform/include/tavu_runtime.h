// Tavu runtime: the calls the suite and the library make on the GPU runtime.
#ifndef TAVU_RUNTIME_H
#define TAVU_RUNTIME_H

#include <stddef.h>

/* The enumerations hold any int: callers may pass values outside the named ones. */
#ifdef __cplusplus
#define TAVU_INT_ENUM : int
#else
#define TAVU_INT_ENUM
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef enum tavuError_t TAVU_INT_ENUM {
    tavuSuccess = 0,
    tavuErrorInvalidValue = 1,
    tavuErrorMemoryAllocation = 2,
    tavuErrorInitializationError = 3,
    tavuErrorInvalidDevicePointer = 17,
    tavuErrorInvalidMemcpyDirection = 21,
    tavuErrorInvalidResourceHandle = 33,
    tavuErrorInvalidMemoryRange = 41,   /* a copy or set reaches past the end of its allocation */
    tavuErrorPendingWork = 600,         /* memory is used by unfinished work queued on a stream */
    tavuErrorIllegalAddress = 700,
    tavuErrorLaunchFailure = 719,
    tavuErrorUnknown = 999
} tavuError_t;

typedef enum tavuMemcpyKind TAVU_INT_ENUM {
    tavuMemcpyHostToHost = 0,
    tavuMemcpyHostToDevice = 1,
    tavuMemcpyDeviceToHost = 2,
    tavuMemcpyDeviceToDevice = 3
} tavuMemcpyKind;

typedef enum tavuMemoryType TAVU_INT_ENUM {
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

/* Device memory. Fresh memory is not zeroed. */
tavuError_t tavuMalloc(void** devPtr, size_t size);
tavuError_t tavuFree(void* devPtr);
tavuError_t tavuHostMalloc(void** ptr, size_t size, unsigned int flags);
tavuError_t tavuHostFree(void* ptr);
tavuError_t tavuMemcpy(void* dst, const void* src, size_t count, tavuMemcpyKind kind);
tavuError_t tavuMemset(void* devPtr, int value, size_t count);

tavuError_t tavuStreamCreate(tavuStream_t* stream);
tavuError_t tavuStreamDestroy(tavuStream_t stream);
/* Runs the work queued on the stream, in order, and waits for it. The null
 * stream is the default stream; synchronising it also synchronises every
 * other stream. */
tavuError_t tavuStreamSynchronize(tavuStream_t stream);
/* Runs the work queued on every stream. */
tavuError_t tavuDeviceSynchronize(void);
/* Queues fn(userData) on the stream; it runs at the stream's synchronisation. */
tavuError_t tavuLaunchHostFunc(tavuStream_t stream, tavuHostFn_t fn, void* userData);
/* Tells whether ptr lies in memory the runtime handed out, and where: type
 * Device or Host with the allocation's base and size, or Unregistered with a
 * null base and size 0 (the call succeeds in all three cases). */
tavuError_t tavuPointerGetAttributes(tavuPointerAttributes* attributes, const void* ptr);

/* Returns the last error of the calling thread's runtime calls and resets it. */
tavuError_t tavuGetLastError(void);
const char* tavuGetErrorName(tavuError_t error);
const char* tavuGetErrorString(tavuError_t error);

#ifdef __cplusplus
}
#endif

#endif
