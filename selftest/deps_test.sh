#!/usr/bin/env bash
# scripts/deps.sh on a machine without dpkg and apt: with every tool there it
# succeeds; with one missing it names it and fails; when its test program does
# not build for want of the assembler it names the assembler and binutils (not
# the compiler or GoogleTest) and shows the compiler's own error. With an apt-get (a stand-in that installs what it is told to, or
# nothing): it checks again after installing, succeeds when the tool came and
# fails naming what is still missing, with the compiler's own error. The assembler's
# checks run in the C locale and in C.UTF-8.
set -euo pipefail
deps="$(CDPATH= cd -- "$(dirname -- "$0")/.." && pwd)/scripts/deps.sh"
bin="$(mktemp -d)"
bin="$(CDPATH= cd -- "$bin" && pwd)"  # on PATH: absolute also under a relative TMPDIR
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

# An apt-get that installs Ninja, then one that installs nothing. (A sudo that
# only runs its command, for a run that is not root's.)
printf '#!/bin/sh\nexec "$@"\n' >"$bin/sudo"
chmod +x "$bin/sudo"
apt_log="$bin/apt.log"
printf '#!/bin/sh\necho "$*" >>"%s"\n[ "$1" != install ] || [ -z "$APT_INSTALLS" ] || ln -s "$APT_INSTALLS" "%s"\n' \
       "$apt_log" "$bin/ninja" >"$bin/apt-get"
chmod +x "$bin/apt-get"
APT_INSTALLS="$ninja" PATH="$bin" bash "$deps" >/dev/null 2>&1 ||
  { echo "FAIL: deps.sh failed after apt-get installed the missing Ninja" >&2; exit 1; }
grep -q "^install .*ninja-build" "$apt_log" || { echo "FAIL: deps.sh did not ask apt-get for ninja-build" >&2; exit 1; }
rm "$bin/ninja"
status=0
err="$(APT_INSTALLS="" PATH="$bin" bash "$deps" 2>&1 >/dev/null)" || status=$?
if [ "$status" -eq 0 ]; then echo "FAIL: deps.sh succeeded when apt-get did not install Ninja" >&2; exit 1; fi
case "$err" in
  *"still missing after apt-get install ninja-build: Ninja"*) ;;
  *) echo "FAIL: deps.sh did not name Ninja still missing after apt-get: $err" >&2; exit 1 ;;
esac
mv "$bin/apt-get" "$bin/fake-apt-get"

# No assembler on PATH: the compiler is there but cannot build a program.
ln -s "$ninja" "$bin/ninja"
for name in as "$(uname -m)-linux-gnu-as"; do rm -f "$bin/$name"; done
printf 'int main() {}\n' >"$bin/probe.cpp"
if PATH="$bin" "${CXX:-c++}" -std=c++17 "$bin/probe.cpp" -o "$bin/probe" >/dev/null 2>&1; then
  echo "deps.sh: passes with every tool and no apt; names a missing tool and fails" \
       "(the compiler finds an assembler off PATH: the check without one is left out)"
  exit 0
fi
# The same in the C locale and in a UTF-8 one (the machine's default LANG=C.UTF-8), where
# GCC quotes the assembler's name with curly quotes: deps.sh reads its probes the same way
# in both. LC_ALL, LC_MESSAGES and LANGUAGE of the caller are set aside.
locales=(LC_ALL=C)
if locale -a 2>/dev/null | grep -qixE 'c\.utf-?8'; then locales+=(LANG=C.UTF-8); fi
for setting in "${locales[@]}"; do
  in_locale=(env -u LC_ALL -u LC_MESSAGES -u LANGUAGE "$setting")
  status=0
  err="$("${in_locale[@]}" PATH="$bin" bash "$deps" 2>&1 >/dev/null)" || status=$?
  if [ "$status" -eq 0 ]; then echo "FAIL ($setting): deps.sh succeeded without an assembler" >&2; exit 1; fi
  case "$err" in
    *"missing: an assembler (as)"*"apt-get install binutils"*) ;;
    *) echo "FAIL ($setting): deps.sh did not name the assembler and binutils: $err" >&2; exit 1 ;;
  esac
  case "$err" in
    *"C++17 compiler"* | *GoogleTest* | *g++\ * | *libgtest-dev*)
      echo "FAIL ($setting): deps.sh asked for the compiler or GoogleTest when only the assembler is missing: $err" >&2
      exit 1 ;;
  esac
  if ! grep -qE "^  a C\+\+17 program does not build with .*['\"]as['\"]" <<<"$err"; then
    echo "FAIL ($setting): deps.sh did not show the compiler's error about the assembler: $err" >&2
    exit 1
  fi
  # apt-get installs what deps.sh asks for, and the compiler still has no assembler.
  mv "$bin/fake-apt-get" "$bin/apt-get"
  : >"$apt_log"
  status=0
  err="$("${in_locale[@]}" APT_INSTALLS="" PATH="$bin" bash "$deps" 2>&1 >/dev/null)" || status=$?
  mv "$bin/apt-get" "$bin/fake-apt-get"
  if [ "$status" -eq 0 ]; then echo "FAIL ($setting): deps.sh succeeded after apt-get without an assembler" >&2; exit 1; fi
  grep -q "^install .*binutils" "$apt_log" ||
    { echo "FAIL ($setting): deps.sh did not ask apt-get for binutils" >&2; exit 1; }
  after="${err#*still missing after apt-get install binutils: }"
  if [ "$after" = "$err" ] || [[ "$after" != "an assembler (as)"* ]] ||
     ! grep -qE "^  a C\+\+17 program does not build with .*['\"]as['\"]" <<<"$after"; then
    echo "FAIL ($setting): deps.sh did not name the assembler still missing after apt-get, with the compiler's error: $err" >&2
    exit 1
  fi
done
echo "deps.sh: passes with every tool and no apt; names a missing tool and fails; names the" \
     "assembler and binutils, with the compiler's own error, when it cannot build without one" \
     "(locales: ${locales[*]}); after apt-get checks again, passes when the tool came and names what still fails"
