#!/usr/bin/env bash
# Builds everything and runs the project's tests: the self-tests, the whole
# suite with the skip list on and with it off; the same in installed mode
# against the stand-ins installed into a prefix, which library files a run of
# that build loads, and the installed-mode search order on more such prefixes;
# built against each GoogleTest source archive or folder VEXOTEST_GTEST_SOURCE names
# and with clang++ (scripts/check_toolchains.sh);
# then again under AddressSanitizer and UndefinedBehaviorSanitizer (self-tests
# and the suite with the skip list off), unless VEXOTEST_SKIP_SANITIZERS is set
# to a non-empty value.
# VEXOTEST_JOBS: how many compilations and test programs run at once (unset or
# empty: one per core). build/ and build-sanitize/ are configured for the
# stand-ins whatever they held before (another generator's cache included).
# The variables that steer GoogleTest or the suite (GTEST_*, VEXO_TEST_*, and
# TESTBRIDGE_TEST_ONLY, TESTBRIDGE_TEST_RUNNER_FAIL_FAST, XML_OUTPUT_FILE,
# TEST_PREMATURE_EXIT_FILE) are ignored, and named on standard error when set;
# the report file GTEST_OUTPUT or XML_OUTPUT_FILE names is removed first. A stop
# signal (SIGTERM, SIGINT, SIGHUP, SIGQUIT) while it configures, builds, installs or
# runs tests stops what it started, and the script ends by that signal.
set -euo pipefail
root="$(CDPATH= cd -- "$(dirname -- "$0")/.." && pwd)"
source "$root/scripts/common.sh"
vexotest_clear_report test.sh
vexotest_clear_steering test.sh
vexotest_jobs
bash "$root/scripts/deps.sh"
standins=(-DVEXOTEST_USE_INSTALLED_LIBRARY=OFF -UVEXO_ROOT -UTAVU_ROOT -UVEXO_LIBRARY -UVEXO_INCLUDE_DIR
          -UTAVU_LIBRARY -UTAVU_INCLUDE_DIR)

vexotest_forget_other_generator test.sh "$root/build"
vexotest_stoppable test.sh cmake -S "$root" -B "$root/build" -G Ninja "${standins[@]}" >/dev/null
vexotest_stoppable test.sh cmake --build "$root/build" -j "$jobs"
(CDPATH= cd -- "$root/build" && bash "$root/scripts/check_loader.sh" "$root/build/vexotest" "$root/build")
vexotest_stoppable test.sh -C "$root/build" ctest --output-on-failure -j "$jobs"

# Installed mode: the stand-ins laid out as a runtime-style install (public
# headers in include/, only the versioned shared objects in lib64/, no
# development links), and a fresh build of the suite and of the self-tests that
# need nothing else, run against them.
prefix="$root/build-prefix"
rm -rf "$prefix" "$root/build-installed"
vexotest_stoppable test.sh cmake --install "$root/build" --prefix "$prefix" >/dev/null
mv "$prefix/lib" "$prefix/lib64"
find "$prefix/lib64" -name '*.so' -delete
# Of configure's output, the lines that name the library and the runtime taken;
# build-installed/configure.out keeps the rest.
mkdir -p "$root/build-installed"
vexotest_stoppable test.sh cmake -S "$root" -B "$root/build-installed" -G Ninja -DVEXOTEST_USE_INSTALLED_LIBRARY=ON \
      -DVEXO_ROOT="$prefix" -DTAVU_ROOT="$prefix" >"$root/build-installed/configure.out"
grep -E '^-- (Vexo library|Tavu runtime):' "$root/build-installed/configure.out"
vexotest_stoppable test.sh cmake --build "$root/build-installed" -j "$jobs"
bash "$root/scripts/check_imports.sh" "$prefix/lib64" \
     "$root/build-installed/vexotest" "$root/build-installed/vexotest_selftest" \
     "$root"/build-installed/programs/*
vexotest_stoppable test.sh -C "$root/build-installed" ctest --output-on-failure -j "$jobs"

# A run loads the libraries of the prefix the build linked; LD_LIBRARY_PATH
# naming a folder with libraries of the same names replaces them.
loaded() { # loaded [ENV...]: the folders the suite's Vexo library and Tavu runtime load from
  vexotest_loaded_folders "$root/build-installed/vexotest" "$@"
}
shadow="$root/build-prefix-copy"
rm -rf "$shadow"
cp -a "$prefix/lib64" "$shadow"
if [ "$(loaded -u LD_LIBRARY_PATH)" != "$prefix/lib64" ] ||
   [ "$(loaded LD_LIBRARY_PATH="$shadow")" != "$shadow" ]; then
  echo "FAIL: the installed-mode build loads from $(loaded -u LD_LIBRARY_PATH | paste -sd ' ')," \
       "and with LD_LIBRARY_PATH=$shadow from $(loaded LD_LIBRARY_PATH="$shadow" | paste -sd ' ')" >&2
  exit 1
fi
said="$(LD_LIBRARY_PATH="$shadow" "$root/build-installed/vexotest" --gtest_filter=HandleTest.CreateDestroy/TAVU 2>&1 >/dev/null || true)"
[[ "$said" == *"warning: this run loaded $shadow/libvexo.so.3 for"* ]] || { echo "FAIL: a run under LD_LIBRARY_PATH=$shadow did not name it: $said" >&2; exit 1; }
rm -rf "$shadow"
echo "loader: the installed-mode build loads its libraries from $prefix/lib64; LD_LIBRARY_PATH replaces them"

# Where installed mode takes the library, the runtime and their headers from,
# and what a configure refuses or warns about (configure only, on more
# prefixes).
vexotest_without_search_roots test.sh bash "$root/scripts/check_install_search.sh" "$root/build" "$root/build-search"

# The suite and the self-tests built against each GoogleTest source VEXOTEST_GTEST_SOURCE
# names and with clang++, each part named on standard error when it cannot run.
vexotest_stoppable test.sh bash "$root/scripts/check_toolchains.sh"

if [ "${VEXOTEST_SKIP_SANITIZERS:-}" = "" ]; then
  vexotest_forget_other_generator test.sh "$root/build-sanitize"
  vexotest_stoppable test.sh cmake -S "$root" -B "$root/build-sanitize" -G Ninja -DVEXOTEST_SANITIZE=ON "${standins[@]}" >/dev/null
  vexotest_stoppable test.sh cmake --build "$root/build-sanitize" -j "$jobs"
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  vexotest_stoppable test.sh -C "$root/build-sanitize" ctest --output-on-failure -j "$jobs" -E '^suite$'
fi
