#!/usr/bin/env bash
# Checks where an installed-mode configure takes the library, the runtime and
# their headers from, on prefixes of the stand-ins laid out as test.sh and the
# README lay them out (public headers in include/, only the versioned shared
# objects in lib64/), and on prefixes made up of copies and empty files:
#   1. roots naming one prefix, another in CMAKE_PREFIX_PATH: the named one;
#      with no root given, the one in CMAKE_PREFIX_PATH;
#   2. a configure that fails (a root without the runtime), then a good root:
#      the good one;
#   3. paths given by hand stay through a root change, whatever their value
#      (also the very path a search finds), until removed; a library that is
#      not there or a header folder without its header fails the configure;
#   4. in a prefix: only include/ and the library folders (lib64/ first), the
#      shared object and never a static archive, the runtime's highest version
#      and its own name before libtavu;
#   5. a root or a path for an installed library in a build of the stand-ins
#      stops the configure, which says what to add;
#   6. LD_LIBRARY_PATH holding other libraries of the same names: configure
#      warns, naming them;
#   7. the layout commands give the same prefix when repeated.
# Configure only; nothing is built.
#   check_install_search.sh STANDIN_BUILD SCRATCH
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
standin="$1"
scratch="$2"
rm -rf "$scratch"
mkdir -p "$scratch"

# The README's layout of the stand-ins as a runtime package, command for command.
lay_out() {
  rm -rf "$1"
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
# expect_error WHAT TEXT...: the last configure failed, and its message (lines
# joined by spaces, as CMake wraps them) holds each TEXT.
expect_error() {
  local what="$1" text message
  shift
  message="$(errors | tr -s ' \n' '  ')"
  for text in "$@"; do
    [[ "$message" == *"$text"* ]] || fail "$what: the message does not say '$text': $(errors)"
  done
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

# 3. Paths given by hand (a library, a header folder) stay through a root change,
# also one that is the very path the search finds; the others follow the roots;
# a path removed is searched again. What is given by hand must be there.
build="$scratch/build-3"
configure "$build" -DVEXO_ROOT="$named" -DTAVU_ROOT="$named" ||
  fail "roots before paths given by hand: configure failed: $(errors)"
configure "$build" -DVEXO_LIBRARY="$scratch/hand/libvexo.so.3" -DTAVU_INCLUDE_DIR="$named/include" \
          -DTAVU_LIBRARY="$(runtime_of "$named")" ||
  fail "paths given by hand: configure failed: $(errors)"
expect "paths given by hand" \
       "$scratch/hand/libvexo.so.3" "$named/include" "$(runtime_of "$named")" "$named/include"
configure "$build" -DVEXO_ROOT="$other" -DTAVU_ROOT="$other" ||
  fail "paths given by hand, roots changed: configure failed: $(errors)"
expect "paths given by hand, roots changed" \
       "$scratch/hand/libvexo.so.3" "$other/include" "$(runtime_of "$named")" "$named/include"
for var in VEXO_LIBRARY TAVU_LIBRARY TAVU_INCLUDE_DIR; do
  grep -q "^-- $var given by hand (kept until removed with -U$var): " "$out" ||
    fail "paths given by hand, roots changed: configure did not name $var as given by hand"
done
configure "$build" -UVEXO_LIBRARY -UTAVU_INCLUDE_DIR -UTAVU_LIBRARY ||
  fail "paths given by hand removed: configure failed: $(errors)"
expect "paths given by hand removed" \
       "$(lib_of "$other")" "$other/include" "$(runtime_of "$other")" "$other/include"
mkdir "$scratch/empty"
while read -r var value text; do
  if configure "$build" "-D$var=$value"; then
    fail "$var=$value given by hand: configure succeeded"
  fi
  expect_error "$var=$value given by hand" "$var: the $text"
  configure "$build" "-U$var" >/dev/null || fail "$var removed: configure failed: $(errors)"
done <<EOF
VEXO_INCLUDE_DIR $scratch/empty folder given by hand, '$scratch/empty', holds no vexo.h
TAVU_INCLUDE_DIR $named/lib64 folder given by hand, '$named/lib64', holds no tavu_runtime.h
VEXO_INCLUDE_DIR $scratch/none folder given by hand, '$scratch/none', does not exist
VEXO_LIBRARY $scratch/none/libvexo.so.3 path given by hand, '$scratch/none/libvexo.so.3', does not exist
TAVU_LIBRARY $named/lib64 path given by hand, '$named/lib64', is a folder
EOF

# 4. What a prefix's folders give, on prefixes of copies and empty files: the
# root folder itself holds nothing the search takes; the shared library, never
# the static archive; the runtime's highest version (numbers compared as
# numbers), and libtavu only where there is no libtavu_runtime; lib64/ first.
put() { # put PREFIX FILE...: empty files (headers, archives) or copies of the stand-ins
  local prefix="$1" file
  shift
  for file in "$@"; do
    mkdir -p "$prefix/$(dirname "$file")"
    case "$file" in
      *libvexo.so*) cp "$(lib_of "$named")" "$prefix/$file" ;;
      *libtavu*.so*) cp "$(runtime_of "$named")" "$prefix/$file" ;;
      *) : >"$prefix/$file" ;;
    esac
  done
}
flat="$scratch/flat"
put "$flat" vexo.h tavu_runtime.h libvexo.so.3 libtavu_runtime.so.1
build="$scratch/build-4"
if configure "$build" -DVEXO_ROOT="$flat" -DTAVU_ROOT="$flat"; then
  fail "a root holding everything in itself, nothing in include/ or lib*/: configure succeeded"
fi
for var in VEXO_INCLUDE_DIR VEXO_LIBRARY TAVU_INCLUDE_DIR TAVU_LIBRARY; do
  expect_error "a root holding everything in itself" "$var: "
done
mixed="$scratch/mixed"
put "$mixed" include/vexo/vexo.h include/tavu_runtime.h lib64/libvexo.a lib/libvexo.so.3 \
    lib64/libtavu.so.99 lib64/libtavu_runtime.so.1.0.0 lib64/libtavu_runtime.so.2 \
    lib64/libtavu_runtime.so.10.1 lib64/libtavu_runtime.so.9.3 lib/libtavu_runtime.so.11
configure "$build" -DVEXO_ROOT="$mixed" -DTAVU_ROOT="$mixed" ||
  fail "a root of static and shared libraries and several versions: configure failed: $(errors)"
expect "a root of static and shared libraries and several versions" \
       "$mixed/lib/libvexo.so.3" "$mixed/include/vexo" "$mixed/lib64/libtavu_runtime.so.10.1" \
       "$mixed/include"
both="$scratch/both"
put "$both" include/vexo.h include/tavu_runtime.h lib64/libvexo.a lib64/libvexo.so.3 lib/libvexo.so \
    lib64/libtavu.so.3 lib64/libtavu.so.12 lib/libtavu_runtime.so
configure "$build" -DVEXO_ROOT="$both" -DTAVU_ROOT="$both" ||
  fail "a root with libraries in lib64/ and lib/: configure failed: $(errors)"
expect "a root with libraries in lib64/ and lib/" \
       "$both/lib64/libvexo.so.3" "$both/include" "$both/lib64/libtavu.so.12" "$both/include"

# 5. A build of the stand-ins refuses every root and path given for an
# installed library, naming it and what to add.
build="$scratch/build-5"
for var in VEXO_ROOT TAVU_ROOT VEXO_LIBRARY VEXO_INCLUDE_DIR TAVU_LIBRARY TAVU_INCLUDE_DIR; do
  value="$named"
  if cmake -S "$root" -B "$build" -G Ninja "-D$var=$value" >"$out" 2>&1; then
    fail "$var in a build of the stand-ins: configure succeeded"
  fi
  expect_error "$var in a build of the stand-ins" "$var=$value" "-DVEXOTEST_USE_INSTALLED_LIBRARY=ON" \
               "-U$var"
  cmake -S "$root" -B "$build" -G Ninja "-U$var" >"$out" 2>&1 ||
    fail "$var removed from a build of the stand-ins: configure failed: $(errors)"
done

# 6. LD_LIBRARY_PATH: the same names elsewhere are warned about; the linked
# folder itself is not.
build="$scratch/build-6"
LD_LIBRARY_PATH="$scratch/none:$other/lib64" configure "$build" -DVEXO_ROOT="$named" -DTAVU_ROOT="$named" ||
  fail "LD_LIBRARY_PATH holding other libraries: configure failed: $(errors)"
for file in libvexo.so.3 libtavu_runtime.so.1; do
  tr -s ' \n' '  ' <"$out" | grep -qF "LD_LIBRARY_PATH holds $other/lib64/$file: a run" ||
    fail "LD_LIBRARY_PATH holding other libraries: configure did not name $other/lib64/$file: $(cat "$out")"
done
LD_LIBRARY_PATH="$named/lib64:$other/lib64" configure "$build" ||
  fail "LD_LIBRARY_PATH holding the linked folder first: configure failed: $(errors)"
if grep -q "LD_LIBRARY_PATH holds" "$out"; then
  fail "LD_LIBRARY_PATH holding the linked folder first: configure warned: $(cat "$out")"
fi

# 7. The layout commands repeated on the same prefix give the same prefix.
listing() { (cd "$1" && find . -printf '%p %y %l\n' | sort); }
before="$(listing "$named")"
lay_out "$named"
lay_out "$named"
[ "$(listing "$named")" = "$before" ] ||
  fail "the layout repeated: the prefix now holds
$(listing "$named")
instead of
$before"

if [ "$status" -eq 0 ]; then
  echo "installed-mode search: the roots win over CMAKE_PREFIX_PATH, a failed configure pins nothing," \
       "paths given by hand stay and are checked, a prefix gives its shared library and the highest" \
       "runtime version, a build of the stand-ins refuses an installed library's settings," \
       "LD_LIBRARY_PATH is warned about, the layout can be repeated"
fi
exit "$status"
