#!/usr/bin/env bash
# Builds the suite against the stand-in library and runs it; arguments go to
# vexotest (GoogleTest flags such as --gtest_filter=...). build/ is configured
# for the stand-ins whatever it held before (an installed library's settings
# in it are dropped). VEXOTEST_JOBS: how many compilations run at once
# (default: every core).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${VEXOTEST_JOBS:-$(nproc)}"
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "error: VEXOTEST_JOBS must be a whole number of jobs above 0, not '$jobs'" >&2
  exit 2
fi
bash "$root/scripts/deps.sh"
if grep -qs '^VEXOTEST_USE_INSTALLED_LIBRARY:BOOL=ON$' "$root/build/CMakeCache.txt"; then
  echo "suite.sh: $root/build was configured for an installed library; it is configured for the" \
       "stand-ins now (a build folder of its own keeps an installed library's build: see README.md)" >&2
fi
cmake -S "$root" -B "$root/build" -G Ninja -DVEXOTEST_USE_INSTALLED_LIBRARY=OFF \
      -UVEXO_ROOT -UTAVU_ROOT -UVEXO_LIBRARY -UVEXO_INCLUDE_DIR -UTAVU_LIBRARY -UTAVU_INCLUDE_DIR >/dev/null
cmake --build "$root/build" -j "$jobs" --target vexotest
bash "$root/scripts/check_loader.sh" "$root/build/vexotest" "$root/build"
exec "$root/build/vexotest" "$@"
