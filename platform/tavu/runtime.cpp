// Tavu runtime on the CPU: device and pinned allocations live in host memory,
// streams are queues of host functions that run when the stream is
// synchronised. Every call checks its pointers against the registry of
// allocations and fails with an error code instead of touching memory it
// did not hand out.

#include "tavu_standin.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

struct tavuStream_st {
    struct Work {
        tavuHostFn_t fn;
        void* userData;
        std::vector<std::uintptr_t> uses;  // bases of the allocations the work uses
    };
    std::deque<Work> queue;  // guarded by the runtime's mutex
    // Held while the stream's work runs, so that a second synchroniser waits
    // until the work the first one took has finished (recursive: queued work
    // may synchronise its own stream).
    std::recursive_mutex running;
};

namespace {

constexpr size_t kAlignment = 256;
// The device's capacity: allocations beyond it fail like an exhausted device.
constexpr size_t kDeviceCapacity = size_t(8) << 30;

// Repeating 16-byte pattern. Read as half precision (any even offset) or as
// single precision (any offset divisible by four) every element is a NaN; the
// bytes vary, are never zero and never 0xCD.
constexpr unsigned char kPoison[16] = {0x3B, 0xFD, 0xE1, 0x7F, 0x96, 0x7E, 0xB4, 0xFF,
                                       0x0D, 0xFC, 0xC9, 0x7F, 0x62, 0x7D, 0x8E, 0xFF};

struct Allocation {
    size_t size;           // bytes asked for
    tavuMemoryType type;   // Device or Host (pinned)
    unsigned pending;      // queued, unfinished work items that use it
};

// A stream stays alive while a synchroniser holds it, even when another
// thread destroys it meanwhile.
using StreamRef = std::shared_ptr<tavuStream_st>;

struct Runtime {
    std::mutex mutex;
    std::map<std::uintptr_t, Allocation> allocations;  // keyed by base address
    size_t deviceBytes = 0;
    std::map<tavuStream_t, StreamRef> streams;  // the live streams
    StreamRef defaultStream = std::make_shared<tavuStream_st>();
};

Runtime& rt() {
    static Runtime* r = new Runtime;  // never destroyed: work may be queued at exit
    return *r;
}

thread_local tavuError_t lastError = tavuSuccess;

tavuError_t ret(tavuError_t e) {
    if (e != tavuSuccess) lastError = e;
    return e;
}

void poison(void* p, size_t n) {
    unsigned char* b = static_cast<unsigned char*>(p);
    // The pattern repeats every 16 bytes: the first 16 are repeated.
    const size_t period = std::min<size_t>(n, 16);
    for (size_t i = 0; i < period; ++i) b[i] = kPoison[i];
    for (size_t done = period; done < n;) {
        const size_t k = std::min(done, n - done);
        std::memcpy(b + done, b, k);
        done += k;
    }
}

// The allocation holding address p (p may equal the end of a zero-sized one),
// or end(). Caller holds the mutex.
std::map<std::uintptr_t, Allocation>::iterator find_allocation(Runtime& r, const void* p) {
    const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(p);
    auto it = r.allocations.upper_bound(a);
    if (it == r.allocations.begin()) return r.allocations.end();
    --it;
    const size_t extent = std::max<size_t>(it->second.size, 1);
    if (a - it->first < extent) return it;
    return r.allocations.end();
}

// Checks one side of a copy or set. `device` says which kind of memory that
// side must be. Host-side pointers that the runtime did not hand out (heap,
// stack) are taken on trust; pinned ones are range-checked.
tavuError_t check_side(Runtime& r, const void* p, size_t count, bool device) {
    if (p == nullptr) return tavuErrorInvalidValue;
    auto it = find_allocation(r, p);
    if (it == r.allocations.end())
        return device ? tavuErrorInvalidDevicePointer : tavuSuccess;
    const Allocation& a = it->second;
    if ((a.type == tavuMemoryTypeDevice) != device) return tavuErrorInvalidMemcpyDirection;
    const size_t offset = reinterpret_cast<std::uintptr_t>(p) - it->first;
    if (count > a.size - offset) return tavuErrorInvalidMemoryRange;
    if (a.pending != 0) return tavuErrorPendingWork;
    return tavuSuccess;
}

tavuError_t allocate(void** out, size_t size, tavuMemoryType type) {
    if (out == nullptr) return tavuErrorInvalidValue;
    *out = nullptr;
    if (size > kDeviceCapacity) return tavuErrorMemoryAllocation;
    Runtime& r = rt();
    if (type == tavuMemoryTypeDevice) {
        std::lock_guard<std::mutex> lock(r.mutex);
        if (size > kDeviceCapacity - r.deviceBytes) return tavuErrorMemoryAllocation;
    }
    const size_t rounded = std::max<size_t>((size + kAlignment - 1) / kAlignment * kAlignment, kAlignment);
    void* p = std::aligned_alloc(kAlignment, rounded);
    if (p == nullptr) return tavuErrorMemoryAllocation;
    poison(p, rounded);
    std::lock_guard<std::mutex> lock(r.mutex);
    if (type == tavuMemoryTypeDevice) {
        if (size > kDeviceCapacity - r.deviceBytes) {
            std::free(p);
            return tavuErrorMemoryAllocation;
        }
        r.deviceBytes += size;
    }
    r.allocations[reinterpret_cast<std::uintptr_t>(p)] = Allocation{size, type, 0};
    *out = p;
    return tavuSuccess;
}

tavuError_t release(void* p, tavuMemoryType type) {
    if (p == nullptr) return tavuSuccess;
    Runtime& r = rt();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.allocations.find(reinterpret_cast<std::uintptr_t>(p));
    const tavuError_t wrong = type == tavuMemoryTypeDevice ? tavuErrorInvalidDevicePointer
                                                           : tavuErrorInvalidValue;
    if (it == r.allocations.end() || it->second.type != type) return wrong;
    if (it->second.pending != 0) return tavuErrorPendingWork;
    if (type == tavuMemoryTypeDevice) r.deviceBytes -= it->second.size;
    r.allocations.erase(it);
    std::free(p);
    return tavuSuccess;
}

// The stream object for a handle; null is the default stream. Null result:
// not a live stream. Caller holds the mutex.
StreamRef stream_of(Runtime& r, tavuStream_t s) {
    if (s == nullptr) return r.defaultStream;
    auto it = r.streams.find(s);
    return it == r.streams.end() ? nullptr : it->second;
}

// Runs the queued work of one stream until its queue is empty. Returns once
// all work queued before the call has finished, also work another thread took
// from the queue first.
tavuError_t drain(Runtime& r, const StreamRef& s) {
    std::lock_guard<std::recursive_mutex> running(s->running);
    tavuError_t result = tavuSuccess;
    for (;;) {
        tavuStream_st::Work w;
        {
            std::lock_guard<std::mutex> lock(r.mutex);
            if (s->queue.empty()) break;
            w = std::move(s->queue.front());
            s->queue.pop_front();
        }
        try {
            w.fn(w.userData);
        } catch (...) {
            result = tavuErrorLaunchFailure;
        }
        std::lock_guard<std::mutex> lock(r.mutex);
        for (std::uintptr_t base : w.uses) {
            auto it = r.allocations.find(base);
            if (it != r.allocations.end() && it->second.pending != 0) --it->second.pending;
        }
    }
    return result;
}

tavuError_t drain_all(Runtime& r) {
    std::vector<StreamRef> all;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        all.push_back(r.defaultStream);
        for (const auto& entry : r.streams) all.push_back(entry.second);
    }
    tavuError_t result = tavuSuccess;
    for (const StreamRef& s : all) {
        const tavuError_t e = drain(r, s);
        if (e != tavuSuccess) result = e;
    }
    return result;
}

}  // namespace

extern "C" {

tavuError_t tavuMalloc(void** devPtr, size_t size) {
    return ret(allocate(devPtr, size, tavuMemoryTypeDevice));
}

tavuError_t tavuFree(void* devPtr) { return ret(release(devPtr, tavuMemoryTypeDevice)); }

tavuError_t tavuHostMalloc(void** ptr, size_t size, unsigned int /*flags*/) {
    return ret(allocate(ptr, size, tavuMemoryTypeHost));
}

tavuError_t tavuHostFree(void* ptr) { return ret(release(ptr, tavuMemoryTypeHost)); }

tavuError_t tavuMemcpy(void* dst, const void* src, size_t count, tavuMemcpyKind kind) {
    bool dstDevice, srcDevice;
    switch (kind) {
    case tavuMemcpyHostToHost: dstDevice = false; srcDevice = false; break;
    case tavuMemcpyHostToDevice: dstDevice = true; srcDevice = false; break;
    case tavuMemcpyDeviceToHost: dstDevice = false; srcDevice = true; break;
    case tavuMemcpyDeviceToDevice: dstDevice = true; srcDevice = true; break;
    default: return ret(tavuErrorInvalidMemcpyDirection);
    }
    Runtime& r = rt();
    std::lock_guard<std::mutex> lock(r.mutex);
    tavuError_t e = check_side(r, dst, count, dstDevice);
    if (e == tavuSuccess) e = check_side(r, src, count, srcDevice);
    if (e != tavuSuccess) return ret(e);
    if (count != 0 && dst != src) std::memmove(dst, src, count);
    return tavuSuccess;
}

tavuError_t tavuMemset(void* devPtr, int value, size_t count) {
    Runtime& r = rt();
    std::lock_guard<std::mutex> lock(r.mutex);
    const tavuError_t e = check_side(r, devPtr, count, true);
    if (e != tavuSuccess) return ret(e);
    std::memset(devPtr, value, count);
    return tavuSuccess;
}

tavuError_t tavuStreamCreate(tavuStream_t* stream) {
    if (stream == nullptr) return ret(tavuErrorInvalidValue);
    StreamRef s;
    try {
        s = std::make_shared<tavuStream_st>();
    } catch (const std::bad_alloc&) {
        return ret(tavuErrorMemoryAllocation);
    }
    Runtime& r = rt();
    std::lock_guard<std::mutex> lock(r.mutex);
    try {
        r.streams.emplace(s.get(), s);
    } catch (const std::bad_alloc&) {
        return ret(tavuErrorMemoryAllocation);
    }
    *stream = s.get();
    return tavuSuccess;
}

tavuError_t tavuStreamDestroy(tavuStream_t stream) {
    Runtime& r = rt();
    StreamRef s;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = stream == nullptr ? r.streams.end() : r.streams.find(stream);
        if (it == r.streams.end()) return ret(tavuErrorInvalidResourceHandle);
        s = it->second;
        r.streams.erase(it);  // no new work can be queued from here on
    }
    // Work already queued completes before the stream goes away; the object
    // itself goes when the last synchroniser holding it lets go.
    return ret(drain(r, s));
}

tavuError_t tavuStreamSynchronize(tavuStream_t stream) {
    Runtime& r = rt();
    if (stream == nullptr) return ret(drain_all(r));
    StreamRef s;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        s = stream_of(r, stream);
        if (s == nullptr) return ret(tavuErrorInvalidResourceHandle);
    }
    return ret(drain(r, s));
}

tavuError_t tavuDeviceSynchronize(void) { return ret(drain_all(rt())); }

tavuError_t tavuLaunchHostFuncUsing(tavuStream_t stream, tavuHostFn_t fn, void* userData,
                                    const void* const* ptrs, size_t count) {
    if (fn == nullptr || (ptrs == nullptr && count != 0)) return ret(tavuErrorInvalidValue);
    Runtime& r = rt();
    std::lock_guard<std::mutex> lock(r.mutex);
    const StreamRef s = stream_of(r, stream);
    if (s == nullptr) return ret(tavuErrorInvalidResourceHandle);
    tavuStream_st::Work w{fn, userData, {}};
    for (size_t i = 0; i < count; ++i) {
        auto it = find_allocation(r, ptrs[i]);
        if (it == r.allocations.end()) continue;
        if (std::find(w.uses.begin(), w.uses.end(), it->first) != w.uses.end()) continue;
        w.uses.push_back(it->first);
    }
    for (std::uintptr_t base : w.uses) ++r.allocations[base].pending;
    s->queue.push_back(std::move(w));
    return tavuSuccess;
}

tavuError_t tavuLaunchHostFunc(tavuStream_t stream, tavuHostFn_t fn, void* userData) {
    return tavuLaunchHostFuncUsing(stream, fn, userData, nullptr, 0);
}

tavuError_t tavuPointerGetAttributes(tavuPointerAttributes* attributes, const void* ptr) {
    if (attributes == nullptr) return ret(tavuErrorInvalidValue);
    Runtime& r = rt();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = ptr == nullptr ? r.allocations.end() : find_allocation(r, ptr);
    if (it == r.allocations.end()) {
        *attributes = tavuPointerAttributes{tavuMemoryTypeUnregistered, nullptr, 0};
    } else {
        *attributes = tavuPointerAttributes{it->second.type, reinterpret_cast<void*>(it->first),
                                            it->second.size};
    }
    return tavuSuccess;
}

tavuError_t tavuGetLastError(void) {
    const tavuError_t e = lastError;
    lastError = tavuSuccess;
    return e;
}

unsigned char tavuPoisonByte(size_t offset) { return kPoison[offset & 15]; }

const char* tavuGetErrorName(tavuError_t error) {
    switch (error) {
    case tavuSuccess: return "tavuSuccess";
    case tavuErrorInvalidValue: return "tavuErrorInvalidValue";
    case tavuErrorMemoryAllocation: return "tavuErrorMemoryAllocation";
    case tavuErrorInitializationError: return "tavuErrorInitializationError";
    case tavuErrorInvalidDevicePointer: return "tavuErrorInvalidDevicePointer";
    case tavuErrorInvalidMemcpyDirection: return "tavuErrorInvalidMemcpyDirection";
    case tavuErrorInvalidResourceHandle: return "tavuErrorInvalidResourceHandle";
    case tavuErrorInvalidMemoryRange: return "tavuErrorInvalidMemoryRange";
    case tavuErrorPendingWork: return "tavuErrorPendingWork";
    case tavuErrorIllegalAddress: return "tavuErrorIllegalAddress";
    case tavuErrorLaunchFailure: return "tavuErrorLaunchFailure";
    case tavuErrorUnknown: return "tavuErrorUnknown";
    }
    return "tavuErrorUnrecognized";
}

const char* tavuGetErrorString(tavuError_t error) {
    switch (error) {
    case tavuSuccess: return "no error";
    case tavuErrorInvalidValue: return "invalid argument";
    case tavuErrorMemoryAllocation: return "out of memory";
    case tavuErrorInitializationError: return "initialization error";
    case tavuErrorInvalidDevicePointer:
        return "invalid device pointer (not allocated by tavuMalloc, or already freed)";
    case tavuErrorInvalidMemcpyDirection:
        return "invalid copy direction for the memory the pointers lie in";
    case tavuErrorInvalidResourceHandle: return "invalid resource handle";
    case tavuErrorInvalidMemoryRange: return "access reaches past the end of the allocation";
    case tavuErrorPendingWork:
        return "memory is used by unfinished work queued on a stream (synchronise the stream first)";
    case tavuErrorIllegalAddress: return "an illegal memory access was encountered";
    case tavuErrorLaunchFailure: return "unspecified launch failure";
    case tavuErrorUnknown: return "unknown error";
    }
    return "unrecognized error code";
}

}  // extern "C"
