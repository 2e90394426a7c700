// Calls of the CPU Tavu runtime beyond the runtime's public interface: what
// the stand-in library and the stand-ins' own tests use.
#ifndef TAVU_STANDIN_H
#define TAVU_STANDIN_H

#include <tavu_runtime.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Fresh device and pinned memory holds the stand-in's poison pattern, never
 * zeros. */
/* The byte that fresh memory holds at byte offset `offset` from the start of
 * its allocation. */
unsigned char tavuPoisonByte(size_t offset);
/* As tavuLaunchHostFunc, naming the memory the work uses: until the work has
 * run, copies, sets and frees touching an allocation (device or pinned) that
 * holds one of the count pointers fail with tavuErrorPendingWork. Pointers
 * the runtime did not hand out are ignored. */
tavuError_t tavuLaunchHostFuncUsing(tavuStream_t stream, tavuHostFn_t fn, void* userData,
                                    const void* const* ptrs, size_t count);
#ifdef __cplusplus
}
#endif

#endif
