#!/usr/bin/env bash
# The About window that opens by itself at launch and is closed when launching finishes never
# reaches the screen: eight starts of the wallpaper under xfwm4 (which, on a loaded machine, has
# kept such a window mapped), each beside a busy loop on every core, leave no viewable window of
# the program but the desktop window. Exits 77 (skipped) without Xvfb, xfwm4 or xprop.
#   about_at_launch.sh <veltora-wallpaper>
set -u
app=$1
support=$(dirname "$0")/../../support
. "$support/x11.sh"
. "$support/app.sh"
require_tools xfwm4 xprop xwininfo
x11_start_xvfb 640x480
x11_start_wm xfwm4 || { fail "xfwm4 did not start"; exit 1; }
busy_loops

owned() { xprop -id "$1" _NET_WM_PID 2>/dev/null | grep -q "= $2\$"; }
# The viewable windows of a process on the display, as "id type" lines: its own top-level
# windows, under the root or a manager's frame (a window inside another of its windows, such as
# the scene's view, is on screen with that one).
viewable_windows() {
  local w parent
  for w in $(xwininfo -root -tree | awk '/^ +0x/ && /\("veltora-wallpaper" / { print $1 }'); do
    owned "$w" "$1" || continue
    parent=$(xwininfo -tree -id "$w" 2>/dev/null | awk '/Parent window id/ { print $4 }')
    owned "$parent" "$1" && continue
    xwininfo -id "$w" 2>/dev/null | grep -q 'Map State: IsViewable' || continue
    echo "$w $(xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | sed 's/.*= //')"
  done
}
# Of the program's viewable windows, those that are no desktop window.
others() { viewable_windows "$app_pid" | grep -v '_NET_WM_WINDOW_TYPE_DESKTOP$'; }
desktop_shown() { viewable_windows "$app_pid" | grep -q '_NET_WM_WINDOW_TYPE_DESKTOP$'; }

for start in 1 2 3 4 5 6 7 8; do
  app_start "start-$start" "$app"
  app_wait_started 120
  if gone "$app_pid"; then
    fail "(start $start) the wallpaper ended by itself:"; cat "$app_err"; continue
  fi
  check "(start $start) a desktop window on screen" yes "$(holds wait_while_alive "$app_pid" 60 desktop_shown)"
  # A window the manager kept would come on screen within a moment of the start: none may show
  # throughout that time.
  check_holds 3 "(start $start) other viewable windows" "" others
  app_stop
  check "(start $start) SIGTERM ends it" 0 "$status"
done
busy_loops_stop
finish "About at launch"
