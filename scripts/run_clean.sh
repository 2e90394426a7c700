#!/usr/bin/env bash
# Runs one of the project's ctest tests without the variables of the environment that
# steer GoogleTest or the suite (GTEST_*, VEXO_TEST_*, TESTBRIDGE_TEST_ONLY, ...:
# vexotest_steering_variables in common.sh), naming on standard error those it ignores, and with the settings of its own
# given before "--":
#   run_clean.sh TEST [NAME=VALUE...] -- COMMAND [ARG...]
set -euo pipefail
source "$(dirname "$0")/common.sh"
test_name="$1"
shift
vexotest_clear_steering "ctest test $test_name"
settings=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  settings+=("$1")
  shift
done
if [ $# -lt 2 ]; then
  echo "usage: run_clean.sh TEST [NAME=VALUE...] -- COMMAND [ARG...]" >&2
  exit 2
fi
shift
exec env "${settings[@]}" "$@"
