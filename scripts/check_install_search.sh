#!/usr/bin/env bash
# Checks where an installed-mode configure takes the library, the runtime and
# their headers from, and that a run loads the files it names, on prefixes of
# the stand-ins laid out as test.sh and the README lay them out (public headers
# in include/, only the versioned shared objects in lib64/), and on prefixes
# made up of copies, empty files and small libraries with chosen SONAMEs:
#   1. roots naming one prefix, another in CMAKE_PREFIX_PATH: the named one;
#      with no root given, the one in CMAKE_PREFIX_PATH; roots from the
#      environment when the cache gives none, the cache's before them, and the
#      environment's root passed over is named;
#   2. a configure that fails (a root without the runtime), then a good root:
#      the good one;
#   3. paths given by hand stay through a root change, whatever their value
#      (also the very path a search finds), until removed; a library that is
#      not there, a header folder that is a file or holds no header fails the
#      configure, which says to correct or remove the path;
#   4. in a prefix: only include/ and the library folders (lib64/ first), the
#      shared object and never a static archive, the runtime's highest version
#      and its own name before libtavu;
#   5. a root or a path for an installed library in a build of the stand-ins
#      stops the configure, which says what to add;
#   6. LD_LIBRARY_PATH holding other libraries of the same names, in absolute,
#      relative and empty entries: configure warns, naming them, in both
#      modes, and so does check_loader.sh on the stand-ins' program;
#   7. the layout commands give the same prefix when repeated;
#   8. a Vexo library whose SONAME is not libvexo.so.3 (a development link to
#      another major), a file that is no shared library (an empty file, a
#      static archive, an object file, a position-independent executable: named
#      so), a library whose folder lacks
#      its SONAME: configure stops, advising only a real library beside it; so
#      does a library in a folder whose path holds a ':';
#   9. two installs, each folder holding both libraries: a library from one
#      and the runtime from another is refused; with the runtime from a
#      folder of its own the program loads the files named (ldd), also with
#      a path given by hand kept through root changes, and headers from
#      another prefix than the library warned about; the program itself says
#      which files it loaded when LD_LIBRARY_PATH gives others;
#  10. the runtime the Vexo library asks for (NEEDED): taken over a higher
#      version in the same install, found on a later prefix; another SONAME,
#      none, or a file that is no runtime refused naming both; a runtime with
#      no SONAME asked for by its path; beside the SONAME's link, a newer
#      minor version it does not name: the link taken, that version given by
#      hand refused with the link as the advice;
#  11. the stand-ins' program under LD_LIBRARY_PATH says which files it loaded
#      and reports the same; against a library lacking vexot_fog it stops at
#      the start with the loader's message and status 127; copied with the
#      stand-ins into a folder whose path holds a ':', it loads the copies and
#      says nothing of them, also once that folder is moved, and check_loader.sh
#      says why a copy of it alone finds neither;
#  12. GoogleTest (configures of the stand-ins): a GTest_DIR given by hand is
#      taken when the same configure drops or changes GTest_ROOT or
#      CMAKE_PREFIX_PATH, and kept until removed; one in the environment is
#      taken alone and not kept, a relative one read from the folder configure
#      runs in; a root in either spelling, from the environment too, relative
#      to the build folder, the cache's before the environment's; every root
#      or GTest_DIR (the environment's too) that holds no GoogleTest, or only
#      one CMake passes over for this build, stops the configure, naming it,
#      also beside a root that holds one; a good root after a failed configure.
# Configure only, apart from one small program built for `ldd` in 9 and 10, and
# runs of one case of the stand-ins' program in 11.
#   check_install_search.sh STANDIN_BUILD SCRATCH
set -euo pipefail
root="$(CDPATH= cd -- "$(dirname -- "$0")/.." && pwd)"
source "$root/scripts/common.sh"
# The roots of the environment are tested where they are set below.
unset VEXO_ROOT TAVU_ROOT
standin="$(CDPATH= cd -- "$1" && pwd)"
scratch="$2"
rm -rf -- "$scratch"
mkdir -p -- "$scratch"
scratch="$(CDPATH= cd -- "$scratch" && pwd)"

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
  want="-- Vexo library: $2 (SONAME libvexo.so.3, headers in $3)
-- Tavu runtime: $4 (SONAME $(soname_of "$4"), headers in $5)"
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
# expect_no_error_text WHAT TEXT...: the last configure's message holds no TEXT.
expect_no_error_text() {
  local what="$1" text message
  shift
  message="$(errors | tr -s ' \n' '  ')"
  for text in "$@"; do
    [[ "$message" != *"$text"* ]] || fail "$what: the message says '$text': $(errors)"
  done
}
# The SONAME a library records (empty when none).
soname_of() { objdump -p "$1" | awk '$1 == "SONAME" { print $2 }'; }
# fake_library FILE [SONAME]: a small shared library, with that SONAME or none; a
# runtime's name (libtavu...) defines the runtime's entry points, a library's one of its.
fake_library() {
  local code='int vexotest_fake(void) { return 0; }'
  case "$(basename "$1")" in
    libtavu*) code="$code int tavuMalloc(void) { return 0; } int tavuFree(void) { return 0; }" ;;
    libvexo*) code="$code int vexoCreate(void) { return 0; }" ;;
  esac
  mkdir -p "$(dirname "$1")"
  printf '%s\n' "$code" | "${CC:-cc}" -shared -fPIC -x c - -o "$1" ${2:+"-Wl,-soname,$2"}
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
# The environment's VEXO_ROOT and TAVU_ROOT stand where the cache's would, the
# cache's first; a root from the environment that lacks a file is named so.
rm -rf "$build"
CMAKE_PREFIX_PATH="$other" VEXO_ROOT="$named" TAVU_ROOT="$named" configure "$build" ||
  fail "roots in the environment: configure failed: $(errors)"
expect "roots in the environment" \
       "$(lib_of "$named")" "$named/include" "$(runtime_of "$named")" "$named/include"
grep -q "^-- VEXO_ROOT from the environment: $named\$" "$out" ||
  fail "roots in the environment: configure did not say it took VEXO_ROOT from the environment: $(cat "$out")"
CMAKE_PREFIX_PATH="$other" VEXO_ROOT="$other" TAVU_ROOT="$named" configure "$build" -DVEXO_ROOT="$named" ||
  fail "a root in the cache and both in the environment: configure failed: $(errors)"
expect "a root in the cache and both in the environment" \
       "$(lib_of "$named")" "$named/include" "$(runtime_of "$named")" "$named/include"
# The environment's VEXO_ROOT, passed over, is named so; TAVU_ROOT, taken, is not.
grep -qxF -- "-- VEXO_ROOT of the environment ($other) not used: the cache's VEXO_ROOT='$named' comes first (-UVEXO_ROOT to take the environment's)" "$out" ||
  fail "a root in the cache and both in the environment: configure did not say the environment's VEXO_ROOT was not used: $(cat "$out")"
if grep -q "TAVU_ROOT of the environment" "$out"; then
  fail "a root in the cache and both in the environment: configure said TAVU_ROOT was not used: $(cat "$out")"
fi
# One prefix gives the headers and the library: nothing to say about prefixes.
if grep -q "come from different prefixes" "$out"; then
  fail "a root in the cache and both in the environment: configure warned about prefixes: $(cat "$out")"
fi
VEXO_ROOT="$named" configure "$build" -DTAVU_ROOT="$named" ||
  fail "the environment's VEXO_ROOT equal to the cache's: configure failed: $(errors)"
if grep -q "of the environment .* not used" "$out"; then
  fail "the environment's VEXO_ROOT equal to the cache's: configure said it was not used: $(cat "$out")"
fi
if TAVU_ROOT="$noruntime" configure "$build" -UVEXO_ROOT -UTAVU_ROOT -DVEXO_ROOT="$named"; then
  fail "a root without the runtime in the environment: configure succeeded"
fi
expect_error "a root without the runtime in the environment" \
             "TAVU_LIBRARY: the Tavu runtime" "not in TAVU_ROOT='$noruntime' (from the environment)" \
             "Point TAVU_ROOT at the prefix that holds what is missing there"

# 2. A failed configure leaves nothing behind that a good root would not replace.
build="$scratch/build-2"
if configure "$build" -DVEXO_ROOT="$noruntime" -DTAVU_ROOT="$noruntime"; then
  fail "a root without the runtime: configure succeeded"
fi
for var in TAVU_LIBRARY TAVU_INCLUDE_DIR; do
  grep -q "$var: .* not in TAVU_ROOT='$noruntime'" "$out" ||
    fail "a root without the runtime: configure did not name $var missing there: $(errors)"
done
expect_error "a root without the runtime" "Point TAVU_ROOT at the prefix that holds what is missing there"
expect_no_error_text "a root without the runtime" "Set VEXO_ROOT" "Set TAVU_ROOT" "given by hand ("
# With no root given anywhere, the message says which root to set.
if configure "$build" -UVEXO_ROOT -UTAVU_ROOT -DVEXO_LIBRARY="$(lib_of "$named")" \
             -DVEXO_INCLUDE_DIR="$named/include"; then
  fail "no Tavu root given, no runtime on the system: configure succeeded"
fi
expect_error "no Tavu root given" "(TAVU_ROOT not given, neither with -DTAVU_ROOT=... nor in the environment)" \
             "Set TAVU_ROOT to the prefix that holds what is missing"
expect_no_error_text "no Tavu root given" "VEXO_ROOT"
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
# A row: the variable, the path given (which may hold blanks) and the message's text.
while IFS='|' read -r var value text; do
  if configure "$build" "-D$var=$value"; then
    fail "$var=$value given by hand: configure succeeded"
  fi
  expect_error "$var=$value given by hand" "$var: the $text" "Correct the path given by hand ($var)" "-U$var"
  # Both roots are set here: the message does not ask to set them.
  expect_no_error_text "$var=$value given by hand" "Set VEXO_ROOT" "Set TAVU_ROOT"
  configure "$build" "-U$var" >/dev/null || fail "$var removed: configure failed: $(errors)"
done <<EOF
VEXO_INCLUDE_DIR|$scratch/empty|folder given by hand, '$scratch/empty', holds no vexo.h
VEXO_INCLUDE_DIR|$named/include/vexo.h|folder given by hand, '$named/include/vexo.h', is not a folder
TAVU_INCLUDE_DIR|$named/lib64|folder given by hand, '$named/lib64', holds no tavu_runtime.h
VEXO_INCLUDE_DIR|$scratch/none|folder given by hand, '$scratch/none', does not exist
VEXO_LIBRARY|$scratch/none/libvexo.so.3|path given by hand, '$scratch/none/libvexo.so.3', does not exist
TAVU_LIBRARY|$named/lib64|path given by hand, '$named/lib64', is a folder
EOF

# 4. What a prefix's folders give, on prefixes of copies and empty files: the
# root folder itself holds nothing the search takes; the shared library, never
# the static archive; the runtime's highest version (numbers compared as
# numbers), and libtavu only where there is no libtavu_runtime; lib64/ first.
put() { # put PREFIX FILE...: empty files (headers, archives) or libraries named by their SONAME
  local prefix="$1" file
  shift
  for file in "$@"; do
    mkdir -p "$prefix/$(dirname "$file")"
    case "$file" in
      *.so*) fake_library "$prefix/$file" "$(basename "$file")" ;;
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
# expect_warning WHAT TEXT: the last configure's output (lines joined) holds TEXT.
expect_warning() {
  tr -s ' \n' '  ' <"$out" | grep -qF "$2" || fail "$1: configure did not warn '$2': $(cat "$out")"
}
# An empty entry is the folder a run starts in, a relative one is relative to
# it: configure looks from the folder it runs in.
(CDPATH= cd -- "$other/lib64" && LD_LIBRARY_PATH="$scratch/none::" configure "$build") ||
  fail "LD_LIBRARY_PATH with an empty entry: configure failed: $(errors)"
expect_warning "LD_LIBRARY_PATH with an empty entry" \
               "LD_LIBRARY_PATH holds libvexo.so.3 in the empty entry (the folder a run starts in; here $other/lib64): a run"
(CDPATH= cd -- "$other" && LD_LIBRARY_PATH="lib64" configure "$build") ||
  fail "LD_LIBRARY_PATH with a relative entry: configure failed: $(errors)"
expect_warning "LD_LIBRARY_PATH with a relative entry" \
               "LD_LIBRARY_PATH holds lib64/libtavu_runtime.so.1 (relative to the folder a run starts in; here $other/lib64/libtavu_runtime.so.1): a run"
# A build of the stand-ins warns the same way about its own two libraries, and
# not about its own folder.
build="$scratch/build-6-standins"
LD_LIBRARY_PATH="$other/lib64" cmake -S "$root" -B "$build" -G Ninja >"$out" 2>&1 ||
  fail "LD_LIBRARY_PATH in a build of the stand-ins: configure failed: $(errors)"
for file in libvexo.so.3 libtavu_runtime.so.1; do
  expect_warning "LD_LIBRARY_PATH in a build of the stand-ins" \
                 "LD_LIBRARY_PATH holds $other/lib64/$file: a run with this LD_LIBRARY_PATH loads it in place of $build/$file."
done
(CDPATH= cd -- "$other/lib64" && LD_LIBRARY_PATH=":$build" cmake -S "$root" -B "$build" -G Ninja >"$out" 2>&1) ||
  fail "LD_LIBRARY_PATH with an empty entry in a build of the stand-ins: configure failed: $(errors)"
expect_warning "LD_LIBRARY_PATH with an empty entry in a build of the stand-ins" \
               "LD_LIBRARY_PATH holds libvexo.so.3 in the empty entry"
LD_LIBRARY_PATH="$build" cmake -S "$root" -B "$build" -G Ninja >"$out" 2>&1 ||
  fail "LD_LIBRARY_PATH naming the stand-ins' own folder: configure failed: $(errors)"
if grep -q "LD_LIBRARY_PATH holds" "$out"; then
  fail "LD_LIBRARY_PATH naming the stand-ins' own folder: configure warned: $(cat "$out")"
fi
# What suite.sh runs before the suite asks the loader itself about the
# stand-ins' program (test.sh's build/): a warning for an absolute or an empty
# entry that holds another library, none without LD_LIBRARY_PATH.
check_loader() { bash "$root/scripts/check_loader.sh" "$standin/vexotest" "$standin" 2>&1 >/dev/null; }
said="$(unset LD_LIBRARY_PATH; check_loader)"
[ -z "$said" ] || fail "check_loader.sh without LD_LIBRARY_PATH warned: $said"
said="$(LD_LIBRARY_PATH="$other/lib64" check_loader)"
[[ "$said" == *"warning: a run here loads $other/lib64/libvexo.so.3 in place of the stand-in $standin/libvexo.so.3"* &&
   "$said" == *"loads $other/lib64/libtavu_runtime.so.1 in place of the stand-in $standin/libtavu_runtime.so.1"* ]] ||
  fail "check_loader.sh with LD_LIBRARY_PATH=$other/lib64 did not warn about both libraries: $said"
said="$(CDPATH= cd -- "$other/lib64" && LD_LIBRARY_PATH=":" check_loader)"
[[ "$said" == *"warning: a run here loads $other/lib64/libvexo.so.3 in place of the stand-in"* ]] ||
  fail "check_loader.sh with an empty LD_LIBRARY_PATH entry did not warn: $said"

# 7. The layout commands repeated on the same prefix give the same prefix.
listing() { (CDPATH= cd -- "$1" && find . -printf '%p %y %l\n' | sort); }
before="$(listing "$named")"
lay_out "$named"
lay_out "$named"
[ "$(listing "$named")" = "$before" ] ||
  fail "the layout repeated: the prefix now holds
$(listing "$named")
instead of
$before"

# 8. A configure takes only what a run asks the loader for: the Vexo library of
# SONAME libvexo.so.3, found under that name in its folder.
major4="$scratch/major4"
put "$major4" include/vexo.h
fake_library "$major4/lib64/libvexo.so.4" libvexo.so.4
ln -s libvexo.so.4 "$major4/lib64/libvexo.so"
cp "$(lib_of "$named")" "$major4/lib64/libvexo.so.3"
build="$scratch/build-8"
if configure "$build" -DVEXO_ROOT="$major4" -DTAVU_ROOT="$named"; then
  fail "a development link to libvexo.so.4: configure succeeded"
fi
grep -q "^-- Vexo library: $major4/lib64/libvexo.so (SONAME libvexo.so.4, headers in $major4/include)\$" "$out" ||
  fail "a development link to libvexo.so.4: configure did not print the SONAME beside the path: $(cat "$out")"
expect_error "a development link to libvexo.so.4" \
             "VEXO_LIBRARY: $major4/lib64/libvexo.so has the SONAME libvexo.so.4, not libvexo.so.3" \
             "-DVEXO_LIBRARY=$major4/lib64/libvexo.so.3"
configure "$build" -DVEXO_LIBRARY="$major4/lib64/libvexo.so.3" ||
  fail "the libvexo.so.3 beside it given by hand: configure failed: $(errors)"
expect "the libvexo.so.3 beside it given by hand" \
       "$major4/lib64/libvexo.so.3" "$major4/include" "$(runtime_of "$named")" "$named/include"
odd="$scratch/odd"
mkdir -p "$odd/own" "$odd/other"
: >"$odd/libvexo.so.3"
fake_library "$odd/nosoname/libvexo.so.3"
# A static archive and an object file, each with a file beside it under the library's
# name that is no library either; a library with no SONAME beside an object file.
mkdir -p "$odd/archive" "$odd/object" "$odd/nolib"
printf 'int vexoCreate(void) { return 0; }\n' | "${CC:-cc}" -c -fPIC -x c - -o "$odd/object/libvexo.o"
cp "$odd/object/libvexo.o" "$odd/nolib/libvexo.so.3"
ar rc "$odd/archive/libvexo.a" "$odd/object/libvexo.o"
: >"$odd/archive/libvexo.so.3"
cp "$odd/archive/libvexo.a" "$odd/object/libvexo.so.3"
fake_library "$odd/nolib/libvexo.so"
mkdir -p "$odd/pie"
printf 'int vexoCreate(void) { return 0; }\nint main(void) { return vexoCreate(); }\n' |
  "${CC:-cc}" -fPIE -pie -x c - -o "$odd/pie/libvexo.so.3"
cp "$(lib_of "$named")" "$odd/own/libvexo-own-name.so"
cp "$(lib_of "$named")" "$odd/other/libvexo-own-name.so"
cp "$(lib_of "$other")" "$odd/other/libvexo.so.3"
while IFS='|' read -r value text; do
  if configure "$build" -DVEXO_LIBRARY="$value"; then
    fail "VEXO_LIBRARY=$value: configure succeeded"
  fi
  expect_error "VEXO_LIBRARY=$value" "VEXO_LIBRARY: $text"
  # No advice points at a file beside it that is no library.
  expect_no_error_text "VEXO_LIBRARY=$value" "is beside it"
done <<LIST
$odd/libvexo.so.3|$odd/libvexo.so.3 is not a shared library: it is an empty file
$odd/archive/libvexo.a|$odd/archive/libvexo.a is not a shared library: it is a static archive
$odd/object/libvexo.o|$odd/object/libvexo.o is not a shared library: it is an object file (compiled, not linked)
$odd/pie/libvexo.so.3|$odd/pie/libvexo.so.3 is not a shared library: it is an executable (position-independent)
$odd/nosoname/libvexo.so.3|$odd/nosoname/libvexo.so.3 has no SONAME, not libvexo.so.3
$odd/nolib/libvexo.so|$odd/nolib/libvexo.so has no SONAME, not libvexo.so.3
$odd/own/libvexo-own-name.so|a run asks for libvexo.so.3, the SONAME of $odd/own/libvexo-own-name.so, and its folder holds no file of that name
$odd/other/libvexo-own-name.so|a run asks for libvexo.so.3, the SONAME of $odd/other/libvexo-own-name.so, and would load $odd/other/libvexo.so.3, another file
LIST
# A library in a folder whose path holds a ':', which no run path can name: refused.
colon="$scratch/colon:prefix"
lay_out "$colon"
if configure "$build" -UVEXO_LIBRARY -DVEXO_ROOT="$colon" -DTAVU_ROOT="$colon"; then
  fail "a library in a folder whose path holds a ':': configure succeeded"
fi
expect_error "a library in a folder whose path holds a ':'" \
             "$(lib_of "$colon") would be linked from a folder whose path holds a ':'" "splits at each ':'" \
             "Take it from a folder whose path holds no ':' (install or copy it there)."
expect_no_error_text "a library in a folder whose path holds a ':'" "move the checkout"
# In a checkout whose path holds the ':', the prefix test.sh lays out there: the way out is
# to move the checkout (a copy of its sources, configured only).
checkout="$scratch/colon:checkout/vexotest"
mkdir -p "$checkout"
for entry in "$root"/* "$root"/.ci; do
  case "${entry##*/}" in build*) ;; *) cp -R -- "$entry" "$checkout/" ;; esac
done
lay_out "$checkout/build-prefix"
if cmake -S "$checkout" -B "$checkout/build-installed" -G Ninja -DVEXOTEST_USE_INSTALLED_LIBRARY=ON \
         -DVEXO_ROOT="$checkout/build-prefix" -DTAVU_ROOT="$checkout/build-prefix" >"$out" 2>&1; then
  fail "a prefix in a checkout whose path holds a ':': configure succeeded"
fi
expect_error "a prefix in a checkout whose path holds a ':'" \
             "$(lib_of "$checkout/build-prefix") would be linked from a folder whose path holds a ':'" \
             "That folder lies in this checkout, $checkout, whose own path holds a ':'" \
             "move the checkout to a path that holds no ':'."
expect_no_error_text "a prefix in a checkout whose path holds a ':'" "install or copy it there"
rm -rf -- "$scratch/colon:checkout"

# 9. Two installs, each folder holding both libraries: the library from one and
# the runtime from the other cannot both load from their own folders, in any
# order of the folders, and configure says so; with the runtime from a folder
# of its own, the program loads the very files named (ldd), also with the
# library given by hand and kept through changes of the roots.
runtime_only="$scratch/runtime-only"
lay_out "$runtime_only"
rm "$runtime_only"/lib64/libvexo.so* "$runtime_only/include/vexo.h"
build="$scratch/build-9"
# loads WHAT VEXO_FOLDER TAVU_FOLDER: the configure of $build succeeded, and its
# small program loads libvexo.so.3 and libtavu_runtime.so.1 from these folders.
loads() {
  local got want
  if grep -q "Cannot generate a safe runtime search path" "$out"; then
    fail "$1: CMake found no safe order of the folders: $(cat "$out")"
  fi
  if ! cmake --build "$build" --target loader_probe >"$scratch/probe.log" 2>&1; then
    fail "$1: the program did not build: $(tail -20 "$scratch/probe.log")"
    return
  fi
  got="$(env -u LD_LIBRARY_PATH ldd "$build/programs/loader_probe" | vexotest_ldd_paths |
         awk -F '\t' '$1 ~ /^lib(vexo|tavu_runtime)\.so/ { print $1 " " $2 }' | sort)"
  want="libtavu_runtime.so.1 $3/libtavu_runtime.so.1
libvexo.so.3 $2/libvexo.so.3"
  [ "$got" = "$want" ] || fail "$1: the program loads
$got
instead of
$want"
  # The program's own check of what it loaded agrees, and says nothing.
  got="$(env -u LD_LIBRARY_PATH "$build/programs/loader_probe" 2>&1)" ||
    fail "$1: the program failed: $got"
  [ -z "$got" ] || fail "$1: the program said on its own files: $got"
}
refused() { # refused WHAT: the last configure stopped for the two installs' folders
  expect_error "$1" "come from folders that each hold the other's name" \
               "$named/lib64/libtavu_runtime.so.1 and $other/lib64/libvexo.so.3 are other files"
}
if configure "$build" -DVEXO_LIBRARY="$(lib_of "$named")" -DVEXO_ROOT="$named" -DTAVU_ROOT="$other"; then
  fail "the library by hand from one install, the runtime from another: configure succeeded"
fi
refused "the library by hand from one install, the runtime from another"
configure "$build" -DTAVU_ROOT="$runtime_only" ||
  fail "the library by hand, the runtime from a folder of its own: configure failed: $(errors)"
expect "the library by hand, the runtime from a folder of its own" \
       "$(lib_of "$named")" "$named/include" "$(runtime_of "$runtime_only")" "$runtime_only/include"
loads "the library by hand, the runtime from a folder of its own" "$named/lib64" "$runtime_only/lib64"
configure "$build" -DVEXO_ROOT="$other" ||
  fail "the library by hand kept through a change of VEXO_ROOT: configure failed: $(errors)"
expect "the library by hand kept through a change of VEXO_ROOT" \
       "$(lib_of "$named")" "$other/include" "$(runtime_of "$runtime_only")" "$runtime_only/include"
loads "the library by hand kept through a change of VEXO_ROOT" "$named/lib64" "$runtime_only/lib64"
expect_warning "the library by hand kept through a change of VEXO_ROOT" \
               "The Vexo library and its headers come from different prefixes: $(lib_of "$named") (given by hand) from $named, the headers in $other/include (found in VEXO_ROOT='$other') from $other."
if configure "$build" -DTAVU_ROOT="$other"; then
  fail "the library by hand kept, TAVU_ROOT changed to the other install: configure succeeded"
fi
refused "the library by hand kept, TAVU_ROOT changed to the other install"
configure "$build" -UVEXO_LIBRARY ||
  fail "the library by hand removed, both from the other install: configure failed: $(errors)"
loads "the library by hand removed, both from the other install" "$other/lib64" "$other/lib64"
# Run from another shell, with LD_LIBRARY_PATH naming another copy, the program says on
# standard error which files it loaded in place of which.
said="$(LD_LIBRARY_PATH="$named/lib64" "$build/programs/loader_probe" 2>&1 >/dev/null)"
for pair in "$named/lib64/libvexo.so.3 for the Vexo library (libvexo.so.3), not $(lib_of "$other")" \
            "$named/lib64/libtavu_runtime.so.1 for the Tavu runtime (libtavu_runtime.so.1), not $(runtime_of "$other")"; do
  [[ "$said" == *"warning: this run loaded $pair, which the build linked (LD_LIBRARY_PATH=$named/lib64)"* ]] ||
    fail "the installed-mode program under LD_LIBRARY_PATH=$named/lib64 did not say it loaded $pair: $said"
done

# 10. The runtime linked is the one the Vexo library asks for (its NEEDED entry): in an
# install that also holds a higher version, that one is passed over; a runtime of another
# SONAME, or of none, is refused naming both, and so is a runtime given by hand that is no
# runtime at all. The program asks for each file by its SONAME (ldd's first column), and
# for a runtime with no SONAME by its path.
two_runtimes="$scratch/two-runtimes"
lay_out "$two_runtimes"
fake_library "$two_runtimes/lib64/libtavu_runtime.so.2" libtavu_runtime.so.2
build="$scratch/build-10"
configure "$build" -DVEXO_ROOT="$two_runtimes" -DTAVU_ROOT="$two_runtimes" ||
  fail "one install with two runtimes: configure failed: $(errors)"
expect "one install with two runtimes" \
       "$(lib_of "$two_runtimes")" "$two_runtimes/include" "$(runtime_of "$two_runtimes")" "$two_runtimes/include"
grep -qxF -- "-- The Vexo library asks for the runtime libtavu_runtime.so.1: taking $(runtime_of "$two_runtimes"), not $two_runtimes/lib64/libtavu_runtime.so.2 (SONAME libtavu_runtime.so.2), which the search found first" "$out" ||
  fail "one install with two runtimes: configure did not say which runtime it took over which: $(cat "$out")"
loads "one install with two runtimes" "$two_runtimes/lib64" "$two_runtimes/lib64"
runtime2="$scratch/runtime2"
put "$runtime2" include/tavu_runtime.h lib64/libtavu_runtime.so.2
if configure "$build" -DVEXO_ROOT="$named" -DTAVU_ROOT="$runtime2"; then
  fail "the library from one install, a runtime of another SONAME from another: configure succeeded"
fi
expect_error "the library from one install, a runtime of another SONAME from another" \
             "TAVU_LIBRARY: the Vexo library $(lib_of "$named") asks for the runtime libtavu_runtime.so.1, but the runtime taken, $runtime2/lib64/libtavu_runtime.so.2, has SONAME libtavu_runtime.so.2: a run would load one runtime for the library and another for the suite"
expect_no_error_text "the library from one install, a runtime of another SONAME from another" "is beside it"
# With no root given, the search finds the runtime the library asks for in a later prefix.
CMAKE_PREFIX_PATH="$runtime2:$named" configure "$build" -UVEXO_ROOT -UTAVU_ROOT ||
  fail "no roots, a runtime of another SONAME on CMAKE_PREFIX_PATH first: configure failed: $(errors)"
expect "no roots, a runtime of another SONAME on CMAKE_PREFIX_PATH first" \
       "$(lib_of "$named")" "$named/include" "$(runtime_of "$named")" "$runtime2/include"
expect_warning "no roots, a runtime of another SONAME on CMAKE_PREFIX_PATH first" \
               "The Tavu runtime and its header come from different prefixes: $(runtime_of "$named") (found on CMAKE_PREFIX_PATH or in the system's folders) from $named, the headers in $runtime2/include"
fake_library "$scratch/nosoname-runtime/libtavu_runtime.so.1"
: >"$scratch/nosoname-runtime/libtavu_runtime.so.2"
while IFS='|' read -r value text; do
  if configure "$build" -DVEXO_ROOT="$named" -DTAVU_ROOT="$named" -DTAVU_LIBRARY="$value"; then
    fail "TAVU_LIBRARY=$value: configure succeeded"
  fi
  expect_error "TAVU_LIBRARY=$value" "TAVU_LIBRARY: $text"
done <<LIST
$(lib_of "$named")|$(lib_of "$named") (SONAME libvexo.so.3) is not a Tavu runtime: it defines no tavuMalloc
$two_runtimes/lib64/libtavu_runtime.so.2|the Vexo library $(lib_of "$named") asks for the runtime libtavu_runtime.so.1, but the runtime taken, $two_runtimes/lib64/libtavu_runtime.so.2, has SONAME libtavu_runtime.so.2: a run would load one runtime for the library and another for the suite ($two_runtimes/lib64/libtavu_runtime.so.1 is beside it: -DTAVU_LIBRARY=$two_runtimes/lib64/libtavu_runtime.so.1)
$scratch/nosoname-runtime/libtavu_runtime.so.1|the Vexo library $(lib_of "$named") asks for the runtime libtavu_runtime.so.1, but the runtime taken, $scratch/nosoname-runtime/libtavu_runtime.so.1, has no SONAME
$scratch/nosoname-runtime/libtavu_runtime.so.2|$scratch/nosoname-runtime/libtavu_runtime.so.2 is not a shared library: it is an empty file
$odd/pie/libvexo.so.3|$odd/pie/libvexo.so.3 is not a shared library: it is an executable (position-independent)
LIST
# An install whose SONAME link, libtavu_runtime.so.1 -> .so.1.0.0, stands beside a newer
# minor version of that SONAME it does not point to (an update that did not run ldconfig):
# the search takes the link, the file a run loads; that version given by hand is refused
# with the link as the advice.
stray="$scratch/stray-minor"
lay_out "$stray"
fake_library "$stray/lib64/libtavu_runtime.so.1.5.0" libtavu_runtime.so.1
configure "$build" -UTAVU_LIBRARY -DVEXO_ROOT="$stray" -DTAVU_ROOT="$stray" ||
  fail "a stray libtavu_runtime.so.1.5.0 beside the SONAME link: configure failed: $(errors)"
expect "a stray libtavu_runtime.so.1.5.0 beside the SONAME link" \
       "$(lib_of "$stray")" "$stray/include" "$stray/lib64/libtavu_runtime.so.1" "$stray/include"
grep -qxF -- "-- TAVU_LIBRARY: taking $stray/lib64/libtavu_runtime.so.1, the file a run loads for libtavu_runtime.so.1 ($(runtime_of "$stray")), not $stray/lib64/libtavu_runtime.so.1.5.0, which the search found first" "$out" ||
  fail "a stray libtavu_runtime.so.1.5.0: configure did not say which file it took over which: $(cat "$out")"
loads "a stray libtavu_runtime.so.1.5.0 beside the SONAME link" "$stray/lib64" "$stray/lib64"
if configure "$build" -DVEXO_ROOT="$stray" -DTAVU_ROOT="$stray" -DTAVU_LIBRARY="$stray/lib64/libtavu_runtime.so.1.5.0"; then
  fail "TAVU_LIBRARY=$stray/lib64/libtavu_runtime.so.1.5.0 beside another SONAME link: configure succeeded"
fi
expect_error "TAVU_LIBRARY=$stray/lib64/libtavu_runtime.so.1.5.0" \
             "TAVU_LIBRARY: a run asks for libtavu_runtime.so.1, the SONAME of $stray/lib64/libtavu_runtime.so.1.5.0, and would load $stray/lib64/libtavu_runtime.so.1, another file (to test the file a run loads: -DTAVU_LIBRARY=$stray/lib64/libtavu_runtime.so.1)"
# A library that asks for no runtime takes one with no SONAME, which the program then
# asks for by its path.
bare="$scratch/bare"
mkdir -p "$bare"
cp -r "$named/include" "$bare/include"
fake_library "$bare/lib64/libvexo.so.3" libvexo.so.3
fake_library "$bare/lib64/libtavu_runtime.so"
configure "$build" -UTAVU_LIBRARY -DVEXO_ROOT="$bare" -DTAVU_ROOT="$bare" ||
  fail "a library that asks for no runtime, a runtime with no SONAME: configure failed: $(errors)"
if cmake --build "$build" --target loader_probe >"$scratch/probe.log" 2>&1; then
  readelf -d "$build/programs/loader_probe" | grep -qF "Shared library: [$bare/lib64/libtavu_runtime.so]" ||
    fail "a runtime with no SONAME: the program does not ask for it by its path: $(readelf -d "$build/programs/loader_probe")"
else
  fail "a runtime with no SONAME: the program did not build: $(tail -20 "$scratch/probe.log")"
fi

# 11. The stand-ins' program (test.sh's build/), run with LD_LIBRARY_PATH naming another
# copy of the libraries, says on standard error which files it loaded in place of which,
# and its report is the same; without, it says nothing. Against a library that lacks an
# entry point the suite calls it stops at the start, with the loader's message and 127,
# even on a case that never calls that entry point.
one_case="HandleTest.CreateDestroy/TAVU"
run_suite() { # run_suite ENV...: one case of the stand-ins' program; its status returned
  env "$@" "$standin/vexotest" --gtest_filter="$one_case" >"$scratch/run.out" 2>"$scratch/run.err"
}
run_suite -u LD_LIBRARY_PATH || fail "one case against the stand-ins: status $?: $(cat "$scratch/run.err")"
[ -s "$scratch/run.out" ] || fail "one case against the stand-ins: no report"
[ ! -s "$scratch/run.err" ] || fail "one case against the stand-ins: the program said: $(cat "$scratch/run.err")"
# The report with its times taken out.
report_of() { sed -E 's/[0-9]+\.[0-9]+s/TIME/g' "$scratch/run.out"; }
report="$(report_of)"
run_suite LD_LIBRARY_PATH="$other/lib64" || fail "one case under LD_LIBRARY_PATH: status $?: $(cat "$scratch/run.err")"
for pair in "$other/lib64/libvexo.so.3 for the Vexo library (libvexo.so.3), not $standin/libvexo.so.3.0.0" \
            "$other/lib64/libtavu_runtime.so.1 for the Tavu runtime (libtavu_runtime.so.1), not $standin/libtavu_runtime.so.1.0.0"; do
  grep -qF "warning: this run loaded $pair, which the build linked (LD_LIBRARY_PATH=$other/lib64)" "$scratch/run.err" ||
    fail "one case under LD_LIBRARY_PATH=$other/lib64: the program did not say it loaded $pair: $(cat "$scratch/run.err")"
done
[ "$(report_of)" = "$report" ] ||
  fail "one case under LD_LIBRARY_PATH: the report differs: $(cat "$scratch/run.out")"
no_fog="$scratch/no-fog"
mkdir -p "$no_fog"
cp -L "$standin/libvexo.so.3" "$standin/libtavu_runtime.so.1" "$no_fog/"
# The fog entry point renamed in place: the library then defines no symbol of that name.
fog="$(nm -D --defined-only "$no_fog/libvexo.so.3" | awk '$3 ~ /^(_Z[0-9]+)?vexot_fog([^_a-z]|$)/ { print $3 }')"
[ -n "$fog" ] || fail "no vexot_fog in the stand-in $standin/libvexo.so.3"
FOG="$fog" perl -0777 -pi -e 's/\0\Q$ENV{FOG}\E\0/"\0" . substr($ENV{FOG}, 0, -1) . "_\0"/ge' "$no_fog/libvexo.so.3"
code=0
run_suite LD_LIBRARY_PATH="$no_fog" || code=$?
[ "$code" -eq 127 ] || fail "one case against a library without vexot_fog: status $code, not 127"
grep -q "symbol lookup error: .*undefined symbol: $fog" "$scratch/run.err" ||
  fail "one case against a library without vexot_fog: no loader message: $(cat "$scratch/run.err")"
[ ! -s "$scratch/run.out" ] ||
  fail "one case against a library without vexot_fog: the program reported: $(cat "$scratch/run.out")"
# The stand-ins and the program name each other from their own folder, whatever its path: in
# a folder whose path holds a ':', a copy of all three loads the copies. check_loader.sh says
# why a copy of the program alone finds no library.
copy="$scratch/colon:copy"
mkdir -p "$copy"
# Without its debugging sections, which take most of its size and which nothing here reads.
strip --strip-debug -o "$copy/vexotest" "$standin/vexotest"
said="$(env -u LD_LIBRARY_PATH bash "$root/scripts/check_loader.sh" "$copy/vexotest" "$copy" 2>&1)"
[[ "$said" == *"warning: $copy/vexotest finds no libvexo.so.3 here: the stand-in $copy/libvexo.so.3 does not exist"* ]] ||
  fail "check_loader.sh on a copy of the program alone did not say the stand-in is missing: $said"
said="$(env -u LD_LIBRARY_PATH bash "$root/scripts/check_loader.sh" "$copy/vexotest" "$standin" 2>&1)"
[[ "$said" == *"warning: $copy/vexotest finds no libtavu_runtime.so.1 here: neither LD_LIBRARY_PATH (unset) nor the program's run path (\$ORIGIN, which the loader splits at each ':') names a folder that holds it"* ]] ||
  fail "check_loader.sh on a copy of the program alone did not say where the loader looked: $said"
cp -L "$standin/libvexo.so.3" "$standin/libtavu_runtime.so.1" "$copy/"
[ "$(vexotest_loaded_folders "$copy/vexotest" -u LD_LIBRARY_PATH)" = "$copy" ] ||
  fail "a copy of the stand-ins' program and libraries in '$copy' loads from: $(vexotest_loaded_folders "$copy/vexotest" -u LD_LIBRARY_PATH)"
# The copy, and the copy moved, load the libraries their run path names: the program says
# nothing of them, and does name them beside another copy on LD_LIBRARY_PATH.
moved="$scratch/moved copy"
for program in "$copy/vexotest" "$moved/vexotest"; do
  [ "$program" = "$copy/vexotest" ] || mv -- "$copy" "$moved"
  env -u LD_LIBRARY_PATH "$program" --gtest_filter="$one_case" >"$scratch/run.out" 2>"$scratch/run.err" ||
    fail "one case of $program: status $?: $(cat "$scratch/run.err")"
  [ ! -s "$scratch/run.err" ] || fail "one case of $program: the program said: $(cat "$scratch/run.err")"
done
LD_LIBRARY_PATH="$other/lib64" "$moved/vexotest" --gtest_filter="$one_case" >"$scratch/run.out" 2>"$scratch/run.err" ||
  fail "one case of $moved/vexotest under LD_LIBRARY_PATH: status $?: $(cat "$scratch/run.err")"
grep -qF "warning: this run loaded $other/lib64/libvexo.so.3 for the Vexo library (libvexo.so.3), not $moved/libvexo.so.3, which the build linked" "$scratch/run.err" ||
  fail "one case of $moved/vexotest under LD_LIBRARY_PATH=$other/lib64: the program did not name its own library: $(cat "$scratch/run.err")"

# 12. GoogleTest: a GTest_DIR given by hand is taken, also when the same configure drops or
# changes GTest_ROOT or CMAKE_PREFIX_PATH, and kept until removed; one in the environment is
# taken as given by hand too, relative to the folder configure runs in; every root given
# (either spelling, from the environment too, relative to the folder configure runs in) is
# searched, the cache's first, and must hold a GoogleTest CMake takes; what names none stops
# the configure, saying why, rather than taking another. On a small GoogleTest
# prefix: the package files of the GoogleTest a search finds here copied, its headers and
# libraries linked.
unset GTest_ROOT GTEST_ROOT GTest_DIR
# gtest_configure WHAT WANT BUILD_DIR ARGS...: a configure of the stand-ins (output in $out);
# its GoogleTest line must name the package folder WANT, or, WANT empty, the configure must fail.
gtest_configure() {
  local what="$1" want="$2" dir="$3" code=0 got
  shift 3
  cmake -S "$root" -B "$dir" -G Ninja "$@" >"$out" 2>&1 || code=$?
  got="$(grep -E '^-- GoogleTest:' "$out" || true)"
  if [ -z "$want" ]; then
    [ "$code" -ne 0 ] || fail "$what: configure succeeded: $got"
  elif [ "$code" -ne 0 ]; then
    fail "$what: configure failed: $(errors)"
  elif [[ "$got" != "-- GoogleTest: "*", from $want" ]]; then
    fail "$what: configure took ${got:-no GoogleTest line}, not $want"
  fi
}
build="$scratch/build-12"
cmake -S "$root" -B "$build" -G Ninja >"$out" 2>&1 || fail "GoogleTest searched, no root given: configure failed: $(errors)"
system_gtest="$(sed -n 's/^-- GoogleTest: .*, from //p' "$out")"
system_version="$(sed -n 's/^-- GoogleTest: \(.*\), from .*/\1/p' "$out")"
if ! [[ "$system_gtest" =~ ^(.*)/(lib[^/]*(/[^/]+)?/cmake/GTest)$ ]] || ! [ -f "$system_gtest/GTestConfig.cmake" ]; then
  echo "check_install_search.sh: the GoogleTest found here ('$system_gtest') has no package folder" \
       "PREFIX/lib.../cmake/GTest to copy: the GoogleTest search checks are left out" >&2
else
  system_prefix="${BASH_REMATCH[1]}"
  gtest_rel="${BASH_REMATCH[2]}"
  gtest="$scratch/gtest"
  gtest_dir="$gtest/$gtest_rel"
  mkdir -p "$gtest_dir" "$gtest/include"
  cp "$system_gtest"/GTest*.cmake "$gtest_dir/"
  ln -s "$system_prefix/include/gtest" "$gtest/include/gtest"
  for library in "$system_prefix/${gtest_rel%/cmake/GTest}"/libgtest*; do
    ln -s "$library" "$gtest/${gtest_rel%/cmake/GTest}/"
  done
  no_gtest="$scratch/no-gtest"
  mkdir -p "$no_gtest"
  # A GTest_DIR given by hand: taken through changes of the roots, until removed.
  gtest_configure "GTest_ROOT at a GoogleTest" "$gtest_dir" "$build" -DGTest_ROOT="$gtest"
  gtest_configure "GTest_DIR given, GTest_ROOT dropped" "$gtest_dir" "$build" -UGTest_ROOT -DGTest_DIR="$gtest_dir"
  gtest_configure "GTest_DIR kept, GTest_ROOT given" "$gtest_dir" "$build" -DGTest_ROOT="$system_prefix"
  grep -qxF -- "-- GTest_DIR given by hand (kept until removed with -UGTest_DIR): $gtest_dir; GTest_ROOT='$system_prefix' not searched" "$out" ||
    fail "GTest_DIR kept, GTest_ROOT given: not said: $(grep -E '^-- G' "$out")"
  gtest_configure "GTest_DIR and GTest_ROOT removed" "$system_gtest" "$build" -UGTest_DIR -UGTest_ROOT
  gtest_configure "GTest_DIR given, CMAKE_PREFIX_PATH changed" "$gtest_dir" "$build" -DGTest_DIR="$gtest_dir" \
                  -DCMAKE_PREFIX_PATH="$no_gtest"
  # The roots: either spelling, the environment's, a relative one from the build folder.
  gtest_configure "GTEST_ROOT at a GoogleTest" "$gtest_dir" "$scratch/build-12-upper" -DGTEST_ROOT="$gtest"
  GTest_ROOT="$gtest" gtest_configure "GTest_ROOT of the environment" "$gtest_dir" "$scratch/build-12-env"
  # The cache's roots before the environment's, as CMake's search orders them.
  GTest_ROOT="$system_prefix" gtest_configure "GTEST_ROOT given, GTest_ROOT of the environment at another" \
                                              "$gtest_dir" "$scratch/build-12-env" -DGTEST_ROOT="$gtest"
  gtest_configure "GTEST_ROOT removed" "$system_gtest" "$scratch/build-12-env" -UGTEST_ROOT
  mkdir -p "$scratch/build-12-relative"
  CDPATH= cd -- "$scratch/build-12-relative"
  gtest_configure "GTest_ROOT=../gtest from the build folder" "$gtest_dir" . -DGTest_ROOT=../gtest
  # A relative GTest_DIR of the environment is read from there too, not from the source
  # folder, and the configure says so.
  GTest_DIR="../gtest/$gtest_rel" gtest_configure "GTest_DIR=../gtest/$gtest_rel in the environment" \
                                                  "$gtest_dir" . -UGTest_ROOT
  grep -qxF -- "-- GTest_DIR given by hand in the environment: ../gtest/$gtest_rel (read from $PWD)" "$out" ||
    fail "GTest_DIR=../gtest/$gtest_rel in the environment: not said: $(grep -E '^-- G' "$out")"
  from_source="$(realpath -m --relative-to="$root" "$gtest_dir")"
  if ! [ -e "$from_source" ]; then
    GTest_DIR="$from_source" gtest_configure "GTest_DIR=$from_source in the environment" "" .
    expect_error "GTest_DIR=$from_source in the environment" \
                 "GTest_DIR, given by hand in the environment, is '$from_source' (read from $PWD), which does not exist"
  fi
  CDPATH= cd -- "$root"
  # A GTest_DIR of the environment: taken alone, and not kept.
  GTest_DIR="$gtest_dir" gtest_configure "GTest_DIR of the environment" "$gtest_dir" "$scratch/build-12-env" \
                                         -UGTest_ROOT -DGTEST_ROOT="$system_prefix"
  grep -qxF -- "-- GTest_DIR given by hand in the environment: $gtest_dir; GTEST_ROOT='$system_prefix' not searched" "$out" ||
    fail "GTest_DIR of the environment: not said: $(grep -E '^-- G' "$out")"
  gtest_configure "GTest_DIR of the environment unset" "$system_gtest" "$scratch/build-12-env"
  # What names no GoogleTest stops the configure, also beside a root that holds one: each
  # such root named (NAMED), how to remove it, and what the search would have taken.
  refused() { # refused NAMED REMOVAL TAKEN: the last configure's message
    expect_error "$1" "GoogleTest not found: $1 no GoogleTest" "(the search would have taken $3 instead)" \
                 "remove it ($2)"
  }
  build="$scratch/build-12-no-root"
  gtest_configure "GTest_ROOT at an empty folder" "" "$build" -DGTest_ROOT="$no_gtest"
  refused "GTest_ROOT='$no_gtest' holds" -UGTest_ROOT "$system_gtest"
  GTEST_ROOT="$gtest" gtest_configure "GTest_ROOT at no folder, GTEST_ROOT of the environment at a GoogleTest" "" \
                                      "$build" -DGTest_ROOT="$no_gtest/none"
  refused "GTest_ROOT='$no_gtest/none' holds" -UGTest_ROOT "$gtest_dir"
  gtest_configure "GTest_ROOT at a GoogleTest, GTEST_ROOT at an empty folder" "" "$build" -DGTest_ROOT="$gtest" \
                  -DGTEST_ROOT="$no_gtest"
  refused "GTEST_ROOT='$no_gtest' holds" -UGTEST_ROOT "$gtest_dir"
  GTEST_ROOT="$no_gtest:$gtest" gtest_configure "GTEST_ROOT of the environment naming an empty folder first" "" \
                                                "$build" -UGTEST_ROOT
  refused "GTEST_ROOT='$no_gtest' (from the environment) holds" "unset GTEST_ROOT in the environment" "$gtest_dir"
  GTEST_ROOT="$no_gtest/none" gtest_configure "two roots at no GoogleTest" "" "$build" -DGTest_ROOT="$no_gtest"
  refused "GTest_ROOT='$no_gtest', GTEST_ROOT='$no_gtest/none' (from the environment) hold" \
          "-UGTest_ROOT, unset GTEST_ROOT in the environment" "$system_gtest"
  # A root whose GoogleTest CMake passes over, as a 32-bit one in a 64-bit build, is named so.
  gtest32="$scratch/gtest32"
  cp -R "$gtest" "$gtest32"
  sed -i 's/"8"/"4"/g; s/8 \* 8/4 * 8/' "$gtest32/$gtest_rel/GTestConfigVersion.cmake"
  gtest_configure "GTest_ROOT at a 32-bit GoogleTest" "" "$build" -DGTest_ROOT="$gtest32"
  expect_error "GTest_ROOT at a 32-bit GoogleTest" \
               "GoogleTest not found: GTest_ROOT='$gtest32' holds no GoogleTest that CMake takes for this build: it passed over $gtest32/$gtest_rel/GTestConfig.cmake (version $system_version (32bit)) as unsuitable (the search would have taken $system_gtest instead)" \
               "remove it (-UGTest_ROOT)"
  gtest_configure "GTest_ROOT at a GoogleTest, GTEST_ROOT at a 32-bit one and an empty folder" "" "$build" \
                  -DGTest_ROOT="$gtest" -DGTEST_ROOT="$gtest32;$no_gtest"
  expect_error "GTest_ROOT at a GoogleTest, GTEST_ROOT at a 32-bit one and an empty folder" \
               "GoogleTest not found: GTEST_ROOT='$no_gtest' holds no GoogleTest, no GTestConfig.cmake in lib/cmake/GTest/ or the other folders CMake searches in a prefix; GTEST_ROOT='$gtest32' holds no GoogleTest that CMake takes" \
               "(the search would have taken $gtest_dir instead)" "remove it (-UGTEST_ROOT)"
  gtest_configure "a good GTest_ROOT after a failed configure" "$gtest_dir" "$build" -DGTest_ROOT="$gtest" -UGTEST_ROOT
  build="$scratch/build-12-no-dir"
  gtest_configure "GTest_DIR at an empty folder" "" "$build" -DGTest_DIR="$no_gtest"
  expect_error "GTest_DIR at an empty folder" \
               "GoogleTest not found: GTest_DIR, given by hand, is '$no_gtest', which holds no GTestConfig.cmake" \
               "or remove it (-UGTest_DIR)"
  gtest_configure "GTest_DIR at an empty folder, configured again" "" "$build"
  gtest_configure "GTest_DIR that does not exist" "" "$build" -DGTest_DIR="$no_gtest/none"
  expect_error "GTest_DIR that does not exist" "is '$no_gtest/none', which does not exist"
  gtest_configure "GTest_DIR removed after a failed configure" "$system_gtest" "$build" -UGTest_DIR
  gtest_configure "a relative GTest_DIR" "" "$build" -DGTest_DIR=no/such
  expect_error "a relative GTest_DIR" "is 'no/such' (read from $root), which does not exist"
  gtest_configure "a relative GTest_DIR removed" "$system_gtest" "$build" -UGTest_DIR
  for dir in "$no_gtest" "$no_gtest/none"; do
    GTest_DIR="$dir" gtest_configure "GTest_DIR=$dir in the environment" "" "$build"
    expect_error "GTest_DIR=$dir in the environment" "GTest_DIR, given by hand in the environment, is '$dir'" \
                 "or remove it (unset GTest_DIR in the environment)"
  done
fi

if [ "$status" -eq 0 ]; then
  echo "installed-mode search: the roots win over CMAKE_PREFIX_PATH, a failed configure pins nothing," \
       "paths given by hand stay and are checked, a prefix gives its shared library and the highest" \
       "runtime version, a build of the stand-ins refuses an installed library's settings," \
       "LD_LIBRARY_PATH is warned about in both modes, the layout can be repeated, only a" \
       "libvexo.so.3 found under its SONAME is taken, a run loads the files named or configure stops," \
       "the runtime linked is the one the library asks for, a run says when it loaded other files," \
       "a missing entry point stops the program at the start, and a GoogleTest given is taken or" \
       "refused"
fi
exit "$status"
