#!/usr/bin/env bash
# The wallpaper's CPU time per delivered frame beside a 3D screensaver's (xscreensaver's cityflow,
# drawing on the root window) at the same screen size, measured the same way (wallpaper_frames.sh)
# and alternating within one run, so that both meet the same machine: rounds of the light pipeline,
# cityflow, the full pipeline, cityflow. Prints every run, then the means with their spread and the
# ratios to cityflow's mean: below 1.0 the wallpaper costs less per frame.
#   bench/wallpaper_vs_cityflow.sh [--app PATH] [--size WxH] [--seconds S] [--rounds N] [--fps N]
#   (defaults: 1920x1080, 15 s measured per run, 3 rounds, 30 fps asked of the wallpaper)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cityflow=/usr/libexec/xscreensaver/cityflow
size=1920x1080
seconds=15
rounds=3
fps=30
app=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --app) app=(--app "$2"); shift 2 ;;
    --size) size="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --rounds) rounds="$2"; shift 2 ;;
    --fps) fps="$2"; shift 2 ;;
    *) echo "wallpaper_vs_cityflow: unknown argument '$1'" >&2; exit 2 ;;
  esac
done
[[ -x "$cityflow" ]] || { echo "wallpaper_vs_cityflow: no $cityflow (install xscreensaver-gl)" >&2; exit 1; }
[[ "$rounds" =~ ^[0-9]+$ && "$rounds" -ge 1 ]] || { echo "wallpaper_vs_cityflow: --rounds wants 1 or more" >&2; exit 2; }

common=(--size "$size" --seconds "$seconds" --warmup 6)
# cpu NAME ARGS...: one run; prints "NAME ms-per-frame fps".
cpu() {
  local name=$1
  shift
  local out
  out=$("$here/wallpaper_frames.sh" "${common[@]}" "$@")
  local ms rate
  ms=$(sed -n 's/^CPU per delivered frame: \([0-9.]*\) ms.*/\1/p' <<<"$out")
  rate=$(sed -n 's/.*(\([0-9.]*\) fps).*/\1/p' <<<"$out")
  [[ -n "$ms" ]] || { echo "wallpaper_vs_cityflow: no frame delivered by $name" >&2; echo "$out" >&2; exit 1; }
  echo "$name $ms $rate"
}

results=$(mktemp)
trap 'rm -f "$results"' EXIT
for round in $(seq "$rounds"); do
  for what in light cityflow full cityflow; do
    if [[ $what == cityflow ]]; then
      line=$(cpu cityflow --program "$cityflow" -- -root)
    else
      line=$(cpu "$what" ${app[@]+"${app[@]}"} --fps "$fps" -- --quality "$what")
    fi
    read -r name ms rate <<<"$line"
    printf 'round %d %-9s %8.1f ms CPU per delivered frame at %6.2f fps  (load %s)\n' "$round" "$name" "$ms" "$rate" \
      "$(cut -d' ' -f1 /proc/loadavg)"
    echo "$line" >>"$results"
  done
done

echo
awk -v size="$size" '
  { n[$1]++; s[$1] += $2; q[$1] += $2 * $2; f[$1] += $3 }
  function mean(k) { return s[k] / n[k] }
  function sd(k,   m, v) { m = mean(k); v = q[k] / n[k] - m * m; return (n[k] > 1 && v > 0) ? sqrt(v * n[k] / (n[k] - 1)) : 0 }
  END {
    printf "at %s, CPU time per delivered frame (mean ± sd over the runs):\n", size
    split("light full cityflow", order, " ")
    for (i = 1; i <= 3; i++) {
      k = order[i]
      printf "  %-9s %8.1f ± %-6.1f ms at %.2f fps\n", k, mean(k), sd(k), f[k] / n[k]
    }
    c = mean("cityflow")
    # The ratio spread: each side'"'"'s relative deviation, added.
    for (i = 1; i <= 2; i++) {
      k = order[i]
      r = mean(k) / c
      printf "ratio to cityflow, %-5s pipeline: %.2f (± %.2f)\n", k, r, r * (sd(k) / mean(k) + sd("cityflow") / c)
    }
  }' "$results"
echo "machine load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
