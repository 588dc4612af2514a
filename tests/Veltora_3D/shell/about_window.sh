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
app_wait_started 120

# The program's viewable windows (of its class, with its pid) and their geometry: "id x y width height".
windows_of() {
  local w
  for w in $(xwininfo -root -tree | awk '/^ +0x/ && /\("veltora-wallpaper" / { print $1 }'); do
    xprop -id "$w" _NET_WM_PID 2>/dev/null | grep -q "= $app_pid\$" || continue
    xwininfo -id "$w" 2>/dev/null | awk -v id="$w" '
      /Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } /Width:/ { w = $2 } /Height:/ { h = $2 }
      /Map State: IsViewable/ { v = 1 } END { if (v) print id, x, y, w, h }'
  done
}
# The menu is a window the manager does not manage; the About window is managed.
unmanaged() { xwininfo -id "$1" 2>/dev/null | grep -q 'Override Redirect State: yes'; }
title_of() { xprop -id "$1" _NET_WM_NAME WM_NAME 2>/dev/null | sed -n 's/^[^=]*= "\(.*\)"$/\1/p' | head -1; }

# The status item: the program's small window inside the tray.
icon_shown() { icon=$(windows_of | awk '$4 <= 64 && $5 <= 64 { print; exit }'); [ -n "$icon" ]; }
wait_while_alive "$app_pid" 60 icon_shown || { fail "no status item in the tray"; app_show_err; exit 1; }
read -r _ x y w h <<<"$icon"
# Its menu opens on a click and takes the keyboard; from the bottom: Quit, then About.
xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
menu_shown() {
  menu=$(windows_of | awk '$4 > 64 && $4 < 1024' | while read -r id _; do unmanaged "$id" && echo "$id"; done)
  [ -n "$menu" ]
}
wait_while_alive "$app_pid" 60 menu_shown || { fail "a click on the status item opened no menu"; app_show_err; exit 1; }
wait_for 30 x11_keyboard_grabbed || echo "note: the menu has not taken the keyboard"
for key in Up Up Return; do xdotool key $key; done
about_shown() {
  about=$(windows_of | while read -r id rest; do
    ! unmanaged "$id" && xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q '_NORMAL$' && echo "$id $rest"
  done | awk '$4 > 64 && $4 < 1024 { print; exit }')
  [ -n "$about" ]
}
screen=$(xwininfo -root | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
read -r sw sh <<<"$screen"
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
  read -r id _ <<<"$about"
  # The manager places the window after it maps it: the place is waited for.
  wait_for 30 centred "$id"
  read -r x y w h <<<"$(x11_geometry "$id")"
  title=$(title_of "$id")
  echo "About window: \"$title\", ${w}x$h at +$x+$y on a ${sw}x$sh screen"
  check "the About window's title" About "$title"
  check "the About window is in the centre of the screen" yes "$(holds centred "$id")"
  command -v import >/dev/null && x11_screenshot about-window.png
fi
app_stop 10
check "SIGTERM ends it" 0 "$status"
finish "About window"
