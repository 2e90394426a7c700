#!/usr/bin/env bash
# scripts/deps.sh on a machine without dpkg and apt: with every tool there it
# succeeds; with one missing it names it and fails.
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

rm "$bin/ninja"
status=0
err="$(PATH="$bin" bash "$deps" 2>&1 >/dev/null)" || status=$?
if [ "$status" -eq 0 ]; then echo "FAIL: deps.sh succeeded without Ninja" >&2; exit 1; fi
case "$err" in
  *"missing: Ninja"*"apt-get install ninja-build"*) ;;
  *) echo "FAIL: deps.sh did not name Ninja: $err" >&2; exit 1 ;;
esac
echo "deps.sh: passes with every tool and no apt; names a missing tool and fails"
