#!/usr/bin/env bash
# Checks that the tools the build needs are there: CMake, Ninja, a C++17 compiler
# with its assembler, GoogleTest, and nm, c++filt and objdump (the installed-mode
# import check and configure). Whatever is
# missing is installed with apt-get where apt-get is there, and everything is
# checked again; elsewhere the script says what to install and fails.
set -uo pipefail

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# What a failed probe's compiler or linker said: its first error line (the
# first line at all when none says "error").
first_error() {
  local line
  line="$(grep -i -m 1 'error' "$1" || true)"
  [ -n "$line" ] || line="$(grep -m 1 . "$1" || true)"
  printf '%s\n' "${line:-(no message)}"
}

# Whether a failed build (its log) failed for want of the assembler: none on
# PATH, and the compiler says it could not run "as" (the probes run in the C
# locale, where GCC quotes with plain quotes, not with a UTF-8 locale's curly
# ones).
assembler_missing() {
  ! command -v as >/dev/null 2>&1 && grep -qE "['\"\`]as['\"]" "$1"
}

# Sets missing_tools, missing_packages (the Debian packages that hold them) and
# probe_errors (what the tools of a failed probe said).
check() {
  missing_tools=()
  missing_packages=()
  probe_errors=()
  need() {
    missing_tools+=("$1")
    [[ " ${missing_packages[*]} " == *" $2 "* ]] || missing_packages+=("$2")
  }

  command -v cmake >/dev/null 2>&1 || need "CMake" cmake
  command -v ninja >/dev/null 2>&1 || need "Ninja" ninja-build
  command -v nm >/dev/null 2>&1 && command -v c++filt >/dev/null 2>&1 && command -v objdump >/dev/null 2>&1 ||
    need "nm, c++filt and objdump" binutils

  local cxx="${CXX:-}" candidate
  if [ -z "$cxx" ]; then
    for candidate in c++ g++ clang++; do
      if command -v "$candidate" >/dev/null 2>&1; then cxx="$candidate"; break; fi
    done
  fi
  if [ -z "$cxx" ]; then
    need "a C++17 compiler" g++
    need "GoogleTest" libgtest-dev
    probe_errors+=("no C++ compiler: none of c++, g++, clang++ is on PATH and CXX is not set")
  elif printf 'int main() { if constexpr (true) return 0; }\n' >"$scratch/c.cpp" &&
       LC_ALL=C "$cxx" -std=c++17 "$scratch/c.cpp" -o "$scratch/c" >"$scratch/c.log" 2>&1; then
    printf '#include <gtest/gtest.h>\nTEST(A, B) {}\n' >"$scratch/g.cpp"
    if ! LC_ALL=C "$cxx" -std=c++17 "$scratch/g.cpp" -o "$scratch/g" -lgtest_main -lgtest -pthread \
         >"$scratch/g.log" 2>&1; then
      need "GoogleTest" libgtest-dev
      probe_errors+=("a GoogleTest program does not build with $cxx: $(first_error "$scratch/g.log")")
    fi
  elif assembler_missing "$scratch/c.log"; then
    # The compiler is there; what it runs to assemble is not.
    need "an assembler (as)" binutils
    probe_errors+=("a C++17 program does not build with $cxx: $(first_error "$scratch/c.log")")
  else
    need "a C++17 compiler" g++
    need "GoogleTest" libgtest-dev
    probe_errors+=("a C++17 program does not build with $cxx: $(first_error "$scratch/c.log")")
  fi
  missing_list="$(IFS=,; echo "${missing_tools[*]}" | sed 's/,/, /g')"
}

# Says what is missing (after HEADING), and what the failed probes' tools said about it.
report_missing() {
  echo "${1:-missing}: $missing_list" >&2
  local line
  for line in "${probe_errors[@]}"; do echo "  $line" >&2; done
}

check
if [ ${#missing_tools[@]} -eq 0 ]; then
  exit 0
fi

if ! command -v apt-get >/dev/null 2>&1; then
  report_missing
  echo "install them with your system's package manager (on Debian or Ubuntu: apt-get install ${missing_packages[*]})" >&2
  exit 1
fi
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
  else
    report_missing
    echo "install them as root with: apt-get install ${missing_packages[*]}" >&2
    exit 1
  fi
fi
[ ${#probe_errors[@]} -eq 0 ] || report_missing
packages=("${missing_packages[@]}")
echo "installing: ${packages[*]}"
if ! "${sudo[@]}" apt-get update -qq ||
   ! "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${packages[@]}"; then
  echo "apt-get install ${packages[*]} failed" >&2
  exit 1
fi

# What apt-get installed may still not make a working build (a compiler
# without its assembler, GoogleTest's headers without a library that links).
check
if [ ${#missing_tools[@]} -eq 0 ]; then
  exit 0
fi
report_missing "still missing after apt-get install ${packages[*]}"
exit 1
