#!/usr/bin/env bash
# A short, repeatable fuzz run for CI: replays every regression input once, then fuzzes a fixed
# number of inputs from the seed corpus with a fixed seed. New inputs go to a scratch folder, never
# into the source tree.
# usage: short-run.sh <fuzz binary> <runs> <seed corpus folder> <regression folder> <scratch folder>
set -euo pipefail
binary=$1 runs=$2 corpus=$3 regressions=$4 scratch=$5

rm -rf "$scratch"
mkdir -p "$scratch/new" "$scratch/tmp"
export TMPDIR="$scratch/tmp"
# Reports with function names and lines.
[ -x /usr/lib/llvm-15/bin/llvm-symbolizer ] && export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-15/bin/llvm-symbolizer
options=(-timeout=20 -rss_limit_mb=2048 -artifact_prefix="$scratch/")

shopt -s nullglob
replays=("$regressions"/*)
if [ ${#replays[@]} -gt 0 ]; then
  "$binary" "${options[@]}" "${replays[@]}"
fi
"$binary" "${options[@]}" -seed=1 -runs="$runs" "$scratch/new" "$corpus"
