#!/usr/bin/env bash
# Builds the suite, the self-tests and the programs they run with another GoogleTest and
# with clang++, and runs the self-tests and the suite with the skip list on and off
# (ctest's selftest, suite and suite_no_skip_list), against the stand-ins:
# - VEXOTEST_GTEST_SOURCE names GoogleTest source archives (.tar.gz, .tgz, .tar.xz, ...) or
#   folders, separated by ':' as PATH's folders are (the project's tests give the oldest
#   and the newest release the suite builds with). Each is built (GoogleTest alone, without
#   GoogleMock) and installed into build-gtest/NAME/prefix, and build-gtest/NAME/suite is
#   built with GCC (c++) against it; NAME is the archive's name without its extension, or
#   the folder's name (googletest-1.18.0).
# - build-clang is built with clang++ against the GoogleTest the configure finds (the
#   system's).
# A compiler warning in either build fails the stage: system headers (the standard
# library's, GoogleTest's) give none, so a warning is one of the project's own files.
# When the variable is not set (or names nothing), or clang++ is not installed, that part is
# left out and this says so on standard error; a source that is missing, or holds no
# GoogleTest that builds, fails the stage, after the other builds ran. Run by test.sh; runs
# on its own too.
# VEXOTEST_JOBS: as in test.sh.
set -euo pipefail
root="$(CDPATH= cd -- "$(dirname -- "$0")/.." && pwd)"
source "$root/scripts/common.sh"
vexotest_clear_steering check_toolchains.sh
vexotest_jobs
standins=(-DVEXOTEST_USE_INSTALLED_LIBRARY=OFF -UVEXO_ROOT -UTAVU_ROOT -UVEXO_LIBRARY -UVEXO_INCLUDE_DIR
          -UTAVU_LIBRARY -UTAVU_INCLUDE_DIR)

# toolchain_build LABEL FOLDER [CMAKE ARG...]: configures FOLDER for the stand-ins, builds
# everything, fails on a compiler warning from the project's own files, runs the tests.
toolchain_build() {
  local label="$1" dir="$2" log
  shift 2
  vexotest_forget_other_generator check_toolchains.sh "$dir"
  mkdir -p "$dir"
  log="$dir/toolchain-check.log"
  if ! cmake -S "$root" -B "$dir" -G Ninja "${standins[@]}" "$@" >"$log" 2>&1; then
    cat "$log" >&2
    echo "FAIL: $label: the configure of $dir failed" >&2
    return 1
  fi
  grep -E '^-- GoogleTest:' "$log" || true
  if ! cmake --build "$dir" -j "$jobs" >"$log" 2>&1; then
    cat "$log" >&2
    echo "FAIL: $label: the build of $dir failed" >&2
    return 1
  fi
  if grep -q 'warning:' "$log"; then
    grep -E -A4 'warning:' "$log" >&2
    # Cleaned, so that the next run compiles those files again and sees the warnings too.
    cmake --build "$dir" --target clean >/dev/null 2>&1 || true
    echo "FAIL: $label: the build of $dir gave warnings" >&2
    return 1
  fi
  echo "$label: built $dir without warnings"
  (CDPATH= cd -- "$dir" && ctest --output-on-failure -j "$jobs" -R '^(selftest|suite|suite_no_skip_list)$')
}

# gtest_prefix SOURCE PREFIX: unpacks (an archive) and builds GoogleTest from SOURCE and
# installs it into PREFIX, unless PREFIX already holds a build of the same SOURCE. A SOURCE
# that holds no GoogleTest leaves an earlier build in place.
gtest_prefix() {
  local source="$1" prefix="$2" work top stamp log
  work="$(dirname "$prefix")"
  stamp="$(CDPATH= cd -- "$(dirname -- "$source")" && pwd)/$(basename "$source") $(stat -c '%s %Y' "$source")"
  if [ -f "$prefix/.source" ] && [ "$(cat "$prefix/.source")" = "$stamp" ]; then return 0; fi
  mkdir -p "$work"
  rm -rf "$work/src.new"
  if [ -d "$source" ]; then
    top="$source"
  else
    mkdir -p "$work/src.new"
    if ! tar -xf "$source" -C "$work/src.new"; then
      rm -rf "$work/src.new"
      echo "FAIL: VEXOTEST_GTEST_SOURCE=$source: not an archive tar unpacks" >&2
      return 1
    fi
    top="$(find "$work/src.new" -maxdepth 2 -name CMakeLists.txt -printf '%h\n' | sort | head -n 1)"
  fi
  if [ -z "$top" ] || ! [ -f "$top/googletest/CMakeLists.txt" ]; then
    rm -rf "$work/src.new"
    echo "FAIL: VEXOTEST_GTEST_SOURCE=$source holds no GoogleTest source (googletest/CMakeLists.txt)" >&2
    return 1
  fi
  rm -rf "$work/gtest-build" "$prefix"
  if [ -d "$work/src.new" ]; then
    rm -rf "$work/src"
    mv "$work/src.new" "$work/src"
    top="$work/src${top#"$work/src.new"}"
  fi
  log="$work/gtest-build.log"
  if ! { cmake -S "$top" -B "$work/gtest-build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_GMOCK=OFF \
           -DCMAKE_INSTALL_PREFIX="$prefix" &&
         cmake --build "$work/gtest-build" -j "$jobs" &&
         cmake --install "$work/gtest-build"; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "FAIL: GoogleTest from VEXOTEST_GTEST_SOURCE=$source did not build" >&2
    return 1
  fi
  printf '%s\n' "$stamp" >"$prefix/.source"
}

# The folder name for SOURCE: its name without an archive's extension.
source_name() {
  local name extension
  name="$(basename -- "$1")"
  case "$name" in "" | . | .. | /) name=googletest ;; esac
  for extension in .tar.gz .tgz .tar.xz .txz .tar.bz2 .tbz2 .tar.zst .tar; do
    if [[ "$name" == *"$extension" ]] && [ "$name" != "$extension" ]; then
      name="${name%"$extension"}"
      break
    fi
  done
  printf '%s\n' "$name"
}

status=0
IFS=: read -r -a gtest_sources <<<"${VEXOTEST_GTEST_SOURCE:-}"
declare -A taken=()
given=0
for gtest_source in "${gtest_sources[@]}"; do
  [ -n "$gtest_source" ] || continue
  given=$((given + 1))
  if ! [ -e "$gtest_source" ]; then
    echo "FAIL: VEXOTEST_GTEST_SOURCE=$gtest_source: no such archive or folder" >&2
    status=1
    continue
  fi
  name="$(source_name "$gtest_source")"
  folder="$name"
  count=1
  while [ -n "${taken[$folder]:-}" ]; do
    count=$((count + 1))
    folder="$name-$count"
  done
  taken[$folder]=1
  prefix="$root/build-gtest/$folder/prefix"
  if gtest_prefix "$gtest_source" "$prefix"; then
    toolchain_build "GoogleTest from $gtest_source" "$root/build-gtest/$folder/suite" -DGTest_ROOT="$prefix" ||
      status=1
  else
    status=1
  fi
done
if [ "$given" -eq 0 ]; then
  echo "check_toolchains.sh: VEXOTEST_GTEST_SOURCE is not set: the suite is not built against another" \
       "GoogleTest (set it to GoogleTest source archives or folders, separated by ':')" >&2
fi

if ! command -v clang++ >/dev/null; then
  echo "check_toolchains.sh: clang++ is not installed: the suite is not built with clang" >&2
else
  clang="$(command -v clang++)"
  cc="$(dirname "$clang")/clang"
  [ -x "$cc" ] || cc="$(command -v cc)"
  toolchain_build "$("$clang" --version | head -n 1)" "$root/build-clang" \
    -DCMAKE_CXX_COMPILER="$clang" -DCMAKE_C_COMPILER="$cc" || status=1
fi
exit "$status"
