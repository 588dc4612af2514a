#!/usr/bin/env bash
# The desktop window holds its place whatever happens after its start, beside a busy loop on every
# core, on a private X server:
#   - under jwm (which restarts itself on every change of the monitors and places the windows it
#     takes on by its own rules) with two monitors of Xorg's dummy driver and the other monitor
#     chosen: every change of the layout ends with the window exactly on that monitor within 10 s,
#     and it stays there throughout the next 3 s;
#   - under openbox: a move and a resize by another client (xdotool, wmctrl) are undone within 5 s;
#   - when i3 replaces openbox: a window i3 does not manage, exactly on the monitor, viewable and
#     at the bottom of the stack.
# Parts whose manager or tools are missing are left out with a message; exits 77 (skipped) when all
# are, or without an X server. Usage: wallpaper_hold.sh APP
set -u
app=$1
support=$(dirname "$0")/../../support
. "$support/x11.sh"
. "$support/app.sh"
require_tools xprop xwininfo xrandr xdotool wmctrl python3
x11_start_xorg_dummy && xrandr | grep -q '^DUMMY1 ' || skip "no Xorg dummy driver with two monitors here"
x11_add_modes
x11_layout stacked
busy_loops

mkdir -p "$XDG_CONFIG_HOME/veltora"
window=""
# held WHEN "X Y W H" SECONDS: there within SECONDS, and there throughout the next 3 s.
held() {
  check_within "$3" "$1: within $3 s" "$2" x11_geometry "$window"
  check_holds 3 "$1: throughout 3 s" "$2" x11_geometry "$window"
}
start() { app_start wallpaper "$app" && app_wait_window; }

ran=0
if command -v jwm >/dev/null; then
  ran=1
  echo "--- jwm, the other monitor chosen"
  x11_start_wm jwm || exit 1
  jwm_pid=$wm_pid
  other=$(python3 -c 'import uuid; print(str(uuid.uuid5(uuid.UUID("6c1f3b0e-2a57-4e8d-9b43-5d0c8e71a2f4"), "output:DUMMY1")).upper())')
  printf '{\n  "fps": 5,\n  "display": "%s"\n}\n' "$other" >"$XDG_CONFIG_HOME/veltora/defaults.json"
  if start; then
    held "stacked, the chosen monitor above" "0 0 1920 1080" 10
    x11_layout side; held "side by side, the chosen monitor 1920x1200 on the left" "0 0 1920 1200" 10
    x11_layout offset; held "offset, the chosen monitor at 1280,0" "1280 0 1920 1080" 10
    x11_layout side; held "side by side again" "0 0 1920 1200" 10
    x11_layout one; held "the chosen monitor gone: the main one" "0 0 1920 1080" 10
    x11_layout stacked; held "the chosen monitor back" "0 0 1920 1080" 10
  fi
  app_stop
  end_quietly "$jwm_pid" 10
else
  echo "--- jwm: not installed, left out"
fi

if command -v openbox >/dev/null; then
  ran=1
  echo "--- openbox, the main monitor"
  x11_layout one
  x11_start_wm openbox || exit 1
  printf '{\n  "fps": 5\n}\n' >"$XDG_CONFIG_HOME/veltora/defaults.json"
  if start; then
    held "start-up" "0 0 1920 1080" 10
    xdotool windowmove "$window" 100 100
    held "moved by xdotool" "0 0 1920 1080" 5
    wmctrl -i -r "$window" -e 0,50,50,800,600
    held "moved and resized by wmctrl" "0 0 1920 1080" 5
    if command -v i3 >/dev/null; then
      echo "--- i3 replacing openbox"
      printf '%s\n' '# i3 config file (v4)' 'font pango:monospace 8' >"$work/i3.config"
      HOME=$support_home i3 -c "$work/i3.config" --replace >"$work/i3.log" 2>&1 &
      started $!
      check_within 20 "under i3: not managed" yes x11_unmanaged "$window"
      held "under i3" "0 0 1920 1080" 10
      check_within 10 "under i3: viewable" IsViewable x11_map_state "$window"
      check_within 10 "under i3: at the bottom of the stack" "$window" x11_bottom_child
    else
      echo "--- i3: not installed, left out"
    fi
  fi
  app_stop
else
  echo "--- openbox: not installed, left out"
fi
busy_loops_stop
[ $ran -eq 1 ] || skip "neither jwm nor openbox is installed"
echo "--- standard error of the last run"; cat "$app_err"
finish "wallpaper holds its place"
