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

# The program's viewable top-level windows (under the root or a manager's frame), as "id type"
# lines: a window inside another of its windows, such as the scene's view, is on screen with that one.
typed_windows() {
  local w
  for w in $(app_windows top); do echo "$w $(x11_window_type "$w")"; done
}
# Of the program's viewable windows, those that are no desktop window.
others() { typed_windows | grep -v '_NET_WM_WINDOW_TYPE_DESKTOP$'; }
desktop_shown() { typed_windows | grep -q '_NET_WM_WINDOW_TYPE_DESKTOP$'; }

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
