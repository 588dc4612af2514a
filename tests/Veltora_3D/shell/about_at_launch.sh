#!/usr/bin/env bash
# The About window that opens by itself at launch and is closed when launching finishes never
# reaches the screen: eight starts of the wallpaper under xfwm4 (which, on a loaded machine, has
# kept such a window mapped), each beside a busy loop on every core, leave no viewable window of
# the program but the desktop window. Exits 77 (skipped) without Xvfb, xfwm4 or xprop.
#   about_at_launch.sh <veltora-wallpaper>
set -u
app=$1
for tool in xfwm4 xprop xwininfo; do
  command -v $tool >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
. "$(dirname "$0")/private_session.sh"
. "$(dirname "$0")/stop_wallpaper.sh"
start_xvfb display
work=$session_work
env DISPLAY="$display" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp" \
  xfwm4 --compositor=off >"$work/wm.log" 2>&1 &
session_servers+=($!)
for _ in $(seq 100); do
  DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
busy=()
for _ in $(seq "$(nproc)"); do
  (while :; do :; done) &
  busy+=($!)
done
stop_busy() { for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null; done; busy=(); }
trap 'stop_busy; session_cleanup' EXIT

owned() { DISPLAY=$display xprop -id "$1" _NET_WM_PID 2>/dev/null | grep -q "= $2\$"; }
# The viewable windows of a process on the display, as "id type" lines: its own top-level
# windows, under the root or a manager's frame (a window inside another of its windows, such as
# the scene's view, is on screen with that one).
viewable_windows() {
  local w parent
  for w in $(DISPLAY=$display xwininfo -root -tree | awk '/^ +0x/ && /\("veltora-wallpaper" / { print $1 }'); do
    owned "$w" "$1" || continue
    parent=$(DISPLAY=$display xwininfo -tree -id "$w" 2>/dev/null | awk '/Parent window id/ { print $4 }')
    owned "$parent" "$1" && continue
    DISPLAY=$display xwininfo -id "$w" 2>/dev/null | grep -q 'Map State: IsViewable' || continue
    echo "$w $(DISPLAY=$display xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | sed 's/.*= //')"
  done
}

fail=0
for start in 1 2 3 4 5 6 7 8; do
  start_app "$display" "$work/out" "$work/err" "$app"
  wait_started "$app_pid" "$work/out" 120
  sleep 2  # a window the manager kept would be on screen by now
  if ! kill -0 "$app_pid" 2>/dev/null; then
    echo "FAIL (start $start): the wallpaper ended by itself:"; cat "$work/err"; fail=1; continue
  fi
  viewable_windows "$app_pid" >"$work/windows"
  others=$(grep -v '_NET_WM_WINDOW_TYPE_DESKTOP$' "$work/windows")
  [ -z "$others" ] || { echo "FAIL (start $start): other viewable windows: $others"; fail=1; }
  grep -q '_NET_WM_WINDOW_TYPE_DESKTOP$' "$work/windows" || { echo "FAIL (start $start): no desktop window on screen"; fail=1; }
  stop_wallpaper "$app_pid"
  [ "$stop_status" = 0 ] || { echo "FAIL (start $start): SIGTERM ended it with status '$stop_status'"; fail=1; }
done
stop_busy
[ $fail -eq 0 ] && echo "About at launch: passed"
exit $fail
