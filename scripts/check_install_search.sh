#!/usr/bin/env bash
# Checks where an installed-mode configure takes the library, the runtime and
# their headers from, and that a run loads the files it names, on prefixes of
# the stand-ins laid out as test.sh and the README lay them out (public headers
# in include/, only the versioned shared objects in lib64/), and on prefixes
# made up of copies, empty files and small libraries with chosen SONAMEs:
#   1. roots naming one prefix, another in CMAKE_PREFIX_PATH: the named one;
#      with no root given, the one in CMAKE_PREFIX_PATH; roots from the
#      environment when the cache gives none, the cache's before them;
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
#      another major), a file that is no shared library, a library whose
#      folder lacks its SONAME: configure stops;
#   9. two installs, each folder holding both libraries: a library from one
#      and the runtime from another is refused; with the runtime from a
#      folder of its own the program loads the files named (ldd), also with
#      a path given by hand kept through root changes.
# Configure only, apart from one small program built for `ldd` in 9.
#   check_install_search.sh STANDIN_BUILD SCRATCH
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# The roots of the environment are tested where they are set below.
unset VEXO_ROOT TAVU_ROOT
standin="$(cd "$1" && pwd)"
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
# fake_library FILE [SONAME]: a small shared library, with that SONAME or none.
fake_library() {
  mkdir -p "$(dirname "$1")"
  printf 'int vexotest_fake(void) { return 0; }\n' |
    "${CC:-cc}" -shared -fPIC -x c - -o "$1" ${2:+"-Wl,-soname,$2"}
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
while read -r var value text; do
  if configure "$build" "-D$var=$value"; then
    fail "$var=$value given by hand: configure succeeded"
  fi
  expect_error "$var=$value given by hand" "$var: the $text" "Correct the path given by hand ($var)" "-U$var"
  # Both roots are set here: the message does not ask to set them.
  expect_no_error_text "$var=$value given by hand" "Set VEXO_ROOT" "Set TAVU_ROOT"
  configure "$build" "-U$var" >/dev/null || fail "$var removed: configure failed: $(errors)"
done <<EOF
VEXO_INCLUDE_DIR $scratch/empty folder given by hand, '$scratch/empty', holds no vexo.h
VEXO_INCLUDE_DIR $named/include/vexo.h folder given by hand, '$named/include/vexo.h', is not a folder
TAVU_INCLUDE_DIR $named/lib64 folder given by hand, '$named/lib64', holds no tavu_runtime.h
VEXO_INCLUDE_DIR $scratch/none folder given by hand, '$scratch/none', does not exist
VEXO_LIBRARY $scratch/none/libvexo.so.3 path given by hand, '$scratch/none/libvexo.so.3', does not exist
TAVU_LIBRARY $named/lib64 path given by hand, '$named/lib64', is a folder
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
(cd "$other/lib64" && LD_LIBRARY_PATH="$scratch/none::" configure "$build") ||
  fail "LD_LIBRARY_PATH with an empty entry: configure failed: $(errors)"
expect_warning "LD_LIBRARY_PATH with an empty entry" \
               "LD_LIBRARY_PATH holds libvexo.so.3 in the empty entry (the folder a run starts in; here $other/lib64): a run"
(cd "$other" && LD_LIBRARY_PATH="lib64" configure "$build") ||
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
(cd "$other/lib64" && LD_LIBRARY_PATH=":$build" cmake -S "$root" -B "$build" -G Ninja >"$out" 2>&1) ||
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
said="$(cd "$other/lib64" && LD_LIBRARY_PATH=":" check_loader)"
[[ "$said" == *"warning: a run here loads $other/lib64/libvexo.so.3 in place of the stand-in"* ]] ||
  fail "check_loader.sh with an empty LD_LIBRARY_PATH entry did not warn: $said"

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
cp "$(lib_of "$named")" "$odd/own/libvexo-own-name.so"
cp "$(lib_of "$named")" "$odd/other/libvexo-own-name.so"
cp "$(lib_of "$other")" "$odd/other/libvexo.so.3"
while read -r value text; do
  if configure "$build" -DVEXO_LIBRARY="$value"; then
    fail "VEXO_LIBRARY=$value: configure succeeded"
  fi
  expect_error "VEXO_LIBRARY=$value" "VEXO_LIBRARY: $text"
done <<LIST
$odd/libvexo.so.3 $odd/libvexo.so.3 is not a shared library
$odd/nosoname/libvexo.so.3 $odd/nosoname/libvexo.so.3 has no SONAME, not libvexo.so.3
$odd/own/libvexo-own-name.so a run asks for libvexo.so.3, the SONAME of $odd/own/libvexo-own-name.so, and its folder holds no file of that name
$odd/other/libvexo-own-name.so a run asks for libvexo.so.3, the SONAME of $odd/other/libvexo-own-name.so, and would load $odd/other/libvexo.so.3, another file
LIST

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
  got="$(env -u LD_LIBRARY_PATH ldd "$build/programs/loader_probe" |
         awk '$1 ~ /^lib(vexo|tavu_runtime)\.so/ { print $1, $3 }' | sort)"
  want="libtavu_runtime.so.1 $3/libtavu_runtime.so.1
libvexo.so.3 $2/libvexo.so.3"
  [ "$got" = "$want" ] || fail "$1: the program loads
$got
instead of
$want"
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
if configure "$build" -DTAVU_ROOT="$other"; then
  fail "the library by hand kept, TAVU_ROOT changed to the other install: configure succeeded"
fi
refused "the library by hand kept, TAVU_ROOT changed to the other install"
configure "$build" -UVEXO_LIBRARY ||
  fail "the library by hand removed, both from the other install: configure failed: $(errors)"
loads "the library by hand removed, both from the other install" "$other/lib64" "$other/lib64"

if [ "$status" -eq 0 ]; then
  echo "installed-mode search: the roots win over CMAKE_PREFIX_PATH, a failed configure pins nothing," \
       "paths given by hand stay and are checked, a prefix gives its shared library and the highest" \
       "runtime version, a build of the stand-ins refuses an installed library's settings," \
       "LD_LIBRARY_PATH is warned about in both modes, the layout can be repeated, only a" \
       "libvexo.so.3 found under its SONAME is taken, and a run loads the files named or configure stops"
fi
exit "$status"
