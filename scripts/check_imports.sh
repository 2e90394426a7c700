#!/usr/bin/env bash
# Checks that executables built against an installed library use only its
# public interface: every dynamic symbol they import from the libraries in
# LIBDIR must be one of the Tavu runtime calls the suite relies on or one of
# the Vexo library's handle calls and operation entry points.
#   check_imports.sh LIBDIR EXECUTABLE...
set -euo pipefail
export LC_ALL=C
libdir="$1"
shift
runtime_calls='^(tavuMalloc|tavuFree|tavuHostMalloc|tavuHostFree|tavuMemcpy|tavuStreamSynchronize|tavuGetErrorString)$'
library_calls='^(vexoCreate|vexoDestroy|vexoSetBatchSize|vexoGetBatchSize|vexoGetStream|vexot_[a-z0-9_]+)(\(.*)?$'

defined="$(mktemp)"
trap 'rm -f "$defined"' EXIT
for lib in "$libdir"/*.so*; do
  nm -D --defined-only "$lib" | awk 'NF == 3 { sub(/@.*/, "", $3); print $3 }'
done | sort -u >"$defined"

status=0
for exe in "$@"; do
  while IFS= read -r symbol; do
    name="$(printf '%s\n' "$symbol" | c++filt)"
    if [[ ! "$name" =~ $runtime_calls && ! "$name" =~ $library_calls ]]; then
      echo "error: $exe imports $name, which is not part of the library's or runtime's public interface" >&2
      status=1
    fi
  done < <(nm -D --undefined-only "$exe" | awk '{ sub(/@.*/, "", $2); print $2 }' | sort -u |
           comm -12 - "$defined")
done
if [ "$status" -eq 0 ]; then
  echo "imports: $# executables use only the public interface of $libdir"
fi
exit "$status"
