#!/usr/bin/env bash
# Builds the suite against the stand-in library and runs it; arguments go to
# vexotest (GoogleTest flags such as --gtest_filter=...). build/ is configured
# for the stand-ins whatever it held before (an installed library's settings
# in it are dropped, and so is the cache of another generator). VEXOTEST_JOBS: how
# many compilations run at once (unset or empty: one per core). GoogleTest's variables
# (GTEST_FILTER, GTEST_OUTPUT, ...) and the suite's apply to the run, as the user set
# them; the report file they or the arguments name is removed first. A stop signal
# (SIGTERM, SIGINT, SIGHUP, SIGQUIT) while it configures or builds stops the build, and the
# script ends by that signal.
set -euo pipefail
root="$(CDPATH= cd -- "$(dirname -- "$0")/.." && pwd)"
source "$root/scripts/common.sh"
vexotest_clear_report suite.sh "$@"
vexotest_jobs
bash "$root/scripts/deps.sh"
if grep -qs '^VEXOTEST_USE_INSTALLED_LIBRARY:BOOL=ON$' "$root/build/CMakeCache.txt"; then
  echo "suite.sh: $root/build was configured for an installed library; it is configured for the" \
       "stand-ins now (a build folder of its own keeps an installed library's build: see README.md)" >&2
fi
vexotest_forget_other_generator suite.sh "$root/build"
# Of configure's output, only the line that names the GoogleTest it took (its messages and
# errors go to standard error); build/configure.out keeps the rest.
mkdir -p "$root/build"
vexotest_stoppable suite.sh cmake -S "$root" -B "$root/build" -G Ninja -DVEXOTEST_USE_INSTALLED_LIBRARY=OFF \
      -UVEXO_ROOT -UTAVU_ROOT -UVEXO_LIBRARY -UVEXO_INCLUDE_DIR -UTAVU_LIBRARY -UTAVU_INCLUDE_DIR \
      >"$root/build/configure.out"
grep -E '^-- GoogleTest: ' "$root/build/configure.out" || true
vexotest_stoppable suite.sh cmake --build "$root/build" -j "$jobs" --target vexotest
bash "$root/scripts/check_loader.sh" "$root/build/vexotest" "$root/build"
exec "$root/build/vexotest" "$@"
