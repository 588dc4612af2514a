#!/usr/bin/env bash
# The desktop window holds its place whatever happens after its start, beside a busy loop on every
# core, on a private X server:
#   - under jwm (which restarts itself on every change of the monitors and places the windows it
#     takes on by its own rules) with two monitors of Xorg's dummy driver and the other monitor
#     chosen: every change of the layout ends with the window exactly on that monitor within 10 s,
#     and it is still there 3 s later;
#   - under openbox: a move and a resize by another client (xdotool, wmctrl) are undone within 5 s;
#   - when i3 replaces openbox: a window i3 does not manage, exactly on the monitor, viewable and
#     at the bottom of the stack.
# Parts whose manager or tools are missing are left out with a message; exits 77 (skipped) when all
# are, or without an X server. Usage: wallpaper_hold.sh APP
set -u
app=$1
here=$(dirname "$0")
# shellcheck source=../../platform/appkit/x11_session.sh
. "$here/../../platform/appkit/x11_session.sh"
for tool in xprop xwininfo xrandr xdotool wmctrl python3; do
  command -v "$tool" >/dev/null || x11_skip "$tool is not installed"
done
x11_start_xorg_dummy && xrandr | grep -q '^DUMMY1 ' || x11_skip "no Xorg dummy driver with two monitors here"
x11_add_modes
x11_layout stacked

busy=()
for _ in $(seq "$(nproc)"); do
  (while :; do :; done) &
  busy+=($!)
done
stop_busy() { for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null; done; busy=(); }

mkdir -p "$XDG_CONFIG_HOME/veltora"
app_pid="" window=""
trap 'x11_stop_wallpaper; stop_busy; x11_cleanup' EXIT

geometry_is() { [ "$(x11_geometry "$window")" == "$1" ]; }
wait_for() {
  local seconds=$1; shift
  for _ in $(seq $((seconds * 10))); do "$@" && return 0; sleep 0.1; done
  return 1
}
# held WHEN "X Y W H" SECONDS: there within SECONDS, and still there 3 s later.
held() {
  wait_for "$3" geometry_is "$2"
  x11_check "$1: within $3 s" "$2" "$(x11_geometry "$window")"
  sleep 3
  x11_check "$1: 3 s later" "$2" "$(x11_geometry "$window")"
}

ran=0
if command -v jwm >/dev/null; then
  ran=1
  echo "--- jwm, the other monitor chosen"
  x11_start_wm jwm || exit 1
  jwm_pid=${x11_pids[-1]}
  other=$(python3 -c 'import uuid; print(str(uuid.uuid5(uuid.UUID("6c1f3b0e-2a57-4e8d-9b43-5d0c8e71a2f4"), "output:DUMMY1")).upper())')
  printf '{\n  "fps": 5,\n  "display": "%s"\n}\n' "$other" >"$XDG_CONFIG_HOME/veltora/defaults.json"
  if x11_start_wallpaper "$app"; then
    held "stacked, the chosen monitor above" "0 0 1920 1080" 10
    x11_layout side; held "side by side, the chosen monitor 1920x1200 on the left" "0 0 1920 1200" 10
    x11_layout offset; held "offset, the chosen monitor at 1280,0" "1280 0 1920 1080" 10
    x11_layout side; held "side by side again" "0 0 1920 1200" 10
    x11_layout one; held "the chosen monitor gone: the main one" "0 0 1920 1080" 10
    x11_layout stacked; held "the chosen monitor back" "0 0 1920 1080" 10
  fi
  x11_stop_wallpaper
  x11_end "$jwm_pid" 10
  unset 'x11_pids[-1]'
else
  echo "--- jwm: not installed, left out"
fi

if command -v openbox >/dev/null; then
  ran=1
  echo "--- openbox, the main monitor"
  x11_layout one
  x11_start_wm openbox || exit 1
  printf '{\n  "fps": 5\n}\n' >"$XDG_CONFIG_HOME/veltora/defaults.json"
  if x11_start_wallpaper "$app"; then
    held "start-up" "0 0 1920 1080" 10
    xdotool windowmove "$window" 100 100
    held "moved by xdotool" "0 0 1920 1080" 5
    wmctrl -i -r "$window" -e 0,50,50,800,600
    held "moved and resized by wmctrl" "0 0 1920 1080" 5
    if command -v i3 >/dev/null; then
      echo "--- i3 replacing openbox"
      printf '%s\n' '# i3 config file (v4)' 'font pango:monospace 8' >"$x11_work/i3.config"
      HOME=$x11_work i3 -c "$x11_work/i3.config" --replace >"$x11_work/i3.log" 2>&1 &
      x11_pids+=($!)
      unmanaged() { [ "$(xwininfo -id "$window" | awk '/Override Redirect State/{print $NF}')" == yes ]; }
      wait_for 20 unmanaged
      x11_check "under i3: not managed" yes "$(unmanaged && echo yes || echo no)"
      held "under i3" "0 0 1920 1080" 10
      x11_check "under i3: viewable" IsViewable "$(x11_map_state "$window")"
      bottom=$(xwininfo -root -children | grep -o '^ *0x[0-9a-f]*' | tail -n1 | tr -d ' ')
      x11_check "under i3: at the bottom of the stack" "$window" "$bottom"
    else
      echo "--- i3: not installed, left out"
    fi
  fi
  x11_stop_wallpaper
else
  echo "--- openbox: not installed, left out"
fi
stop_busy
[ $ran -eq 1 ] || x11_skip "neither jwm nor openbox is installed"
echo "--- standard error of the last run"; cat "$x11_work/err"
[ $x11_fail -eq 0 ] && echo "wallpaper holds its place: passed"
exit $x11_fail
