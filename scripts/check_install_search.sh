#!/usr/bin/env bash
# Checks where an installed-mode configure takes the library, the runtime and
# their headers from, on prefixes of the stand-ins laid out as test.sh lays them
# out (public headers in include/, only the versioned shared objects in lib64/):
#   1. roots naming one prefix, another in CMAKE_PREFIX_PATH: the named one;
#      with no root given, the one in CMAKE_PREFIX_PATH;
#   2. a configure that fails (a root without the runtime), then a good root:
#      the good one;
#   3. paths given by hand stay through a root change, until removed.
# Configure only; nothing is built.
#   check_install_search.sh STANDIN_BUILD SCRATCH
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
standin="$1"
scratch="$2"
rm -rf "$scratch"
mkdir -p "$scratch"

lay_out() {
  cmake --install "$standin" --prefix "$1" >/dev/null
  mv "$1/lib" "$1/lib64"
  find "$1/lib64" -name '*.so' -delete
}
named="$scratch/named"
other="$scratch/other"
noruntime="$scratch/noruntime"
lay_out "$named"
lay_out "$other"
lay_out "$noruntime"
rm "$noruntime"/lib64/libtavu_runtime.so* "$noruntime/include/tavu_runtime.h"
# A library given by hand, in none of the prefixes.
mkdir "$scratch/hand"
cp "$named/lib64/libvexo.so.3" "$scratch/hand/libvexo.so.3"

status=0
fail() { echo "FAIL: $*" >&2; status=1; }
out="$scratch/out"
errors() { sed -n '/CMake Error/,$p' "$out"; }
configure() { # configure BUILD_DIR ARGS...: the output in $out, the exit status returned
  local dir="$1"
  shift
  cmake -S "$root" -B "$dir" -G Ninja -DVEXOTEST_USE_INSTALLED_LIBRARY=ON "$@" >"$out" 2>&1
}
# expect WHAT VEXO_LIBRARY VEXO_INCLUDE_DIR TAVU_LIBRARY TAVU_INCLUDE_DIR: the
# status lines of the last configure report these.
expect() {
  local what="$1" want got
  want="-- Vexo library: $2 (headers in $3)
-- Tavu runtime: $4 (headers in $5)"
  got="$(grep -E '^-- (Vexo library|Tavu runtime):' "$out" || true)"
  if [ "$got" != "$want" ]; then
    fail "$what: configure reported
${got:-(no status lines)}
instead of
$want"
  fi
}
lib_of() { echo "$1/lib64/libvexo.so.3"; }
runtime_of() { echo "$1/lib64/libtavu_runtime.so.1.0.0"; }

# 1. The roots win over CMAKE_PREFIX_PATH, given in the environment or on the
# command line; with no root given CMAKE_PREFIX_PATH serves.
build="$scratch/build-1"
CMAKE_PREFIX_PATH="$other" configure "$build" -DVEXO_ROOT="$named" -DTAVU_ROOT="$named" ||
  fail "roots with CMAKE_PREFIX_PATH in the environment: configure failed: $(errors)"
expect "roots with CMAKE_PREFIX_PATH in the environment" \
       "$(lib_of "$named")" "$named/include" "$(runtime_of "$named")" "$named/include"
rm -rf "$build"
configure "$build" -DCMAKE_PREFIX_PATH="$other" -DVEXO_ROOT="$named" -DTAVU_ROOT="$named" ||
  fail "roots with -DCMAKE_PREFIX_PATH: configure failed: $(errors)"
expect "roots with -DCMAKE_PREFIX_PATH" \
       "$(lib_of "$named")" "$named/include" "$(runtime_of "$named")" "$named/include"
rm -rf "$build"
CMAKE_PREFIX_PATH="$other" configure "$build" ||
  fail "no roots, CMAKE_PREFIX_PATH in the environment: configure failed: $(errors)"
expect "no roots, CMAKE_PREFIX_PATH in the environment" \
       "$(lib_of "$other")" "$other/include" "$(runtime_of "$other")" "$other/include"

# 2. A failed configure leaves nothing behind that a good root would not replace.
build="$scratch/build-2"
if configure "$build" -DVEXO_ROOT="$noruntime" -DTAVU_ROOT="$noruntime"; then
  fail "a root without the runtime: configure succeeded"
fi
for var in TAVU_LIBRARY TAVU_INCLUDE_DIR; do
  grep -q "$var: .* not in TAVU_ROOT='$noruntime'" "$out" ||
    fail "a root without the runtime: configure did not name $var missing there: $(errors)"
done
configure "$build" -DVEXO_ROOT="$named" -DTAVU_ROOT="$named" ||
  fail "a good root after a failed configure: configure failed: $(errors)"
expect "a good root after a failed configure" \
       "$(lib_of "$named")" "$named/include" "$(runtime_of "$named")" "$named/include"

# 3. Paths given by hand (a library, a header folder) stay through a root change;
# the others follow the roots; a path removed is searched again.
build="$scratch/build-3"
configure "$build" -DVEXO_ROOT="$named" -DTAVU_ROOT="$named" \
          -DVEXO_LIBRARY="$scratch/hand/libvexo.so.3" -DTAVU_INCLUDE_DIR="$named/include" ||
  fail "paths given by hand: configure failed: $(errors)"
expect "paths given by hand" \
       "$scratch/hand/libvexo.so.3" "$named/include" "$(runtime_of "$named")" "$named/include"
configure "$build" -DVEXO_ROOT="$other" -DTAVU_ROOT="$other" ||
  fail "paths given by hand, roots changed: configure failed: $(errors)"
expect "paths given by hand, roots changed" \
       "$scratch/hand/libvexo.so.3" "$other/include" "$(runtime_of "$other")" "$named/include"
configure "$build" -UVEXO_LIBRARY -UTAVU_INCLUDE_DIR ||
  fail "paths given by hand removed: configure failed: $(errors)"
expect "paths given by hand removed" \
       "$(lib_of "$other")" "$other/include" "$(runtime_of "$other")" "$other/include"

if [ "$status" -eq 0 ]; then
  echo "installed-mode search: the roots win over CMAKE_PREFIX_PATH, a failed configure pins nothing," \
       "paths given by hand stay through a root change"
fi
exit "$status"
