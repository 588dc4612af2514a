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
support=$(dirname "$0")/../../support
. "$support/x11.sh"
. "$support/app.sh"
require_tools "$manager" xterm wmctrl xprop xwininfo
ticks=$(getconf CLK_TCK)

# The frames the HUD has seen so far: it writes one line for each period that had frames.
frames() { [ -f "$hud/fps" ] && wc -l <"$hud/fps" || echo 0; }
# The frames drawn so far: the HUD writes the frame rate of each period that had frames.
frames_drawn() { [ -f "$hud/fps" ] && awk '{s += $1 * 0.1} END {printf "%.0f", s}' "$hud/fps" || echo 0; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$app_pid/stat"; }
# wait_frames_after N SECONDS: true once more than N frame lines are written, within SECONDS.
frames_after() { [ "$(frames)" -gt "$1" ]; }
wait_frames_after() { wait_while_alive "$app_pid" "$2" frames_after "$1"; }
# wait_still SECONDS: true once no frame line came for 2 s, within SECONDS.
wait_still() { wait_steady "$1" 2 frames; }

run_under() {
  local wm=$1
  echo "--- under $wm"
  x11_start_xvfb 1280x720
  x11_start_wm "$wm" || { fail "$wm did not start"; return; }
  hud=$work/hud-$wm
  mkdir -p "$hud"
  app_start "$wm" env GALLIUM_HUD=fps GALLIUM_HUD_VISIBLE=false GALLIUM_HUD_DUMP_DIR=$hud GALLIUM_HUD_PERIOD=0.1 "$app"
  if ! wait_frames_after 3 120; then
    fail "$wm: the wallpaper drew no frames"; app_show_err; return
  fi

  # The time of a frame here and now, over 3 s of drawing (a measurement over a span of time).
  local f0 f1 frame_time
  f0=$(frames_drawn)
  sleep 3
  f1=$(frames_drawn)
  frame_time=$(awk -v a="$f0" -v b="$f1" 'BEGIN { printf "%.2f", (b > a) ? 3 / (b - a) : 3 }')
  echo "$wm: a frame takes about $frame_time s here"

  HOME=$support_home xterm -title cover -fullscreen -e sleep 600 &
  local xterm_pid=$!
  started "$xterm_pid"
  cover=""
  cover_shown() {
    cover=$(wmctrl -lp 2>/dev/null | awk -v p="$xterm_pid" '$3 == p {print $1; exit}')
    [ -n "$cover" ] && [ "$(x11_map_state "$cover")" = IsViewable ]
  }
  wait_for 60 cover_shown || { fail "$wm: the covering window never came"; return; }
  wmctrl -i -r "$cover" -b add,fullscreen
  fullscreen() { x11_states "$cover" | grep -q _NET_WM_STATE_FULLSCREEN; }
  check "$wm: the covering window is fullscreen" yes "$(holds wait_for 30 fullscreen)"

  wait_still 30 || fail "$wm: the wallpaper kept drawing under a fullscreen window"
  local c0 c1 t0 t1 load
  c0=$(cpu_ticks); t0=$(date +%s.%N)
  sleep 5  # the span measured
  c1=$(cpu_ticks); t1=$(date +%s.%N)
  load=$(awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v hz="$ticks" \
    'BEGIN { printf "%.1f", (c1 - c0) / hz / (t1 - t0) * 100 }')
  echo "$wm: covered, the wallpaper used $load % of a core"
  awk -v l="$load" 'BEGIN { exit !(l > 5) }' && fail "$wm: more than 5 % of a core while covered"

  local before start delay
  before=$(frames)
  kill "$xterm_pid"
  start=$(date +%s.%N)
  if wait_frames_after "$before" $((resume + 30)); then
    delay=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.2f", e - s }')
    local allowed
    allowed=$(awk -v r="$resume" -v f="$frame_time" 'BEGIN { printf "%.2f", r + 3 * f }')
    echo "$wm: uncovered, it drew again after $delay s (allowed $allowed s)"
    awk -v d="$delay" -v a="$allowed" 'BEGIN { exit !(d > a) }' && fail "$wm: drawing came back later than $allowed s"
  else
    fail "$wm: the wallpaper never drew again once uncovered"
  fi
  app_stop
}

run_under "$manager"
finish "wallpaper covered under $manager"
