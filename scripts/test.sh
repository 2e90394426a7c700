#!/usr/bin/env bash
# Builds everything and runs the project's tests: the self-tests, the whole
# suite with the skip list on and with it off; the same in installed mode
# against the stand-ins installed into a prefix, and the installed-mode search
# order on more such prefixes; then again under
# AddressSanitizer and UndefinedBehaviorSanitizer (self-tests and the suite
# with the skip list off).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
bash "$root/scripts/deps.sh"

cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
cmake --build "$root/build" -j "$jobs"
(cd "$root/build" && ctest --output-on-failure -j "$jobs")

# Installed mode: the stand-ins laid out as a runtime-style install (public
# headers in include/, only the versioned shared objects in lib64/, no
# development links), and a fresh build of the suite and of the self-tests that
# need nothing else, run against them.
prefix="$root/build-prefix"
rm -rf "$prefix" "$root/build-installed"
cmake --install "$root/build" --prefix "$prefix" >/dev/null
mv "$prefix/lib" "$prefix/lib64"
find "$prefix/lib64" -name '*.so' -delete
cmake -S "$root" -B "$root/build-installed" -G Ninja -DVEXOTEST_USE_INSTALLED_LIBRARY=ON \
      -DVEXO_ROOT="$prefix" -DTAVU_ROOT="$prefix" | grep -E '^-- (Vexo library|Tavu runtime):'
cmake --build "$root/build-installed" -j "$jobs"
bash "$root/scripts/check_imports.sh" "$prefix/lib64" \
     "$root/build-installed/vexotest" "$root/build-installed/vexotest_selftest" \
     "$root"/build-installed/programs/*
(cd "$root/build-installed" && ctest --output-on-failure -j "$jobs")

# Where installed mode takes the library, the runtime and their headers from:
# the roots over CMAKE_PREFIX_PATH, a good root after a failed configure, paths
# given by hand through a root change (configure only, on three more prefixes).
bash "$root/scripts/check_install_search.sh" "$root/build" "$root/build-search"

if [ "${VEXOTEST_SKIP_SANITIZERS:-}" = "" ]; then
  cmake -S "$root" -B "$root/build-sanitize" -G Ninja -DVEXOTEST_SANITIZE=ON >/dev/null
  cmake --build "$root/build-sanitize" -j "$jobs"
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  (cd "$root/build-sanitize" && ctest --output-on-failure -j "$jobs" -E '^suite$')
fi
