#!/usr/bin/env bash
# The delivered frame rate asked for 20 and for 30 frames a second, at a screen size the renderer
# keeps up with and at one it cannot keep up with, over alternating runs (20, 30, 20, 30, ...; each
# through wallpaper_frames.sh), so that what a run owes to the machine's other work shows as spread:
# every run's rate, then per size and rate the mean, the standard deviation and the range, and the
# two promises read from them:
#   - "30 gives at least as many frames as 20": the mean at 30 minus its deviation is at least the
#     mean at 20 plus its deviation (or the slowest 30 run beats the fastest 20 run); where the
#     renderer cannot keep up, both give what it can, and the means agree within their deviations;
#   - "the asked rate within 1 %": at a size where the rate is kept, each mean lies within 1 % of
#     the asked rate, the deviation said beside it.
#   bench/wallpaper_pacing.sh [--app PATH] [--seconds S] [--runs N] [SIZE...] [-- APP ARGS]
#   (defaults: 20 s measured per run, 3 runs per rate, sizes 320x180 and 3840x2160)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
pass=(--seconds 20 --warmup 6)
runs=3
sizes=()
app_args=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --) shift; app_args=(-- "$@"); break ;;
    --app) pass+=("$1" "$2"); shift 2 ;;
    --seconds) pass+=("$1" "$2"); shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    *) sizes+=("$1"); shift ;;
  esac
done
[[ "$runs" =~ ^[0-9]+$ && "$runs" -ge 2 ]] || { echo "wallpaper_pacing: --runs wants 2 or more" >&2; exit 2; }
[[ ${#sizes[@]} -gt 0 ]] || sizes=(320x180 3840x2160)
rate() {
  "$here/wallpaper_frames.sh" "${pass[@]}" --size "$1" --fps "$2" ${app_args[@]+"${app_args[@]}"} |
    sed -n 's/.*(\([0-9.]*\) fps).*/\1/p'
}

results=$(mktemp)
trap 'rm -f "$results"' EXIT
for size in "${sizes[@]}"; do
  for run in $(seq "$runs"); do
    for asked in 20 30; do
      r=$(rate "$size" "$asked")
      printf '%-10s run %d asked %d: %s fps  (load %s)\n' "$size" "$run" "$asked" "$r" "$(cut -d' ' -f1 /proc/loadavg)"
      echo "$size $asked $r" >>"$results"
    done
  done
done

echo
awk '
  { n[$1 " " $2]++; s[$1 " " $2] += $3; q[$1 " " $2] += $3 * $3
    k = $1 " " $2
    if (!(k in lo) || $3 < lo[k]) lo[k] = $3
    if (!(k in hi) || $3 > hi[k]) hi[k] = $3
    if (!($1 in seen)) { seen[$1] = 1; order[++sizes] = $1 } }
  function mean(k) { return s[k] / n[k] }
  function sd(k,   m, v) { m = mean(k); v = q[k] / n[k] - m * m; return v > 0 ? sqrt(v * n[k] / (n[k] - 1)) : 0 }
  END {
    printf "%-10s %6s %22s %18s\n", "size", "asked", "delivered (mean ± sd)", "range"
    for (i = 1; i <= sizes; i++) {
      z = order[i]
      for (a = 20; a <= 30; a += 10) {
        k = z " " a
        printf "%-10s %6d %14.2f ± %-5.2f %8.2f .. %-6.2f\n", z, a, mean(k), sd(k), lo[k], hi[k]
      }
    }
    print ""
    for (i = 1; i <= sizes; i++) {
      z = order[i]; k20 = z " 20"; k30 = z " 30"
      m20 = mean(k20); m30 = mean(k30); d20 = sd(k20); d30 = sd(k30)
      more = (m30 - d30 >= m20 + d20 || lo[k30] >= hi[k20]) ? "yes" : (m30 >= m20 ? "on the means only" : \
             (m30 + d30 >= m20 - d20 ? "as many within the spread" : "NO"))
      printf "%s: 30 gives at least as many frames as 20: %s (%.2f ± %.2f against %.2f ± %.2f)\n", z, more, m30, d30, m20, d20
      kept = (m20 >= 19.0 && m30 >= 28.5)
      if (kept) {
        e20 = (m20 - 20) / 20 * 100; e30 = (m30 - 30) / 30 * 100
        within = (e20 <= 1 && e20 >= -1 && e30 <= 1 && e30 >= -1) ? "yes" : "NO"
        printf "%s: keeps up; the asked rate within 1 %%: %s (20: %+.2f %% ± %.2f %%, 30: %+.2f %% ± %.2f %%)\n", z, within,
               e20, d20 / 20 * 100, e30, d30 / 30 * 100
      } else {
        printf "%s: cannot keep up (%.2f fps at most): the rate is what the renderer gives\n", z, (m30 > m20 ? m30 : m20)
      }
    }
  }' "$results"
echo "machine load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
