// Library core: status texts, handle calls, element access by type code,
// descriptor and region access, argument checks, the calls' names and work
// submission.

#include "internal.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <vector>

#include <unistd.h>

namespace vexo_impl {

namespace {

// ---- live handles ----

std::mutex& handles_mutex() {
    static std::mutex m;
    return m;
}

std::set<const Handle*>& live_handles() {
    static std::set<const Handle*>* s = new std::set<const Handle*>;
    return *s;
}

bool backend_known(VexoBackend b) { return b == VEXO_HOST_BACKEND || b == VEXO_TAVU_BACKEND; }

// Where ptr lies, as the runtime sees it.
tavuPointerAttributes attributes_of(const void* p) {
    tavuPointerAttributes a{tavuMemoryTypeUnregistered, nullptr, 0};
    if (tavuPointerGetAttributes(&a, p) != tavuSuccess)
        a = tavuPointerAttributes{tavuMemoryTypeUnregistered, nullptr, 0};
    return a;
}

// Bytes of the allocation a from p on.
size_t bytes_from(const tavuPointerAttributes& a, const void* p) {
    const size_t offset = static_cast<size_t>(static_cast<const unsigned char*>(p) -
                                              static_cast<const unsigned char*>(a.base));
    return offset >= a.size ? 0 : a.size - offset;
}

// A record the library reads on the host side: never device memory.
bool host_readable(const void* p) { return attributes_of(p).type != tavuMemoryTypeDevice; }

// Bytes from the buffer start that `slots` elements of type t after an
// offset of `offset` bytes reach. False when the count does not fit a size_t:
// no buffer holds that much, and a wrapped count must not pass a size check.
bool byte_extent(size_t slots, VexotDataType t, Vexo32u offset, size_t* out) {
    size_t bytes = 0;
    if (__builtin_mul_overflow(slots, dtype_bytes(t), &bytes)) return false;
    if (__builtin_add_overflow(bytes, static_cast<size_t>(offset), &bytes)) return false;
    *out = bytes;
    return true;
}

void run_work(void* userData) {
    std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(userData));
    (*work)();
}

}  // namespace

void diagnose(const char* call, const char* what) {
    std::fprintf(stderr, "vexo: %s: %s\n", call, what);
    std::fflush(stderr);
}

void name_call(const char* entryPoint) {
    static const int fd = [] {
        const char* value = std::getenv("VEXO_STANDIN_CALL_FD");
        if (value == nullptr || *value < '0' || *value > '9') return -1;
        char* end = nullptr;
        const long parsed = std::strtol(value, &end, 10);
        return *end == '\0' && parsed <= std::numeric_limits<int>::max() ? static_cast<int>(parsed) : -1;
    }();
    if (fd < 0) return;
    std::fflush(stdout);
    char line[128];
    const int size = std::snprintf(line, sizeof line, "vexo-standin: %s\n", entryPoint);
    const char* text = line;
    size_t left = size > 0 ? std::min(static_cast<size_t>(size), sizeof line - 1) : 0;
    while (left > 0) {
        const ssize_t n = write(fd, text, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

bool handle_live(const Handle* h) {
    if (h == nullptr) return false;
    std::lock_guard<std::mutex> lock(handles_mutex());
    return live_handles().count(h) != 0 && h->magic == kHandleMagic;
}

// ---- element access ----

size_t dtype_bytes(VexotDataType t) {
    switch (t) {
    case VexotDataType::U8:
    case VexotDataType::I8: return 1;
    case VexotDataType::F16:
    case VexotDataType::I16:
    case VexotDataType::U16: return 2;
    case VexotDataType::F32:
    case VexotDataType::I32:
    case VexotDataType::U32: return 4;
    }
    return 0;
}

bool dtype_supported(VexotDataType t) {
    return t == VexotDataType::U8 || t == VexotDataType::F32 || t == VexotDataType::F16 ||
           t == VexotDataType::I8 || t == VexotDataType::I16;
}

double type_min(VexotDataType t) {
    switch (t) {
    case VexotDataType::U8:
    case VexotDataType::U16:
    case VexotDataType::U32: return 0.0;
    case VexotDataType::I8: return -128.0;
    case VexotDataType::I16: return -32768.0;
    case VexotDataType::I32: return -2147483648.0;
    case VexotDataType::F16:
    case VexotDataType::F32: return -std::numeric_limits<double>::infinity();
    }
    return 0.0;
}

double type_max(VexotDataType t) {
    switch (t) {
    case VexotDataType::U8: return 255.0;
    case VexotDataType::U16: return 65535.0;
    case VexotDataType::U32: return 4294967295.0;
    case VexotDataType::I8: return 127.0;
    case VexotDataType::I16: return 32767.0;
    case VexotDataType::I32: return 2147483647.0;
    case VexotDataType::F16:
    case VexotDataType::F32: return std::numeric_limits<double>::infinity();
    }
    return 0.0;
}

// ---- regions ----

Rect roi_rect(const VexotROI& r, VexotRoiType type) {
    if (type == VexotRoiType::XYWH)
        return Rect{r.xywhROI.xy.x, r.xywhROI.xy.y, r.xywhROI.roiWidth, r.xywhROI.roiHeight};
    const VexotRoiLtrb& b = r.ltrbROI;
    return Rect{b.lt.x, b.lt.y, static_cast<long long>(b.rb.x) - b.lt.x + 1,
                static_cast<long long>(b.rb.y) - b.lt.y + 1};
}

Box roi3d_box(const VexotROI3D& r, VexotRoi3DType type) {
    if (type == VexotRoi3DType::XYZWHD) {
        const VexotRoiXyzwhd& b = r.xyzwhdROI;
        return Box{b.xyz.x, b.xyz.y, b.xyz.z, b.roiWidth, b.roiHeight, b.roiDepth};
    }
    const VexotRoiLtfrbb& b = r.ltfrbbROI;
    return Box{b.ltf.x, b.ltf.y, b.ltf.z, static_cast<long long>(b.rbb.x) - b.ltf.x + 1,
               static_cast<long long>(b.rbb.y) - b.ltf.y + 1,
               static_cast<long long>(b.rbb.z) - b.ltf.z + 1};
}

// ---- argument checks ----

VexoStatus check_handle(vexoHandle_t h, VexoBackend backend, Handle** out) {
    if (out != nullptr) *out = nullptr;
    if (h == nullptr || !handle_live(h)) return VEXO_ERROR_INVALID_ARGUMENTS;
    if (!backend_known(backend)) return VEXO_ERROR_NOT_IMPLEMENTED;
    if (backend != h->backend) return VEXO_ERROR_INCOMPATIBLE_BACKEND;
    if (out != nullptr) *out = h;
    return VEXO_SUCCESS;
}

VexoStatus check_operand_memory(const Handle& h, const void* ptr, size_t bytes, Uses& uses) {
    if (ptr == nullptr) return VEXO_ERROR_INVALID_ARGUMENTS;
    const tavuPointerAttributes a = attributes_of(ptr);
    if (h.backend == VEXO_TAVU_BACKEND) {
        // Operands of the GPU backend: device memory from the runtime, big enough.
        if (a.type != tavuMemoryTypeDevice) return VEXO_ERROR_INCOMPATIBLE_BACKEND;
        if (bytes > bytes_from(a, ptr)) return VEXO_ERROR_INSUFFICIENT_DST_BUFFER_LENGTH;
    } else {
        // Operands of the host backend: anything but device memory.
        if (a.type == tavuMemoryTypeDevice) return VEXO_ERROR_INCOMPATIBLE_BACKEND;
        if (a.type == tavuMemoryTypeHost && bytes > bytes_from(a, ptr))
            return VEXO_ERROR_INSUFFICIENT_DST_BUFFER_LENGTH;
    }
    uses.add(ptr);
    return VEXO_SUCCESS;
}

VexoStatus check_image(const Handle& h, const void* ptr, const VexotDesc* d, Uses& uses) {
    if (d == nullptr || !host_readable(d)) return VEXO_ERROR_INVALID_ARGUMENTS;
    if (d->numDims != 4) return VEXO_ERROR_INVALID_ARGUMENTS;
    if (!dtype_supported(d->dataType)) return VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE;
    // Axes from the innermost out, as the layout nests them. Each axis with
    // more than one element must step over everything the inner axes span,
    // so no two elements share a slot, and one image (nStride) must hold
    // everything its axes span, so that n * nStride slots hold the batch.
    size_t ext[3], str[3];
    if (d->layout == VexotLayout::NHWC) {
        ext[0] = d->c; str[0] = d->strides.cStride;
        ext[1] = d->w; str[1] = d->strides.wStride;
        ext[2] = d->h; str[2] = d->strides.hStride;
    } else if (d->layout == VexotLayout::NCHW) {
        ext[0] = d->w; str[0] = d->strides.wStride;
        ext[1] = d->h; str[1] = d->strides.hStride;
        ext[2] = d->c; str[2] = d->strides.cStride;
    } else {
        return VEXO_ERROR_LAYOUT_MISMATCH;
    }
    if (d->n != 0 && ext[0] != 0 && ext[1] != 0 && ext[2] != 0) {
        size_t span = 1;  // slots the inner axes reach, from the first element on
        for (int k = 0; k < 3; ++k) {
            if (ext[k] > 1 && str[k] < span) return VEXO_ERROR_INVALID_ARGUMENTS;
            span += (ext[k] - 1) * str[k];
        }
        if (d->strides.nStride < span) return VEXO_ERROR_INVALID_ARGUMENTS;
    }
    size_t bytes = 0;
    if (!byte_extent(img_slots(*d), d->dataType, d->offsetInBytes, &bytes))
        return VEXO_ERROR_INVALID_ARGUMENTS;
    return check_operand_memory(h, ptr, bytes, uses);
}

VexoStatus check_host_array(const Handle& /*h*/, const void* p, size_t bytes, Uses& uses) {
    if (bytes == 0) return VEXO_SUCCESS;
    if (p == nullptr) return VEXO_ERROR_INVALID_ARGUMENTS;
    const tavuPointerAttributes a = attributes_of(p);
    if (a.type == tavuMemoryTypeDevice) return VEXO_ERROR_INVALID_ARGUMENTS;
    if (a.type == tavuMemoryTypeHost && bytes > bytes_from(a, p)) return VEXO_ERROR_INVALID_ARGUMENTS;
    uses.add(p);
    return VEXO_SUCCESS;
}

VexoStatus check_rois(const VexotROI* rois, VexotRoiType type, const VexotDesc& src) {
    if (type != VexotRoiType::LTRB && type != VexotRoiType::XYWH) return VEXO_ERROR_INVALID_ARGUMENTS;
    if (src.n == 0) return VEXO_SUCCESS;
    if (rois == nullptr) return VEXO_ERROR_INVALID_ARGUMENTS;
    for (size_t n = 0; n < src.n; ++n) {
        const Rect r = roi_rect(rois[n], type);
        if (r.x < 0 || r.y < 0 || r.w < 0 || r.h < 0) return VEXO_ERROR_OUT_OF_BOUND_SRC_ROI;
        if (r.x + r.w > static_cast<long long>(src.w) || r.y + r.h > static_cast<long long>(src.h))
            return VEXO_ERROR_OUT_OF_BOUND_SRC_ROI;
    }
    return VEXO_SUCCESS;
}

VexoStatus check_generic(const Handle& h, const void* ptr, const VexotGenericDesc* d, Uses& uses) {
    if (d == nullptr || !host_readable(d)) return VEXO_ERROR_INVALID_ARGUMENTS;
    if (d->numDims < 1 || d->numDims > 5) return VEXO_ERROR_INVALID_DIM_LENGTHS;
    if (!dtype_supported(d->dataType)) return VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE;
    if (static_cast<unsigned>(d->layout) > static_cast<unsigned>(VexotLayout::NTF))
        return VEXO_ERROR_LAYOUT_MISMATCH;
    // Axes nest row-major, outermost first: each axis with more than one
    // element steps over everything the axes after it span, so no two
    // elements share a slot. The buffer needs dims[0] * strides[0] slots, and
    // at least up to the last element the strides reach.
    bool empty = false;
    for (size_t i = 0; i < d->numDims; ++i) empty = empty || d->dims[i] == 0;
    size_t slots = 0;
    if (!empty) {
        size_t span = 1;
        for (size_t i = d->numDims; i-- > 0;) {
            if (d->dims[i] > 1 && d->strides[i] < span) return VEXO_ERROR_INVALID_ARGUMENTS;
            span += (static_cast<size_t>(d->dims[i]) - 1) * d->strides[i];
        }
        slots = std::max(gen_slots(*d), span);
    }
    size_t bytes = 0;
    if (!byte_extent(slots, d->dataType, d->offsetInBytes, &bytes)) return VEXO_ERROR_INVALID_ARGUMENTS;
    return check_operand_memory(h, ptr, bytes, uses);
}

// ---- execution ----

VexoStatus submit(const Handle& h, const Uses& uses, std::function<void()> work) {
    if (!work) return VEXO_ERROR_INVALID_ARGUMENTS;
    if (h.backend != VEXO_TAVU_BACKEND) {
        try {
            work();
        } catch (const std::bad_alloc&) {
            return VEXO_ERROR_NOT_ENOUGH_MEMORY;
        } catch (...) {
            return VEXO_ERROR;
        }
        return VEXO_SUCCESS;
    }
    std::function<void()>* queued = new (std::nothrow) std::function<void()>(std::move(work));
    if (queued == nullptr) return VEXO_ERROR_NOT_ENOUGH_MEMORY;
    if (tavuLaunchHostFuncUsing(h.stream, run_work, queued, uses.ptrs.data(), uses.ptrs.size()) != tavuSuccess) {
        delete queued;
        return VEXO_ERROR_TAVU_LAUNCH;
    }
    return VEXO_SUCCESS;
}

}  // namespace vexo_impl

// ---- public calls ----

using vexo_impl::Handle;

extern "C" {

const char* vexoGetStatusString(VexoStatus status) {
    switch (status) {
    case VEXO_SUCCESS: return "success";
    case VEXO_ERROR: return "unspecified error";
    case VEXO_ERROR_INVALID_ARGUMENTS: return "invalid arguments";
    case VEXO_ERROR_LOW_OFFSET: return "offset too low";
    case VEXO_ERROR_ZERO_DIVISION: return "division by zero";
    case VEXO_ERROR_HIGH_SRC_DIMENSION: return "source dimension too high";
    case VEXO_ERROR_NOT_IMPLEMENTED: return "not implemented";
    case VEXO_ERROR_INVALID_SRC_CHANNELS: return "invalid number of source channels";
    case VEXO_ERROR_INVALID_DST_CHANNELS: return "invalid number of destination channels";
    case VEXO_ERROR_INVALID_SRC_LAYOUT: return "invalid source layout";
    case VEXO_ERROR_INVALID_DST_LAYOUT: return "invalid destination layout";
    case VEXO_ERROR_INVALID_SRC_DATATYPE: return "invalid source data type";
    case VEXO_ERROR_INVALID_DST_DATATYPE: return "invalid destination data type";
    case VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE: return "invalid source or destination data type";
    case VEXO_ERROR_INSUFFICIENT_DST_BUFFER_LENGTH: return "buffer too small";
    case VEXO_ERROR_INVALID_PARAMETER_DATATYPE: return "invalid parameter data type";
    case VEXO_ERROR_NOT_ENOUGH_MEMORY: return "not enough memory";
    case VEXO_ERROR_OUT_OF_BOUND_SRC_ROI: return "region of interest outside the source image";
    case VEXO_ERROR_LAYOUT_MISMATCH: return "layout mismatch";
    case VEXO_ERROR_INVALID_CHANNELS: return "invalid number of channels";
    case VEXO_ERROR_INVALID_OUTPUT_TILE_LENGTH: return "invalid output tile length";
    case VEXO_ERROR_OUT_OF_BOUND_SHARED_MEMORY_SIZE: return "shared memory size out of bounds";
    case VEXO_ERROR_OUT_OF_BOUND_SCRATCH_MEMORY_SIZE: return "scratch memory size out of bounds";
    case VEXO_ERROR_INVALID_SRC_DIMS: return "invalid source dimensions";
    case VEXO_ERROR_INVALID_DST_DIMS: return "invalid destination dimensions";
    case VEXO_ERROR_INVALID_DIM_LENGTHS: return "invalid dimension lengths";
    case VEXO_ERROR_INVALID_AXIS: return "invalid axis";
    case VEXO_ERROR_INCOMPATIBLE_BACKEND: return "memory or handle of another backend";
    case VEXO_ERROR_TAVU_LAUNCH: return "Tavu launch failed";
    case VEXO_ERROR_TAVU_RUNTIME: return "Tavu runtime error";
    }
    return "unknown status";
}

vexoStatus_t vexoCreate(vexoHandle_t* handle, size_t batchSize, Vexo32u numThreads, void* stream,
                        VexoBackend backend) {
    if (handle == nullptr) {
        vexo_impl::diagnose("vexoCreate", "Dereferencing nullptr: the handle pointer is null");
        return vexoStatusBadParm;
    }
    if (!vexo_impl::backend_known(backend)) return vexoStatusNotImplemented;
    vexoHandle* h = new (std::nothrow) vexoHandle;
    if (h == nullptr) return vexoStatusAllocFailed;
    h->backend = backend;
    h->batchSize = batchSize;
    h->stream = nullptr;
    h->ownsStream = false;
    h->numThreads = numThreads;
    h->magic = vexo_impl::kHandleMagic;
    if (backend == VEXO_TAVU_BACKEND) {
        if (stream != nullptr) {
            h->stream = static_cast<tavuStream_t>(stream);
        } else {
            if (tavuStreamCreate(&h->stream) != tavuSuccess) {
                delete h;
                return vexoStatusAllocFailed;
            }
            h->ownsStream = true;
        }
    }
    {
        std::lock_guard<std::mutex> lock(vexo_impl::handles_mutex());
        vexo_impl::live_handles().insert(h);
    }
    *handle = h;
    return vexoStatusSuccess;
}

vexoStatus_t vexoDestroy(vexoHandle_t handle, VexoBackend backend) {
    if (handle == nullptr) {
        vexo_impl::diagnose("vexoDestroy", "Dereferencing nullptr: the handle is null");
        return vexoStatusBadParm;
    }
    if (!vexo_impl::backend_known(backend)) return vexoStatusNotImplemented;
    {
        std::lock_guard<std::mutex> lock(vexo_impl::handles_mutex());
        if (vexo_impl::live_handles().erase(handle) == 0) {
            vexo_impl::diagnose("vexoDestroy", "not a live handle");
            return vexoStatusBadParm;
        }
    }
    // The handle is released by its own backend, whichever value names it here.
    vexoStatus_t status = vexoStatusSuccess;
    if (handle->ownsStream && handle->stream != nullptr) {
        // Work still queued completes before the stream goes away.
        if (tavuStreamDestroy(handle->stream) != tavuSuccess) status = vexoStatusInternalError;
    }
    handle->magic = 0;
    delete handle;
    return status;
}

vexoStatus_t vexoSetBatchSize(vexoHandle_t handle, size_t batchSize) {
    if (handle == nullptr) {
        vexo_impl::diagnose("vexoSetBatchSize", "Dereferencing nullptr: the handle is null");
        return vexoStatusBadParm;
    }
    if (!vexo_impl::handle_live(handle)) return vexoStatusBadParm;
    handle->batchSize = batchSize;
    return vexoStatusSuccess;
}

vexoStatus_t vexoGetBatchSize(vexoHandle_t handle, size_t* batchSize) {
    if (handle == nullptr) {
        vexo_impl::diagnose("vexoGetBatchSize", "Dereferencing nullptr: the handle is null");
        return vexoStatusBadParm;
    }
    if (batchSize == nullptr) {
        vexo_impl::diagnose("vexoGetBatchSize", "Dereferencing nullptr: the batch size pointer is null");
        return vexoStatusBadParm;
    }
    if (!vexo_impl::handle_live(handle)) return vexoStatusBadParm;
    *batchSize = handle->batchSize;
    return vexoStatusSuccess;
}

vexoStatus_t vexoGetStream(vexoHandle_t handle, vexoAcceleratorQueue_t* stream) {
    if (handle == nullptr) {
        vexo_impl::diagnose("vexoGetStream", "Dereferencing nullptr: the handle is null");
        return vexoStatusBadParm;
    }
    if (stream == nullptr) {
        vexo_impl::diagnose("vexoGetStream", "Dereferencing nullptr: the stream pointer is null");
        return vexoStatusBadParm;
    }
    if (!vexo_impl::handle_live(handle)) return vexoStatusBadParm;
    *stream = handle->stream;
    // The host backend runs every call to completion and has no stream.
    if (handle->backend != VEXO_TAVU_BACKEND) return vexoStatusUnsupportedOp;
    return vexoStatusSuccess;
}

}  // extern "C"
