#!/usr/bin/env bash
# Builds the suite against the stand-in library and runs it; arguments go to
# vexotest (GoogleTest flags such as --gtest_filter=...).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
cmake --build "$root/build" --target vexotest
exec "$root/build/vexotest" "$@"
