// A program that records the Vexo library and the Tavu runtime and does nothing else: the
// installed-mode checks read with `ldd` which files a build's programs load, on a program
// that builds in seconds.
#include <tavu_runtime.h>
#include <vexo.h>

int main() {
    // Both are referenced, so the program asks for both libraries whatever the linker's
    // defaults (--as-needed drops a library nothing calls).
    auto* volatile create = &vexoCreate;
    auto* volatile release = &tavuFree;
    return create != nullptr && release != nullptr ? 0 : 1;
}
