#!/usr/bin/env bash
# A wallpaper nobody can see costs nothing, and once it shows again it draws at once: its next
# frame is done within RESUME_SECONDS plus three frames' time as measured on this machine just
# before (a loaded machine's frame takes long by itself).
# - openbox, i3 (no compositor, one monitor): a fullscreen window over it stops the drawing, and
#   then the wallpaper uses at most 5 % of a core.
# - xfwm4 with its compositor (two monitors, the wallpaper on the primary one), where the X server's
#   visibility says nothing: a maximised window over the other monitor leaves it drawing; one over
#   its own monitor brings it to 0 frames in 6 s.
# - sway (run through sway_run.sh; two outputs, the wallpaper on the first), where frame callbacks
#   go on below tiled windows: a tiled window filling the other output leaves it drawing; one
#   filling its own output, or a fullscreen one there, brings it to 0 frames in 6 s.
# Frames are counted at the buffer swaps by Mesa's HUD (dumped to a file, never drawn), CPU is
# read from /proc. Exits 77 (skipped) without the managers, the tools or a display server.
# Usage: wallpaper_covered.sh APP MANAGER [RESUME_SECONDS]; MANAGER is openbox, i3,
# xfwm4-compositor or sway.
set -u
app=$1
manager=$2
resume=${3:-1}
support=$(dirname "$0")/../../support
. "$support/x11.sh"
. "$support/app.sh"
case $manager in
  sway) require_tools foot swaymsg jq ;;
  xfwm4-compositor) require_tools xfwm4 xterm wmctrl xprop xwininfo xdotool ;;
  *) require_tools "$manager" xterm wmctrl xprop xwininfo ;;
esac
ticks=$(getconf CLK_TCK)
# wait_still SECONDS: true once no frame line came for 2 s, within SECONDS.
wait_still() { wait_steady "$1" 2 app_frames; }

start_wallpaper() {
  app_count_frames
  app_start wallpaper env "${app_frames_env[@]}" "$app"
  app_wait_frames_after 3 120 || { fail "$manager: the wallpaper drew no frames"; app_show_err; finish "wallpaper covered under $manager"; }
  # The time of a frame here and now, over 3 s of drawing (a measurement over a span of time).
  local f0 f1
  f0=$(app_frames_drawn)
  sleep 3
  f1=$(app_frames_drawn)
  frame_time=$(awk -v a="$f0" -v b="$f1" 'BEGIN { printf "%.2f", (b > a) ? 3 / (b - a) : 3 }')
  echo "$manager: a frame takes about $frame_time s here"
}

# uncover WHAT PID: PID (the covering window's client) ends, and the wallpaper's next frame comes
# within the bound.
uncover() {
  local before start delay allowed
  before=$(app_frames)
  kill "$2" 2>/dev/null
  start=$(date +%s.%N)
  if app_wait_frames_after "$before" $((resume + 30)); then
    delay=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.2f", e - s }')
    allowed=$(awk -v r="$resume" -v f="$frame_time" 'BEGIN { printf "%.2f", r + 3 * f }')
    echo "$manager: $1 gone, it drew again after $delay s (allowed $allowed s)"
    awk -v d="$delay" -v a="$allowed" 'BEGIN { exit !(d > a) }' && fail "$manager: drawing came back later than $allowed s"
  else
    fail "$manager: the wallpaper never drew again once $1 went"
  fi
}

# expect WHAT covered|drawing: once the covering window is shown, the wallpaper draws no frame for
# 6 s after at most 6 s more (the frames already on their way land), or it draws on.
expect() {
  local before
  if [ "$2" == covered ]; then
    if wait_still 8; then
      before=$(app_frames)
      check_holds 6 "$manager: no frames under $1" "$before" app_frames
    else
      fail "$manager: the wallpaper kept drawing under $1"
    fi
  else
    before=$(app_frames)
    # Five frames' time and a bit: the frames go on.
    app_wait_frames_after $((before + 5)) 30 && echo "ok: $manager: it draws on beside $1" ||
      fail "$manager: the wallpaper stopped drawing beside $1"
  fi
}

under_fullscreen_alone() {
  x11_start_xvfb 1280x720
  x11_start_wm "$manager" || { fail "$manager did not start"; return; }
  start_wallpaper
  HOME=$support_home xterm -title cover -fullscreen -e sleep 600 &
  local xterm_pid=$!
  started "$xterm_pid"
  cover=""
  cover_shown() {
    cover=$(wmctrl -lp 2>/dev/null | awk -v p="$xterm_pid" '$3 == p {print $1; exit}')
    [ -n "$cover" ] && [ "$(x11_map_state "$cover")" = IsViewable ]
  }
  wait_for 60 cover_shown || { fail "$manager: the covering window never came"; return; }
  wmctrl -i -r "$cover" -b add,fullscreen
  fullscreen() { x11_states "$cover" | grep -q _NET_WM_STATE_FULLSCREEN; }
  check "$manager: the covering window is fullscreen" yes "$(holds wait_for 30 fullscreen)"

  wait_still 30 || fail "$manager: the wallpaper kept drawing under a fullscreen window"
  local c0 c1 t0 t1 load
  c0=$(app_cpu_ticks); t0=$(date +%s.%N)
  sleep 5  # the span measured
  c1=$(app_cpu_ticks); t1=$(date +%s.%N)
  load=$(awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v hz="$ticks" \
    'BEGIN { printf "%.1f", (c1 - c0) / hz / (t1 - t0) * 100 }')
  echo "$manager: covered, the wallpaper used $load % of a core"
  awk -v l="$load" 'BEGIN { exit !(l > 5) }' && fail "$manager: more than 5 % of a core while covered"
  uncover "the fullscreen window" "$xterm_pid"
}

under_xfwm4_compositor() {
  x11_start_xorg_dummy || skip "Xorg's dummy driver is not installed or does not start"
  # Small monitors, so that a loaded machine still draws a few frames a second.
  xrandr --newmode 800x600 38.25 800 832 912 1024 600 603 607 624 -hsync +vsync 2>/dev/null
  xrandr --addmode DUMMY0 800x600 && xrandr --addmode DUMMY1 800x600 &&
    xrandr --output DUMMY0 --mode 800x600 --pos 0x0 --primary --output DUMMY1 --mode 800x600 --pos 800x0 ||
    { fail "the two monitors were not set up"; return; }
  # (a full query of the outputs, after which the manager starts on the new layout)
  xrandr --listmonitors
  HOME=$support_home xfwm4 --compositor=on --vblank=off >"$work/xfwm4.log" 2>&1 &
  wm_pid=$!
  started $wm_pid
  wait_while_alive $wm_pid 90 x11_wm_named xfwm4 || { fail "xfwm4 did not start"; tail -n 5 "$work/xfwm4.log"; return; }
  # Its compositor owns the screen's compositing selection (what the wallpaper goes by).
  composited() {
    python3 -c 'import ctypes; x = ctypes.CDLL("libX11.so.6"); x.XOpenDisplay.restype = ctypes.c_void_p
d = x.XOpenDisplay(None); x.XInternAtom.restype = ctypes.c_ulong; x.XGetSelectionOwner.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]; x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
exit(0 if d and x.XGetSelectionOwner(d, x.XInternAtom(d, b"_NET_WM_CM_S0", 0)) else 1)'
  }
  wait_for 30 composited || { fail "xfwm4's compositor did not start"; tail -n 5 "$work/xfwm4.log"; return; }
  start_wallpaper
  app_wait_window 30 || return
  local monitor x title
  for monitor in other own; do
    x=80
    [ $monitor == other ] && x=880
    title="maximised-$monitor"
    x11_start_xterm "$title" "40x10+$x+80" || return
    # xfwm4 places a new window where it likes: moved onto its monitor, then maximised there.
    wmctrl -i -r "$xterm_id" -e "0,$x,80,-1,-1"
    on_its_monitor() { [ "$(x11_geometry "$xterm_id" | cut -d' ' -f1)" -ge $((x - 80)) ]; }
    wait_for 30 on_its_monitor && [ "$(x11_geometry "$xterm_id" | cut -d' ' -f1)" -lt $((x + 720)) ] ||
      fail "$manager: the window did not go to the $monitor monitor ($(x11_geometry "$xterm_id"))"
    wmctrl -i -r "$xterm_id" -b add,maximized_vert,maximized_horz
    maximised() { x11_states "$xterm_id" | grep -q _NET_WM_STATE_MAXIMIZED_HORZ; }
    check "$manager: the window on the $monitor monitor is maximised" yes "$(holds wait_for 30 maximised)"
    echo "$manager: the maximised window is at $(x11_geometry "$xterm_id"), the wallpaper at $(x11_geometry "$window")"
    if [ $monitor == own ]; then
      expect "a maximised window on its monitor" covered
      uncover "the maximised window" "$xterm_pid"
    else
      expect "a maximised window on the other monitor" drawing
      end_quietly "$xterm_pid" 10
    fi
  done
}

# sway_window_is OUTPUT CONDITION: the covering window (app_id "cover") is on OUTPUT (any: "*")
# in sway's tree and CONDITION (a jq test of its node) holds.
sway_window_is() {
  swaymsg -r -t get_tree 2>/dev/null | jq -e --arg output "$1" \
    "[.nodes[] | select(\$output == \"*\" or .name == \$output) | .. | objects | select(.app_id? == \"cover\") | select($2)] | length > 0" \
    >/dev/null
}
under_sway() {
  [ -n "${SWAYSOCK:-}" ] || skip "not run through sway_run.sh"
  start_wallpaper
  swaymsg create_output >/dev/null || { fail "sway made no second output"; return; }
  local case output kind foot_pid
  for case in HEADLESS-2:tiled HEADLESS-1:tiled HEADLESS-1:fullscreen; do
    output=${case%%:*} kind=${case#*:}
    swaymsg focus output "$output" >/dev/null
    foot --app-id cover sleep 600 >/dev/null 2>&1 &
    foot_pid=$!
    started $foot_pid
    wait_for 30 sway_window_is "*" '.visible' || { fail "$manager: the covering window never came"; return; }
    [ $kind == fullscreen ] && swaymsg '[app_id="cover"] fullscreen enable' >/dev/null
    check "$manager: the $kind window is on $output" yes \
      "$(holds wait_for 10 sway_window_is "$output" "(.fullscreen_mode == $([ $kind == fullscreen ] && echo 1 || echo 0))")"
    if [ "$output" == HEADLESS-1 ]; then
      expect "a $kind window filling its output" covered
      uncover "the $kind window" "$foot_pid"
    else
      expect "a $kind window filling the other output" drawing
      end_quietly "$foot_pid" 10
    fi
    wait_for 10 eval '! sway_window_is "*" true' || fail "$manager: the covering window did not go"
  done
}

echo "--- under $manager"
case $manager in
  xfwm4-compositor) under_xfwm4_compositor ;;
  sway) under_sway ;;
  *) under_fullscreen_alone ;;
esac
[ -n "${app_pid:-}" ] && app_stop
finish "wallpaper covered under $manager"
