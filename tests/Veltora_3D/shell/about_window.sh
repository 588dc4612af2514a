#!/usr/bin/env bash
# The About window as a user opens it: the wallpaper under a private Xvfb with openbox and a tray
# host (trayer); a click on the status item opens its menu, and "About" (the second item from the
# bottom) opens the About window. Read from the window: its title is "About" and it sits in the
# centre of the screen (the screenshot stays in the working folder: about-window.png). Exits 77
# (skipped) without Xvfb, openbox, trayer, xdotool or xprop.
#   about_window.sh <veltora-wallpaper>
set -u
app=$1
support=$(dirname "$0")/../../support
. "$support/x11.sh"
. "$support/app.sh"
require_tools openbox trayer xdotool xprop xwininfo
x11_start_xvfb 1024x768
x11_start_wm openbox || { fail "openbox did not start"; exit 1; }
x11_start_tray || { fail "the tray did not come up"; exit 1; }
app_start wallpaper "$app"
app_wait_started 120 || { fail "the wallpaper did not start"; app_show_err; exit 1; }

# Its menu opens on a click and takes the keyboard; from the bottom: Quit, then About.
app_open_menu || { app_show_err; exit 1; }
wait_for 30 x11_keyboard_grabbed || echo "note: the menu has not taken the keyboard"
for key in Up Up Return; do xdotool key $key; done
# The About window: a normal window the manager manages.
about_shown() {
  local w x y width
  for w in $(app_windows); do
    read -r x y width _ <<<"$(x11_geometry "$w")"
    [ "${width:-0}" -gt 64 ] && [ "$width" -lt "$sw" ] && ! x11_is_unmanaged "$w" &&
      x11_window_type "$w" | grep -q '_NORMAL$' && { about=$w; return 0; }
  done
  return 1
}
title_of() { xprop -id "$1" _NET_WM_NAME WM_NAME 2>/dev/null | sed -n 's/^[^=]*= "\(.*\)"$/\1/p' | head -1; }
read -r _ _ sw sh <<<"$(x11_screen_geometry)"
# Centred: the manager's frame moves the content by its border and title bar at most.
centred() {
  local x y w h dx dy
  read -r x y w h <<<"$(x11_geometry "$1")"
  dx=$(( 2 * x + w - sw )); dy=$(( 2 * y + h - sh ))
  [ ${dx#-} -le 8 ] && [ ${dy#-} -le 64 ]
}
if ! wait_while_alive "$app_pid" 60 about_shown; then
  fail "\"About\" in the status menu opened no window"
else
  check_within 30 "the About window's title" About title_of "$about"
  # The manager places the window after it maps it: the place is waited for, and must stay.
  check_settles 30 2 "the About window is in the centre of the screen" yes holds centred "$about"
  read -r x y w h <<<"$(x11_geometry "$about")"
  echo "About window: ${w}x$h at +$x+$y on a ${sw}x$sh screen"
  command -v import >/dev/null && x11_screenshot about-window.png
fi
app_stop 10
check "SIGTERM ends it" 0 "$status"
finish "About window"
