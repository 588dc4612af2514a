#!/usr/bin/env bash
# The About window as a user opens it: the wallpaper under a private Xvfb with openbox and a tray
# host (trayer); a click on the status item opens its menu, and "About" (the second item from the
# bottom) opens the About window. Read from the window: its title is "About" and it sits in the
# centre of the screen (the screenshot stays in the working folder: about-window.png). Exits 77 (skipped) without Xvfb, openbox, trayer, xdotool or xprop.
#   about_window.sh <veltora-wallpaper>
set -u
app=$1
for tool in openbox trayer xdotool xprop xwininfo; do
  command -v $tool >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
. "$(dirname "$0")/private_session.sh"
start_xvfb display
work=$session_work
private=(DISPLAY="$display" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp")
env "${private[@]}" openbox >"$work/wm.log" 2>&1 &
session_servers+=($!)
for _ in $(seq 100); do
  DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
env "${private[@]}" trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel --height 32 \
  --SetDockType true >"$work/tray.log" 2>&1 &
session_servers+=($!)
for _ in $(seq 100); do
  DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 &&
    DISPLAY=$display xwininfo -root -tree | grep -q '"panel"' && break
  sleep 0.1
done
start_app "$display" "$work/out" "$work/err" "$app"
wait_started "$app_pid" "$work/out" 120

# The program's viewable windows (of its class, with its pid) and their geometry: "id x y width height".
windows_of() {
  local w
  for w in $(DISPLAY=$display xwininfo -root -tree | awk '/^ +0x/ && /\("veltora-wallpaper" / { print $1 }'); do
    DISPLAY=$display xprop -id "$w" _NET_WM_PID 2>/dev/null | grep -q "= $app_pid\$" || continue
    DISPLAY=$display xwininfo -id "$w" 2>/dev/null | awk -v id="$w" '
      /Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } /Width:/ { w = $2 } /Height:/ { h = $2 }
      /Map State: IsViewable/ { v = 1 } END { if (v) print id, x, y, w, h }'
  done
}
# The menu is a window the manager does not manage; the About window is managed.
unmanaged() { DISPLAY=$display xwininfo -id "$1" 2>/dev/null | grep -q 'Override Redirect State: yes'; }
title_of() { DISPLAY=$display xprop -id "$1" _NET_WM_NAME WM_NAME 2>/dev/null | sed -n 's/^[^=]*= "\(.*\)"$/\1/p' | head -1; }

fail=0
# The status item: the program's small window inside the tray.
icon=""
deadline=$((SECONDS + 60))
while [ -z "$icon" ] && [ $SECONDS -lt $deadline ]; do
  icon=$(windows_of | awk '$4 <= 64 && $5 <= 64 { print; exit }')
  [ -n "$icon" ] || sleep 0.5
done
[ -n "$icon" ] || { echo "FAIL: no status item in the tray"; cat "$work/err"; exit 1; }
read -r _ x y w h <<<"$icon"
# Its menu opens on a click and takes the keyboard; from the bottom: Quit, then About.
DISPLAY=$display xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
menu=""
deadline=$((SECONDS + 60))
while [ -z "$menu" ] && [ $SECONDS -lt $deadline ]; do
  menu=$(windows_of | awk '$4 > 64 && $4 < 1024' | while read -r id _; do
    unmanaged "$id" && echo "$id"
  done)
  [ -n "$menu" ] || sleep 0.5
done
[ -n "$menu" ] || { echo "FAIL: a click on the status item opened no menu"; cat "$work/err"; exit 1; }
sleep 1  # the menu takes the keyboard once it is up
for key in Up Up Return; do DISPLAY=$display xdotool key $key; done
about=""
deadline=$((SECONDS + 60))
while [ -z "$about" ] && [ $SECONDS -lt $deadline ]; do
  about=$(windows_of | while read -r id rest; do
    ! unmanaged "$id" && DISPLAY=$display xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q '_NORMAL$' &&
      echo "$id $rest"
  done | awk '$4 > 64 && $4 < 1024 { print; exit }')
  [ -n "$about" ] || sleep 0.5
done
if [ -z "$about" ]; then
  echo "FAIL: \"About\" in the status menu opened no window"; fail=1
else
  sleep 1  # where the manager has put it, once it has
  read -r id _ <<<"$about"
  geometry=$(DISPLAY=$display xwininfo -id "$id" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
    /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }')
  read -r x y w h <<<"$geometry"
  screen=$(DISPLAY=$display xwininfo -root | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
  read -r sw sh <<<"$screen"
  title=$(title_of "$id")
  echo "About window: \"$title\", ${w}x$h at +$x+$y on a ${sw}x$sh screen"
  [ "$title" = "About" ] || { echo "FAIL: the About window's title is \"$title\""; fail=1; }
  # Centred: the manager's frame moves the content by its border and title bar at most.
  dx=$(( 2 * x + w - sw )); dy=$(( 2 * y + h - sh ))
  [ ${dx#-} -le 8 ] && [ ${dy#-} -le 64 ] || { echo "FAIL: the About window is not in the centre of the screen"; fail=1; }
  command -v import >/dev/null && DISPLAY=$display import -window root about-window.png
fi
kill -TERM "$app_pid"
wait_exit "$app_pid" 10
[ "$status" = 0 ] || { echo "FAIL: SIGTERM ended it with status '$status'"; fail=1; }
[ $fail -eq 0 ] && echo "About window: passed"
exit $fail
