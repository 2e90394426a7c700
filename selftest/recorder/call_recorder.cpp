// The recording half of the call recorder, a library preloaded into the suite
// (LD_PRELOAD) by the entry-point table's self-test. Every `vexot_` entry point
// the Vexo library exports is defined in the generated trampolines file as a
// stub that keeps its caller's arguments, calls vexotest_record_call below and
// jumps on to the library's own function. A call is written as one line,
// "vexotest-recorder: <entry point>", to the file descriptor named by
// VEXOTEST_RECORD_FD; standard output is flushed first, so that with the
// descriptor on standard output each call follows the case lines GoogleTest
// printed before it.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int record_fd() {
    static const int fd = [] {
        const char* value = std::getenv("VEXOTEST_RECORD_FD");
        if (value == nullptr || *value == '\0') return -1;
        char* end = nullptr;
        const long parsed = std::strtol(value, &end, 10);
        return *end == '\0' && parsed >= 0 ? static_cast<int>(parsed) : -1;
    }();
    return fd;
}

void write_all(int fd, const char* text, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, text, size);
        if (n <= 0) return;
        text += n;
        size -= static_cast<std::size_t>(n);
    }
}

}  // namespace

// Records a call of `name` and gives the library's own function, the symbol
// `symbol` next after this library, looked up once into `*slot`.
extern "C" void* vexotest_record_call(const char* name, const char* symbol, void** slot) {
    const int fd = record_fd();
    if (fd >= 0) {
        std::fflush(stdout);
        char line[256];
        const int size = std::snprintf(line, sizeof line, "vexotest-recorder: %s\n", name);
        if (size > 0) write_all(fd, line, static_cast<std::size_t>(size) < sizeof line ? size : sizeof line - 1);
    }
    void* real = __atomic_load_n(slot, __ATOMIC_ACQUIRE);
    if (real == nullptr) {
        real = dlsym(RTLD_NEXT, symbol);
        if (real == nullptr) {
            static const char message[] = "vexotest-recorder: no library after the recorder defines ";
            write_all(2, message, sizeof message - 1);
            write_all(2, symbol, std::strlen(symbol));
            write_all(2, "\n", 1);
            std::abort();
        }
        __atomic_store_n(slot, real, __ATOMIC_RELEASE);
    }
    return real;
}
