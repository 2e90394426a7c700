// GoogleTest printer for library statuses: a VexoStatus prints as its
// enumerator name. (The handle calls' vexoStatus_t has no printer and prints
// as an integer.)
#ifndef VEXOTEST_FRAMEWORK_STATUS_PARAM_HPP
#define VEXOTEST_FRAMEWORK_STATUS_PARAM_HPP

#include <cstring>
#include <ostream>

#include <vexo.h>

// Found by argument-dependent lookup: VexoStatus lives in the global namespace.
inline void PrintTo(VexoStatus status, std::ostream* os) {
    // Entries run in ascending status order with no gaps, so a status sits at index status + 29. A
    // new status of -30 would need a new first entry, a size of 31, and a matching offset and
    // lower bound below. Leaving out an entry still compiles: the names after it shift and the
    // last slot becomes null.
    static const char* const kNames[30] = {
        "VEXO_ERROR_TAVU_RUNTIME",                      // -29
        "VEXO_ERROR_TAVU_LAUNCH",                       // -28
        "VEXO_ERROR_INCOMPATIBLE_BACKEND",              // -27
        "VEXO_ERROR_INVALID_AXIS",                      // -26
        "VEXO_ERROR_INVALID_DIM_LENGTHS",               // -25
        "VEXO_ERROR_INVALID_DST_DIMS",                  // -24
        "VEXO_ERROR_INVALID_SRC_DIMS",                  // -23
        "VEXO_ERROR_OUT_OF_BOUND_SCRATCH_MEMORY_SIZE",  // -22
        "VEXO_ERROR_OUT_OF_BOUND_SHARED_MEMORY_SIZE",   // -21
        "VEXO_ERROR_INVALID_OUTPUT_TILE_LENGTH",        // -20
        "VEXO_ERROR_INVALID_CHANNELS",                  // -19
        "VEXO_ERROR_LAYOUT_MISMATCH",                   // -18
        "VEXO_ERROR_OUT_OF_BOUND_SRC_ROI",              // -17
        "VEXO_ERROR_NOT_ENOUGH_MEMORY",                 // -16
        "VEXO_ERROR_INVALID_PARAMETER_DATATYPE",        // -15
        "VEXO_ERROR_INSUFFICIENT_DST_BUFFER_LENGTH",    // -14
        "VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE",       // -13
        "VEXO_ERROR_INVALID_DST_DATATYPE",              // -12
        "VEXO_ERROR_INVALID_SRC_DATATYPE",              // -11
        "VEXO_ERROR_INVALID_DST_LAYOUT",                // -10
        "VEXO_ERROR_INVALID_SRC_LAYOUT",                // -9
        "VEXO_ERROR_INVALID_DST_CHANNELS",              // -8
        "VEXO_ERROR_INVALID_SRC_CHANNELS",              // -7
        "VEXO_ERROR_NOT_IMPLEMENTED",                   // -6
        "VEXO_ERROR_HIGH_SRC_DIMENSION",                // -5
        "VEXO_ERROR_ZERO_DIVISION",                     // -4
        "VEXO_ERROR_LOW_OFFSET",                        // -3
        "VEXO_ERROR_INVALID_ARGUMENTS",                 // -2
        "VEXO_ERROR",                                   // -1
        "VEXO_SUCCESS",                                 // 0
    };
    // Read as a plain integer: the value may lie outside the enumerators.
    static_assert(sizeof(VexoStatus) == sizeof(int), "VexoStatus is int-sized");
    int code = 0;
    // Copies the stored bytes instead of converting the enum. The size check above guarantees that
    // the copy fills code exactly and reads nothing beyond status.
    std::memcpy(&code, &status, sizeof code);
    // Both bounds are needed to keep the index within 0 to 29. Status -4 gives index 25,
    // "VEXO_ERROR_ZERO_DIVISION", and 0 gives 29, "VEXO_SUCCESS". Values such as -30 or 1 go to
    // the fallback text, which does not show the number.
    if (code >= -29 && code <= 0)
        *os << kNames[code + 29];
    else
        *os << "VEXO_STATUS_UNKNOWN";
}

#endif  // VEXOTEST_FRAMEWORK_STATUS_PARAM_HPP
