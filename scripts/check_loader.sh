#!/usr/bin/env bash
# Warns, on standard error, when a run of PROGRAM started here, in this
# environment, would not load the stand-ins built in BUILD_DIR: the loader looks
# in LD_LIBRARY_PATH (its empty and relative entries too, from the folder the run
# starts in) before the folders the program records, so a libvexo.so.3 or Tavu
# runtime there is the one the run tests; or when it would find no such library, saying
# why. `ldd` asks the loader itself.
# Always succeeds: the run may be meant so.
#   check_loader.sh PROGRAM BUILD_DIR
set -uo pipefail
source "$(dirname -- "$0")/common.sh"
program="$1"
build="$2"
command -v ldd >/dev/null 2>&1 || exit 0
listing="$(ldd "$program" 2>/dev/null)" || true
[ -n "$listing" ] || exit 0
paths="$(vexotest_ldd_paths <<<"$listing")"
for name in libvexo.so.3 libtavu_runtime.so.1; do
  # The path whole, or "./NAME" when the loader took the bare name, from an empty
  # entry: the folder the run starts in.
  loaded="$(awk -F '\t' -v name="$name" '$1 == name { print $2; exit }' <<<"$paths")"
  if [ -z "$loaded" ] || [ "$loaded" = "not found" ]; then
    # Why: the stand-in is gone, or the loader, which looks in LD_LIBRARY_PATH, the program's
    # run path and the system's folders, finds it in none of them.
    if ! [ -e "$build/$name" ]; then
      why="the stand-in $build/$name does not exist"
    else
      runpath="$(objdump -p "$program" 2>/dev/null | awk '$1 == "RUNPATH" || $1 == "RPATH" { print $2 }')"
      why="neither LD_LIBRARY_PATH (${LD_LIBRARY_PATH:-unset}) nor the program's run path (${runpath:-none},"
      why+=" which the loader splits at each ':') names a folder that holds it, nor do the system's folders"
    fi
    echo "warning: $program finds no $name here: $why" >&2
  elif [ "$(readlink -f "$loaded")" != "$(readlink -f "$build/$name")" ]; then
    # An empty or relative entry gives a path from here.
    [[ "$loaded" == /* ]] || loaded="$PWD/${loaded#./}"
    echo "warning: a run here loads $loaded in place of the stand-in $build/$name" \
         "(LD_LIBRARY_PATH=${LD_LIBRARY_PATH:-}); this run tests that library" >&2
  fi
done
exit 0
