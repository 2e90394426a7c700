// A program that records the Vexo library and the Tavu runtime and does nothing else: the
// installed-mode checks read with `ldd` which files a build's programs load, on a program
// that builds in seconds. Like the suite, it says on standard error when a run loaded other
// files than the build linked.
#include <tavu_runtime.h>
#include <vexo.h>

#include "framework/loaded_libraries.hpp"

int main() {
    vexotest::warn_about_loaded_libraries(vexotest::linked_libraries());
    // Both are referenced, so the program asks for both libraries whatever the linker's
    // defaults (--as-needed drops a library nothing calls).
    auto* volatile create = &vexoCreate;
    auto* volatile release = &tavuFree;
    return create != nullptr && release != nullptr ? 0 : 1;
}
