#!/usr/bin/env bash
# The delivered frame rate asked for 20 and for 30 frames a second, side by side at several screen
# sizes (each through wallpaper_frames.sh), with a note wherever asking for more gave fewer.
#   bench/wallpaper_pacing.sh [--app PATH] [--seconds S] [SIZE...]   (default sizes 160x90 320x180 1280x720)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
pass=()
sizes=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --app|--seconds) pass+=("$1" "$2"); shift 2 ;;
    *) sizes+=("$1"); shift ;;
  esac
done
[[ ${#sizes[@]} -gt 0 ]] || sizes=(160x90 320x180 1280x720)
rate() { "$here/wallpaper_frames.sh" ${pass[@]+"${pass[@]}"} --size "$1" --fps "$2" | sed -n 's/.*(\([0-9.]*\) fps).*/\1/p'; }
printf '%-10s %10s %10s\n' size "asked 20" "asked 30"
for size in "${sizes[@]}"; do
  r20=$(rate "$size" 20)
  r30=$(rate "$size" 30)
  note=$(awk -v a="$r20" -v b="$r30" 'BEGIN { if (b + 0.5 < a) print "  asking for more gave fewer" }')
  printf '%-10s %10s %10s%s\n' "$size" "$r20" "$r30" "$note"
done
