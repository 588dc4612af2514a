#!/usr/bin/env bash
# The wallpaper executable on a private headless sway (run through sway_run.sh), as a user sees
# it: the scene covers the output from the background layer and is no window of the compositor's
# tree; an ordinary window (foot) shows above it; a screen lock (a screen saver's ActiveChanged on
# a private session bus) takes it off the screen and an unlock brings it back; SIGTERM ends it with
# status 0. Exits 77 (skipped) when foot, dbus-daemon or python3-dbus is missing; every wait is
# bounded.
# The screenshots go to the folder given as the second argument, if any.
# WALLPAPER_SWAYBG=RRGGBB: swaybg, started first, draws that colour on the background layer, and
# the wallpaper runs with --layer bottom, above it and below every window.
set -u
app=$1
. "$(dirname "$0")/stop_wallpaper.sh"
. "$(dirname "$0")/screen_saver.sh"
shots=${2:-}
for tool in foot dbus-daemon convert; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$TMPDIR/wallpaper
mkdir -p "$work/config"
app_pid="" foot_pid="" bus_pid="" bg_pid="" screen_saver_pid=""
cleanup() {
  for pid in $app_pid $foot_pid $screen_saver_pid $bus_pid $bg_pid; do kill -9 "$pid" 2>/dev/null; done
}
trap cleanup EXIT
dbus-daemon --config-file=/usr/share/dbus-1/session.conf --address="unix:path=$work/bus" --nofork \
  >/dev/null 2>&1 &
bus_pid=$!
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus"
for _ in $(seq 50); do [ -S "$work/bus" ] && break; sleep 0.1; done
screen_saver_start "$work" || { echo "skipped: python3-dbus is not installed"; exit 77; }

fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }
shot() { grim -o HEADLESS-1 "$SWAY_TEST_DIR/$1.png" 2>/dev/null; }
pixel() { convert "$SWAY_TEST_DIR/$1.png" -format "%[pixel:p{$2}]" info: 2>/dev/null; }
background="srgb(63,63,63)"  # sway's own
app_args=()
if [ -n "${WALLPAPER_SWAYBG:-}" ]; then
  command -v swaybg >/dev/null || { echo "skipped: swaybg is not installed"; exit 77; }
  swaybg -c "#$WALLPAPER_SWAYBG" -m solid_color >/dev/null 2>&1 &
  bg_pid=$!
  background=$(printf 'srgb(%d,%d,%d)' "0x${WALLPAPER_SWAYBG:0:2}" "0x${WALLPAPER_SWAYBG:2:2}" "0x${WALLPAPER_SWAYBG:4:2}")
  app_args=(--layer bottom)
fi
# The background shows nowhere (each corner belongs to someone else), and the picture has the
# scene's contrast, not one colour (the view's black before the scene's first frame).
covered() {
  for p in 0,0 639,0 0,479 639,479 320,240; do [ "$(pixel "$1" $p)" = "$background" ] && return 1; done
  convert "$SWAY_TEST_DIR/$1.png" -colorspace gray -format "%[fx:standard_deviation > 0.03]" info: | grep -q 1
}
bare() {
  for p in 0,0 639,0 0,479 639,479 320,240; do [ "$(pixel "$1" $p)" = "$background" ] || return 1; done
  return 0
}
wait_for() {  # name, condition on the shot $1, seconds
  for _ in $(seq $(($3 * 2))); do
    shot "$1"
    "$2" "$1" && return 0
    [ -z "$app_pid" ] || kill -0 "$app_pid" 2>/dev/null || return 1
    sleep 0.5
  done
  return 1
}

check "the compositor's background ($background) shows before the wallpaper starts" 'wait_for before bare 10'

# WALLPAPER_QT_PLATFORM=xcb: the ordinary windows through XWayland, as without Qt's Wayland plugin.
if [ -n "${WALLPAPER_QT_PLATFORM:-}" ]; then platform=(QT_QPA_PLATFORM="$WALLPAPER_QT_PLATFORM"); else platform=(-u QT_QPA_PLATFORM); fi
env "${platform[@]}" XDG_CONFIG_HOME="$work/config" "$app" ${app_args[@]+"${app_args[@]}"} >"$work/out" 2>"$work/err" &
app_pid=$!
check "the scene covers the output" 'wait_for running covered 120'
check "the wallpaper is no window in the compositor's tree" \
  '! swaymsg -t get_tree | grep -q "\"pid\": $app_pid\b"'

foot -o colors.background=ff0000 -o colors.foreground=ff0000 sleep 60 >/dev/null 2>&1 &
foot_pid=$!
red="srgb(255,0,0)"
above() { [ "$(pixel "$1" 160,130)" = "$red" ] && [ "$(pixel "$1" 400,300)" != "$red" ] && covered "$1"; }
check "an ordinary window shows above the wallpaper" 'wait_for window above 20'
kill "$foot_pid" 2>/dev/null; wait "$foot_pid" 2>/dev/null; foot_pid=""

screen_saver_say true
check "locked, the wallpaper leaves the screen" 'wait_for locked bare 20'
screen_saver_say false
check "unlocked, it comes back" 'wait_for unlocked covered 30'

if kill -0 "$app_pid" 2>/dev/null; then
  stop_wallpaper "$app_pid"
  app_pid=""
  check "SIGTERM ends it with status 0 (got '${stop_status:-still running}')" '[ "$stop_status" = 0 ]'
else
  echo "FAIL: the wallpaper ended by itself"; fail=1
fi
if [ -n "$shots" ]; then
  mkdir -p "$shots" && cp "$SWAY_TEST_DIR"/*.png "$shots"/ 2>/dev/null
  echo "screenshots in $shots"
fi
echo "--- standard error"; cat "$work/err"
[ $fail -eq 0 ] && echo "wallpaper on the Wayland background: passed"
exit $fail
