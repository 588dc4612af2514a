#!/usr/bin/env bash
# A wallpaper nobody can see costs nothing: under a window manager (openbox, i3), with a
# fullscreen window over it, the wallpaper stops drawing and then uses at most 5 % of a core, and
# once that window closes it draws again at once: its next frame is done within RESUME_SECONDS plus three frames'
# time as measured on this machine just before (a loaded machine's frame takes long by itself).
# Frames are counted at the buffer swaps by Mesa's HUD (dumped to a file, never drawn), CPU is
# read from /proc. Exits 77 (skipped) without the managers, the tools or an X server.
# Usage: wallpaper_covered.sh APP MANAGER [RESUME_SECONDS]
set -u
app=$1
manager=$2
resume=${3:-1}
here=$(dirname "$0")
# shellcheck source=../../platform/appkit/x11_session.sh
. "$here/../../platform/appkit/x11_session.sh"
for tool in "$manager" xterm wmctrl xprop xwininfo; do
  command -v "$tool" >/dev/null || x11_skip "$tool is not installed"
done
ticks=$(getconf CLK_TCK)

# The frames the HUD has seen so far: it writes one line for each period that had frames.
frames() { [ -f "$hud/fps" ] && wc -l <"$hud/fps" || echo 0; }
# The frames drawn so far: the HUD writes the frame rate of each period that had frames.
frames_drawn() { [ -f "$hud/fps" ] && awk '{s += $1 * 0.1} END {printf "%.0f", s}' "$hud/fps" || echo 0; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$app_pid/stat"; }
# wait_frames_after N SECONDS: true once more than N frame lines are written, within SECONDS.
wait_frames_after() {
  local tenths=$(($2 * 10)) i
  for ((i = 0; i < tenths; i++)); do
    [ "$(frames)" -gt "$1" ] && return 0
    kill -0 "$app_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
# wait_still SECONDS: true once no frame line came for 2 s, within SECONDS.
wait_still() {
  local last since=0 tenths=$(($1 * 10)) i now
  last=$(frames)
  for ((i = 0; i < tenths; i++)); do
    sleep 0.1
    now=$(frames)
    if [ "$now" = "$last" ]; then
      since=$((since + 1))
      [ $since -ge 20 ] && return 0
    else
      last=$now
      since=0
    fi
  done
  return 1
}

run_under() {
  local wm=$1
  echo "--- under $wm"
  x11_start_xvfb 1280x720
  x11_start_wm "$wm" || { echo "FAIL: $wm did not start"; x11_fail=1; return; }
  hud=$x11_work/hud-$wm
  mkdir -p "$hud"
  GALLIUM_HUD=fps GALLIUM_HUD_VISIBLE=false GALLIUM_HUD_DUMP_DIR=$hud GALLIUM_HUD_PERIOD=0.1 \
    "$app" >"$x11_work/out-$wm" 2>"$x11_work/err-$wm" &
  app_pid=$!
  x11_pids+=("$app_pid")
  if ! wait_frames_after 3 120; then
    echo "FAIL: $wm: the wallpaper drew no frames"; cat "$x11_work/err-$wm"; x11_fail=1; return
  fi

  # The time of a frame here and now, over 3 s of drawing.
  local f0 f1 frame_time
  f0=$(frames_drawn)
  sleep 3
  f1=$(frames_drawn)
  frame_time=$(awk -v a="$f0" -v b="$f1" 'BEGIN { printf "%.2f", (b > a) ? 3 / (b - a) : 3 }')
  echo "$wm: a frame takes about $frame_time s here"

  HOME=$x11_work xterm -title cover -fullscreen -e sleep 600 &
  local xterm_pid=$!
  x11_pids+=("$xterm_pid")
  local cover=""
  for _ in $(seq 300); do
    cover=$(wmctrl -lp 2>/dev/null | awk -v p="$xterm_pid" '$3 == p {print $1; exit}')
    [ -n "$cover" ] && [ "$(x11_map_state "$cover")" = IsViewable ] && break
    cover=""
    sleep 0.1
  done
  [ -n "$cover" ] || { echo "FAIL: $wm: the covering window never came"; x11_fail=1; return; }
  wmctrl -i -r "$cover" -b add,fullscreen
  local full=""
  for _ in $(seq 100); do
    x11_states "$cover" | grep -q _NET_WM_STATE_FULLSCREEN && { full=yes; break; }
    sleep 0.1
  done
  x11_check "$wm: the covering window is fullscreen" yes "${full:-no}"

  if ! wait_still 30; then
    echo "FAIL: $wm: the wallpaper kept drawing under a fullscreen window"; x11_fail=1
  fi
  local c0 c1 t0 t1 load
  c0=$(cpu_ticks); t0=$(date +%s.%N)
  sleep 5
  c1=$(cpu_ticks); t1=$(date +%s.%N)
  load=$(awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v hz="$ticks" \
    'BEGIN { printf "%.1f", (c1 - c0) / hz / (t1 - t0) * 100 }')
  echo "$wm: covered, the wallpaper used $load % of a core"
  if awk -v l="$load" 'BEGIN { exit !(l > 5) }'; then
    echo "FAIL: $wm: more than 5 % of a core while covered"; x11_fail=1
  fi

  local before start delay
  before=$(frames)
  kill "$xterm_pid"
  start=$(date +%s.%N)
  if wait_frames_after "$before" $((resume + 30)); then
    delay=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.2f", e - s }')
    local allowed
    allowed=$(awk -v r="$resume" -v f="$frame_time" 'BEGIN { printf "%.2f", r + 3 * f }')
    echo "$wm: uncovered, it drew again after $delay s (allowed $allowed s)"
    if awk -v d="$delay" -v a="$allowed" 'BEGIN { exit !(d > a) }'; then
      echo "FAIL: $wm: drawing came back later than $allowed s"; x11_fail=1
    fi
  else
    echo "FAIL: $wm: the wallpaper never drew again once uncovered"; x11_fail=1
  fi
  x11_end "$app_pid" 20 || { echo "FAIL: $wm: the wallpaper did not end on SIGTERM"; x11_fail=1; }
}

run_under "$manager"
exit $x11_fail
