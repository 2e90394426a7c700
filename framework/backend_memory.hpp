// Owners of a case's backend resources: the library handle, pinned host
// arrays the library reads or writes, and operand buffers. Each owner picks
// the Tavu runtime (Tavu backend) or the process heap (host backend) at
// construction and releases its resource in its destructor. Owners can be
// neither copied nor moved; a case body keeps them as locals.
#ifndef VEXOTEST_FRAMEWORK_BACKEND_MEMORY_HPP
#define VEXOTEST_FRAMEWORK_BACKEND_MEMORY_HPP

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

#include <tavu_runtime.h>
#include <vexo.h>

#include "framework/fatal_signal.hpp"

#include "framework/status_param.hpp"

namespace vexotest {

// Throws std::runtime_error("TAVU error: " + the runtime's text, then
// `context`) for any status other than tavuSuccess.
inline void tavu_check(tavuError_t status, const std::string& context = "") {
    if (status != tavuSuccess) {
        const char* text = tavuGetErrorString(status);
        throw std::runtime_error(std::string("TAVU error: ") + (text ? text : "") + context);
    }
}

// A Tavu runtime call the suite makes itself, `name`, which a crash in it names as
// the suite's call; throws as tavu_check does where it fails, the message naming the
// calls it was made in, the suite's call last, followed by detail():
// "TAVU error: TEXT, in further call "NAME" (FILE:LINE), in the suite's call tavuMemcpy
// of 12 bytes to a Tavu buffer of 12 bytes".
template <class Call, class Detail>
void suite_tavu_call(const char* name, Call call, Detail detail) {
    const CallNotice notice = CallNotice::suite_call(name);
    const tavuError_t status = call();
    if (status != tavuSuccess) tavu_check(status, running_calls_text() + detail());
}

// A release of Tavu memory the suite makes itself, named as the suite's call; its
// status is not examined.
template <class Call>
void suite_tavu_release(const char* name, Call call) {
    const CallNotice notice = CallNotice::suite_call(name);
    (void)call();
}

// " of N bytes".
inline std::string of_bytes(std::size_t bytes) { return " of " + std::to_string(bytes) + " bytes"; }

}  // namespace vexotest

// Evaluates a Tavu runtime call and throws on failure (see tavu_check).
#define VEXO_TEST_TAVU_CHECK(call)                        \
    do {                                                  \
        const tavuError_t vexo_test_tavu_err = (call);    \
        ::vexotest::tavu_check(vexo_test_tavu_err);       \
    } while (0)

namespace vexotest {

// One library handle for a batch.
class VexoHandle {
public:
    VexoHandle(VexoBackend backend, std::size_t batchSize) : backend_(backend), handle_(nullptr) {
        vexoStatus_t status;
        {
            const CallNotice notice = CallNotice::suite_call("vexoCreate");
            status = vexoCreate(&handle_, batchSize, 0, nullptr, backend);
        }
        if (status != vexoStatusSuccess) throw std::runtime_error("vexoCreate failed");
    }

    VexoHandle(const VexoHandle&) = delete;
    VexoHandle& operator=(const VexoHandle&) = delete;

    // The case's body is over when its handle goes: so is its own call.
    ~VexoHandle() {
        end_own_call();
        if (handle_ == nullptr) return;
        const CallNotice notice = CallNotice::suite_call("vexoDestroy");
        vexoDestroy(handle_, backend_);
    }

    // The handle, for a library call: the case's first such call is its own
    // call, which a crash notice names until the stream is waited for.
    vexoHandle_t get() const {
        note_call_through_handle();
        return handle_;
    }

    // Waits for the work the library queued on the handle's stream (Tavu
    // backend); nothing to wait for on the host backend. The wait finishes
    // the running call (the case's own call or a further call), which a
    // crash in it names; with neither running it is the suite's own call.
    void sync() const {
        if (backend_ == VEXO_TAVU_BACKEND) {
            vexoAcceleratorQueue_t stream = nullptr;
            vexoStatus_t status;
            {
                const CallNotice notice = CallNotice::wait_for_stream("vexoGetStream");
                status = vexoGetStream(handle_, &stream);
            }
            if (status != vexoStatusSuccess) throw std::runtime_error("vexoGetStream failed");
            // The error of work queued by a call names that call.
            const CallNotice notice = CallNotice::wait_for_stream("tavuStreamSynchronize");
            const tavuError_t waited = tavuStreamSynchronize(stream);
            if (waited != tavuSuccess) tavu_check(waited, running_calls_text());
        }
        end_own_call();
    }

private:
    VexoBackend backend_;
    vexoHandle_t handle_;
};

// A host array of `count` elements the library reads or writes: pinned memory
// on the Tavu backend, the heap on the host backend. Elements are not
// cleared (on the host backend they are default-initialised).
template <class T>
class PinnedArray {
public:
    PinnedArray(VexoBackend backend, std::size_t count) : backend_(backend), count_(count), data_(nullptr) {
        // A byte count that does not fit is refused before anything is allocated, on both
        // backends, as a heap allocation that fails would be.
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_alloc();
        if (backend_ == VEXO_TAVU_BACKEND) {
            void* p = nullptr;
            suite_tavu_call("tavuHostMalloc", [&] { return tavuHostMalloc(&p, count * sizeof(T), 0); },
                            [count] { return of_bytes(count * sizeof(T)); });
            data_ = static_cast<T*>(p);
        } else {
            data_ = new T[count];
        }
    }

    PinnedArray(const PinnedArray&) = delete;
    PinnedArray& operator=(const PinnedArray&) = delete;

    ~PinnedArray() {
        if (backend_ == VEXO_TAVU_BACKEND) {
            suite_tavu_release("tavuHostFree", [this] { return tavuHostFree(data_); });
        } else if (data_ != nullptr) {
            delete[] data_;
        }
    }

    T* data() { return data_; }
    const T* data() const { return data_; }
    std::size_t size() const { return count_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }

private:
    VexoBackend backend_;
    std::size_t count_;
    T* data_;
};

// One operand buffer of `bytes` bytes: device memory on the Tavu backend, the
// heap on the host backend. Its content is undefined until written.
class DeviceTensor {
public:
    DeviceTensor(VexoBackend backend, std::size_t bytes) : backend_(backend), bytes_(bytes), data_(nullptr) {
        if (backend_ == VEXO_TAVU_BACKEND) {
            suite_tavu_call("tavuMalloc", [&] { return tavuMalloc(&data_, bytes); }, [bytes] { return of_bytes(bytes); });
        } else {
            data_ = std::malloc(bytes);
            // Never hand the library a null buffer for a failed allocation.
            if (data_ == nullptr && bytes != 0) throw std::bad_alloc();
            // Fresh host memory is often the previous case's freed buffer,
            // which may hold this case's expected values: an element the
            // library leaves unwritten must not pass on what it held.
            // The fill repeats every 256 bytes: the first 256 are repeated.
            unsigned char* p = static_cast<unsigned char*>(data_);
            const std::size_t period = std::min<std::size_t>(bytes, 256u);
            for (std::size_t i = 0; i < period; ++i) p[i] = host_fill_byte(i);
            for (std::size_t done = period; done < bytes;) {
                const std::size_t n = std::min(done, bytes - done);
                std::memcpy(p + done, p, n);
                done += n;
            }
        }
    }

    // The byte a fresh host-backend buffer holds at byte offset i.
    static unsigned char host_fill_byte(std::size_t i) {
        return static_cast<unsigned char>(0xA5u ^ ((i * 0x3Bu) & 0xFFu));
    }

    DeviceTensor(const DeviceTensor&) = delete;
    DeviceTensor& operator=(const DeviceTensor&) = delete;

    ~DeviceTensor() {
        if (backend_ == VEXO_TAVU_BACKEND) {
            suite_tavu_release("tavuFree", [this] { return tavuFree(data_); });
        } else {
            std::free(data_);
        }
    }

    void* ptr() const { return data_; }

    // Copies `bytes` bytes from host memory to the start of the buffer.
    void write(const void* host, std::size_t bytes) {
        if (backend_ == VEXO_TAVU_BACKEND) {
            tavu_copy(data_, host, bytes, tavuMemcpyHostToDevice, " to a Tavu buffer");
        } else {
            check_host_copy("write", bytes);
            if (bytes != 0) std::memcpy(data_, host, bytes);
        }
    }

    // Copies `bytes` bytes from the start of the buffer to host memory.
    void read(void* host, std::size_t bytes) const {
        if (backend_ == VEXO_TAVU_BACKEND) {
            tavu_copy(host, data_, bytes, tavuMemcpyDeviceToHost, " from a Tavu buffer");
        } else {
            check_host_copy("read", bytes);
            if (bytes != 0) std::memcpy(host, data_, bytes);
        }
    }

private:
    // A copy to or from Tavu memory (`way`, to or from this buffer), which a crash or an
    // error in it names as the suite's call.
    void tavu_copy(void* to, const void* from, std::size_t bytes, tavuMemcpyKind kind, const char* way) const {
        suite_tavu_call("tavuMemcpy", [&] { return tavuMemcpy(to, from, bytes, kind); },
                        [&] { return of_bytes(bytes) + way + of_bytes(bytes_); });
    }

    // The runtime rejects a copy past a device allocation; a heap buffer gets
    // the same protection instead of a silent overrun.
    void check_host_copy(const char* what, std::size_t bytes) const {
        if (bytes > bytes_)
            throw std::out_of_range(std::string("DeviceTensor::") + what + " of " + std::to_string(bytes) +
                                    " bytes exceeds its buffer of " + std::to_string(bytes_) + " bytes");
    }

    VexoBackend backend_;
    std::size_t bytes_;
    void* data_;
};

}  // namespace vexotest

#endif  // VEXOTEST_FRAMEWORK_BACKEND_MEMORY_HPP
