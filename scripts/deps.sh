#!/usr/bin/env bash
# Checks that the tools the build needs are there: CMake, Ninja, a C++17 compiler,
# GoogleTest, and nm and c++filt (the installed-mode import check). Whatever is
# missing is installed with apt-get where apt-get is there; elsewhere the script
# says what to install and fails.
set -uo pipefail

missing_tools=()
missing_packages=()
need() { missing_tools+=("$1"); missing_packages+=("$2"); }

command -v cmake >/dev/null 2>&1 || need "CMake" cmake
command -v ninja >/dev/null 2>&1 || need "Ninja" ninja-build
command -v nm >/dev/null 2>&1 && command -v c++filt >/dev/null 2>&1 || need "nm and c++filt" binutils

cxx="${CXX:-}"
if [ -z "$cxx" ]; then
  for candidate in c++ g++ clang++; do
    if command -v "$candidate" >/dev/null 2>&1; then cxx="$candidate"; break; fi
  done
fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
if [ -n "$cxx" ] && printf 'int main() { if constexpr (true) return 0; }\n' >"$scratch/c.cpp" &&
   "$cxx" -std=c++17 "$scratch/c.cpp" -o "$scratch/c" >/dev/null 2>&1; then
  printf '#include <gtest/gtest.h>\nTEST(A, B) {}\n' >"$scratch/g.cpp"
  "$cxx" -std=c++17 "$scratch/g.cpp" -o "$scratch/g" -lgtest_main -lgtest -pthread >/dev/null 2>&1 ||
    need "GoogleTest" libgtest-dev
else
  need "a C++17 compiler" g++
  need "GoogleTest" libgtest-dev
fi

if [ ${#missing_tools[@]} -eq 0 ]; then
  exit 0
fi

missing_list="$(IFS=,; echo "${missing_tools[*]}" | sed 's/,/, /g')"
if command -v apt-get >/dev/null 2>&1; then
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo=(sudo)
    else
      echo "missing: $missing_list" >&2
      echo "install them as root with: apt-get install ${missing_packages[*]}" >&2
      exit 1
    fi
  fi
  echo "installing: ${missing_packages[*]}"
  "${sudo[@]}" apt-get update -qq &&
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing_packages[@]}"
  exit $?
fi
echo "missing: $missing_list" >&2
echo "install them with your system's package manager (on Debian or Ubuntu: apt-get install ${missing_packages[*]})" >&2
exit 1
