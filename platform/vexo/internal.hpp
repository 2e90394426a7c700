// Private machinery of the Vexo library: handles, element access by type
// code, descriptor and region access, argument checks and work submission.
#ifndef VEXO_INTERNAL_HPP
#define VEXO_INTERNAL_HPP

#include <vexo.h>
#include <tavu_standin.h>
#include <half.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace vexo_impl {

// Runs body() compiled for the processor's fused multiply-add unit when it
// has one. std::fma rounds once either way and nothing else is contracted, so
// the results are the same bits; only the library call per multiply-add is saved.
#if defined(__GNUC__) && defined(__x86_64__)
template <class Body>
__attribute__((target("fma"), flatten)) void run_with_fma_unit(Body& body) {
    body();
}
#endif

template <class Body>
void with_fast_fma(Body&& body) {
#if defined(__GNUC__) && defined(__x86_64__)
    static const bool hasFma = __builtin_cpu_supports("fma");
    if (hasFma) {
        run_with_fma_unit(body);
        return;
    }
#endif
    body();
}


// What vexoHandle_t points to (struct vexoHandle).
struct Handle {
    VexoBackend backend;      // backend given to vexoCreate
    size_t batchSize;
    tavuStream_t stream;      // Tavu backend: where work is queued (null on the host backend)
    bool ownsStream;          // the stream was created by vexoCreate and is destroyed with the handle
    Vexo32u numThreads;       // as given to vexoCreate (0: library's choice)
    std::uint32_t magic;      // kHandleMagic while the handle is live
};

constexpr std::uint32_t kHandleMagic = 0x56455848u;  // "VEXH"

// True if h is a handle vexoCreate made and vexoDestroy has not yet destroyed.
bool handle_live(const Handle* h);

// ---- element access by the library's own type code ----
size_t dtype_bytes(VexotDataType t);            // 0 for a type the library does not handle
bool dtype_supported(VexotDataType t);          // U8, F32, F16, I8, I16 (ops may restrict more)
// (Defined here so that the ops' element loops inline them.)
namespace element_detail {

// Cut toward zero, then saturate (NaN 0): the conversion itself cuts toward
// zero for every value strictly inside the type's range.
template <typename T>
T cut_saturate(double v) {
    if (std::isnan(v)) return T(0);
    if (v <= static_cast<double>(std::numeric_limits<T>::lowest())) return std::numeric_limits<T>::lowest();
    if (v >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

template <typename T>
void put(void* base, size_t index, T v) {
    std::memcpy(static_cast<unsigned char*>(base) + index * sizeof(T), &v, sizeof(T));
}

template <typename T>
T get(const void* base, size_t index) {
    T v;
    std::memcpy(&v, static_cast<const unsigned char*>(base) + index * sizeof(T), sizeof(T));
    return v;
}

}  // namespace element_detail

// Element index, exact.
inline double load(const void* base, VexotDataType t, size_t index) {
    using element_detail::get;
    switch (t) {
    case VexotDataType::U8: return get<unsigned char>(base, index);
    case VexotDataType::I8: return get<signed char>(base, index);
    case VexotDataType::F16: return static_cast<float>(get<half_float::half>(base, index));
    case VexotDataType::F32: return get<float>(base, index);
    case VexotDataType::I16: return get<short>(base, index);
    case VexotDataType::U16: return get<unsigned short>(base, index);
    case VexotDataType::I32: return get<int>(base, index);
    case VexotDataType::U32: return get<unsigned int>(base, index);
    }
    return std::numeric_limits<double>::quiet_NaN();
}

// Typed helpers: store a double after the caller rounded/saturated as the op's rules say.
// Plain conversion: integers cut toward zero, then saturate (NaN stores 0).
// (Always inlined: element loops call it for every value they store.)
__attribute__((always_inline)) inline void store_raw(void* base, VexotDataType t, size_t index, double v) {
    using element_detail::cut_saturate;
    using element_detail::put;
    // Integers: the fraction is cut (toward zero); values outside the type's
    // range saturate and NaN stores 0 rather than invoking undefined behaviour.
    switch (t) {
    case VexotDataType::U8: put(base, index, cut_saturate<unsigned char>(v)); return;
    case VexotDataType::I8: put(base, index, cut_saturate<signed char>(v)); return;
    case VexotDataType::I16: put(base, index, cut_saturate<short>(v)); return;
    case VexotDataType::U16: put(base, index, cut_saturate<unsigned short>(v)); return;
    case VexotDataType::I32: put(base, index, cut_saturate<int>(v)); return;
    case VexotDataType::U32: put(base, index, cut_saturate<unsigned int>(v)); return;
    case VexotDataType::F32: put(base, index, static_cast<float>(v)); return;
    case VexotDataType::F16: put(base, index, half_float::half(static_cast<float>(v))); return;
    }
}

// Nearest whole number, ties to even (std::nearbyint in the default rounding
// mode, but a small negative value gives +0 rather than -0: the integer stores
// it serves store both as 0). From 2^52 up every double is whole already;
// below, adding and taking off 2^52 leaves the rounded value.
inline double nearest_even(double v) {
    constexpr double kTwo52 = 4503599627370496.0;
    if (!(std::fabs(v) < kTwo52)) return v;
    return v >= 0.0 ? (v + kTwo52) - kTwo52 : (v - kTwo52) + kTwo52;
}

// Common store rules (integers: round half to even, then saturate to the type's range;
// F32: to the nearest float; F16: to the nearest float, then the half type's
// conversion, which drops the surplus mantissa bits):
inline void store_round_sat(void* base, VexotDataType t, size_t index, double v) {
    switch (t) {
    case VexotDataType::F32:
    case VexotDataType::F16:
        // Floats: to single precision (nearest), half precision then by the
        // half type's conversion, which drops the surplus mantissa bits.
        store_raw(base, t, index, v);
        return;
    default:
        // Integers: nearest, ties to even, then saturation (NaN stores 0).
        store_raw(base, t, index, std::isnan(v) ? 0.0 : nearest_even(v));
        return;
    }
}
double type_min(VexotDataType t);  double type_max(VexotDataType t);  // integer ranges; +-inf for floats

// ---- descriptors and regions ----
// element (n, c, y, x) of an image: n*nStride + c*cStride + y*hStride + x*wStride (64-bit)
inline size_t img_index(const VexotDesc& d, size_t n, size_t c, size_t y, size_t x) {
    return n * static_cast<size_t>(d.strides.nStride) + c * static_cast<size_t>(d.strides.cStride) +
           y * static_cast<size_t>(d.strides.hStride) + x * static_cast<size_t>(d.strides.wStride);
}
// n * nStride: element slots the buffer needs
inline size_t img_slots(const VexotDesc& d) {
    return static_cast<size_t>(d.n) * static_cast<size_t>(d.strides.nStride);
}
struct Rect { long long x, y, w, h; };         // one image's region as x, y, width, height
Rect roi_rect(const VexotROI& r, VexotRoiType type);  // XYWH as stored; LTRB: rb inclusive
// dims[0] * strides[0]
inline size_t gen_slots(const VexotGenericDesc& d) {
    return static_cast<size_t>(d.dims[0]) * static_cast<size_t>(d.strides[0]);
}

// One sample's 3-D region as x, y, z, width, height, depth.
struct Box { long long x, y, z, w, h, d; };
Box roi3d_box(const VexotROI3D& r, VexotRoi3DType type);  // XYZWHD as stored; LTFRBB: rbb inclusive

// ---- argument checks (made at call time, on both backends) ----
// The memory one call names: each check adds the operands and host arrays it
// accepts, and submit hands the list to the runtime, which keeps that memory
// reserved until the queued work has run.
struct Uses {
    std::vector<const void*> ptrs;
    void add(const void* p) {
        if (p != nullptr) ptrs.push_back(p);
    }
};

// Handle non-null and live, backend value known (host or Tavu) and equal to the handle's.
VexoStatus check_handle(vexoHandle_t h, VexoBackend backend, Handle** out);
// Image operand: desc non-null, numDims 4, supported dataType, layout NCHW or NHWC,
// strides consistent with the layout and channel count, ptr non-null and, on the Tavu
// backend, device memory from the runtime holding img_slots(d)*dtype_bytes bytes from ptr
// (on the host backend: not device memory).
VexoStatus check_image(const Handle& h, const void* ptr, const VexotDesc* d, Uses& uses);
// Per-image parameter / region arrays the library reads from the host side:
// non-null, host-accessible (pinned or heap, never device memory), `bytes` long.
VexoStatus check_host_array(const Handle& h, const void* p, size_t bytes, Uses& uses);
// The same for an array of `count` records of T.
template <class T>
VexoStatus check_array(const Handle& h, const T* p, size_t count, Uses& uses) {
    return check_host_array(h, p, count * sizeof(T), uses);
}
// Every image's region (read through the given view) non-negative and inside the image.
VexoStatus check_rois(const VexotROI* rois, VexotRoiType type, const VexotDesc& src);
// Generic descriptor checks for N-d / voxel operands.
VexoStatus check_generic(const Handle& h, const void* ptr, const VexotGenericDesc* d, Uses& uses);
// Memory check alone: ptr non-null and, on the Tavu backend, `bytes` of device
// memory from the runtime from ptr on (on the host backend: not device memory).
VexoStatus check_operand_memory(const Handle& h, const void* ptr, size_t bytes, Uses& uses);

// ---- diagnostics ----
// The library's diagnostic channel (standard error): "vexo: <call>: <what>".
// Queued work that finds an argument it cannot use (a region array changed
// after the call was checked) reports it here.
void diagnose(const char* call, const char* what);

// Every entry point names itself here first, before its argument checks. When
// VEXO_STANDIN_CALL_FD holds a descriptor's number, the name is written to that
// descriptor as one line, "vexo-standin: <entry point>", after standard output
// is flushed (so that on standard output it follows what the caller printed
// before the call). The project's self-tests read it to learn which entry point
// each case calls; unset, nothing is written.
void name_call(const char* entryPoint);

// ---- execution ----
// Host backend: runs `work` now. Tavu backend: queues it on h.stream; it runs at
// tavuStreamSynchronize of that stream. Returns VEXO_SUCCESS or VEXO_ERROR_TAVU_LAUNCH.
// The memory in `uses` stays reserved until the queued work has run: the
// runtime refuses copies into or out of it and its release until then.
VexoStatus submit(const Handle& h, const Uses& uses, std::function<void()> work);

}  // namespace vexo_impl

struct vexoHandle : vexo_impl::Handle {};

#endif
