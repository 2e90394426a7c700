#!/usr/bin/env bash
# scripts/deps.sh on a machine without dpkg and apt: with every tool there it
# succeeds; with one missing it names it and fails; when its test program does
# not build (no assembler) it shows the compiler's own error beside what it
# names.
set -euo pipefail
deps="$(cd "$(dirname "$0")/.." && pwd)/scripts/deps.sh"
bin="$(mktemp -d)"
trap 'rm -rf "$bin"' EXIT
IFS=: read -r -a dirs <<<"$PATH"
for dir in "${dirs[@]}"; do
  [ -d "$dir" ] || continue
  for tool in "$dir"/*; do
    name="$(basename "$tool")"
    case "$name" in dpkg* | apt*) continue ;; esac
    [ -e "$bin/$name" ] || ln -s "$tool" "$bin/$name"
  done
done

PATH="$bin" bash "$deps" || { echo "FAIL: deps.sh failed with every tool there and no apt" >&2; exit 1; }

ninja="$(readlink "$bin/ninja")"
rm "$bin/ninja"
status=0
err="$(PATH="$bin" bash "$deps" 2>&1 >/dev/null)" || status=$?
if [ "$status" -eq 0 ]; then echo "FAIL: deps.sh succeeded without Ninja" >&2; exit 1; fi
case "$err" in
  *"missing: Ninja"*"apt-get install ninja-build"*) ;;
  *) echo "FAIL: deps.sh did not name Ninja: $err" >&2; exit 1 ;;
esac

# No assembler on PATH: the compiler is there but cannot build a program.
ln -s "$ninja" "$bin/ninja"
for name in as "$(uname -m)-linux-gnu-as"; do rm -f "$bin/$name"; done
printf 'int main() {}\n' >"$bin/probe.cpp"
if PATH="$bin" "${CXX:-c++}" -std=c++17 "$bin/probe.cpp" -o "$bin/probe" >/dev/null 2>&1; then
  echo "deps.sh: passes with every tool and no apt; names a missing tool and fails" \
       "(the compiler finds an assembler off PATH: the check without one is left out)"
  exit 0
fi
status=0
err="$(LC_ALL=C PATH="$bin" bash "$deps" 2>&1 >/dev/null)" || status=$?
if [ "$status" -eq 0 ]; then echo "FAIL: deps.sh succeeded without an assembler" >&2; exit 1; fi
case "$err" in
  *"missing: a C++17 compiler, GoogleTest"*) ;;
  *) echo "FAIL: deps.sh did not name the compiler without an assembler: $err" >&2; exit 1 ;;
esac
if ! grep -qE "^  a C\+\+17 program does not build with .*['\"]as['\"]" <<<"$err"; then
  echo "FAIL: deps.sh did not show the compiler's error about the assembler: $err" >&2
  exit 1
fi
echo "deps.sh: passes with every tool and no apt; names a missing tool and fails; shows the" \
     "compiler's own error when it cannot build without an assembler"
