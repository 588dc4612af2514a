#!/usr/bin/env bash
# The status item and a tray that comes up after the wallpaper (the login race: autostart entries
# and the panel start together), under openbox on a private Xvfb: the wallpaper started with no
# tray says so once; a tray host (trayer) started 5 s later shows the item within 10 s, and a new
# tray after that one ended shows it again within 10 s. Exits 77 (skipped) without Xvfb, openbox,
# trayer or the X tools. Usage: tray_later.sh APP
set -u
app=$1
here=$(dirname "$0")
# shellcheck source=../../platform/appkit/x11_session.sh
. "$here/../../platform/appkit/x11_session.sh"
for tool in openbox trayer xprop xwininfo xdotool; do
  command -v "$tool" >/dev/null || x11_skip "$tool is not installed"
done
x11_start_xvfb 800x600
x11_start_wm openbox || exit 1
mkdir -p "$XDG_CONFIG_HOME/veltora"
printf '{\n  "fps": 5\n}\n' >"$XDG_CONFIG_HOME/veltora/defaults.json"

"$app" >"$x11_work/out" 2>"$x11_work/err" &
app_pid=$!
trap 'x11_end "$app_pid" 20; x11_cleanup' EXIT
for _ in $(seq 900); do
  grep -q '^updateFps ' "$x11_work/out" && break
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null || { echo "FAIL: the wallpaper ended:"; cat "$x11_work/err"; exit 1; }

start_tray() {
  trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel --height 32 \
    --SetDockType true >"$x11_work/trayer.log" 2>&1 &
  tray_pid=$!
  x11_pids+=("$tray_pid")
}
# The item is in the tray: a viewable window of the wallpaper's inside one of the tray's (Qt marks
# every window of its own as an XEmbed client, so that alone tells nothing).
item_in_tray() {
  local id w tray
  tray=$(for id in $(xdotool search --pid "$tray_pid" 2>/dev/null); do printf '0x%x\n' "$id"; done)
  [ -n "$tray" ] || return 1
  for id in $(xdotool search --pid "$app_pid" 2>/dev/null); do
    w=$(printf '0x%x' "$id")
    [ "$(x11_map_state "$w")" == IsViewable ] || continue
    while [ -n "$w" ] && ! xwininfo -tree -id "$w" | grep -q 'Parent window id: .*(the root window)'; do
      w=$(xwininfo -tree -id "$w" | awk '/Parent window id/ {print $4}')
      grep -Fxq "$w" <<<"$tray" && return 0
    done
  done
  return 1
}
# Each look asks the server many times over: the wait is 10 s on the clock, however many looks.
wait_item() {
  local until=$((SECONDS + 10))
  while [ $SECONDS -le $until ]; do item_in_tray && return 0; sleep 0.1; done
  return 1
}

sleep 5
start_tray
x11_check "a tray started 5 s after the wallpaper shows the item within 10 s" yes "$(wait_item && echo yes || echo no)"
x11_end "$tray_pid" 10
sleep 1
start_tray
x11_check "a new tray shows the item again within 10 s" yes "$(wait_item && echo yes || echo no)"
x11_check "no tray at the start is said once" 1 "$(grep -c 'no system tray is available' "$x11_work/err")"
echo "--- standard error"; cat "$x11_work/err"
[ $x11_fail -eq 0 ] && echo "a tray after the wallpaper: passed"
exit $x11_fail
