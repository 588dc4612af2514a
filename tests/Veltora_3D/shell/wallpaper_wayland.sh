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
shots=${2:-}
support=$(dirname "$0")/../../support
. "$support/bus.sh"
. "$support/app.sh"
require_tools foot dbus-daemon convert
bus_start_session
screen_saver_start || skip "python3-dbus is not installed"
mkdir -p "$work/shots"
[ -n "$shots" ] && on_exit 'mkdir -p "$shots" && cp "$work/shots"/*.png "$shots"/ 2>/dev/null && echo "screenshots in $shots"'

shot() { grim -o HEADLESS-1 "$work/shots/$1.png" 2>/dev/null; }
pixel() { convert "$work/shots/$1.png" -format "%[pixel:p{$2}]" info: 2>/dev/null; }
probes=(0,0 639,0 0,479 639,479 320,240)
background="srgb(63,63,63)"  # sway's own
app_args=()
if [ -n "${WALLPAPER_SWAYBG:-}" ]; then
  command -v swaybg >/dev/null || skip "swaybg is not installed"
  swaybg -c "#$WALLPAPER_SWAYBG" -m solid_color >/dev/null 2>&1 &
  started $!
  background=$(printf 'srgb(%d,%d,%d)' "0x${WALLPAPER_SWAYBG:0:2}" "0x${WALLPAPER_SWAYBG:2:2}" "0x${WALLPAPER_SWAYBG:4:2}")
  app_args=(--layer bottom)
fi
# The background shows nowhere (each corner belongs to someone else), and the picture has the
# scene's contrast, not one colour (the view's black before the scene's first frame).
covered() {
  local p
  for p in "${probes[@]}"; do [ "$(pixel "$1" $p)" == "$background" ] && return 1; done
  convert "$work/shots/$1.png" -colorspace gray -format "%[fx:standard_deviation > 0.03]" info: | grep -q 1
}
bare() {
  local p
  for p in "${probes[@]}"; do [ "$(pixel "$1" $p)" == "$background" ] || return 1; done
}
red="srgb(255,0,0)"
above() { [ "$(pixel "$1" 160,130)" == "$red" ] && [ "$(pixel "$1" 400,300)" != "$red" ] && covered "$1"; }
shows() { shot "$1" && "$2" "$1"; }
# seen WHAT SECONDS NAME CONDITION: screenshots NAME until CONDITION holds on one; a failure shows
# the last screenshot and its pixels.
seen() {
  if wait_while_alive "${app_pid:-}" "$2" shows "$3" "$4"; then
    echo "ok: $1"
  else
    local p said=()
    for p in "${probes[@]}" 160,130 400,300; do said+=("$p $(pixel "$3" $p)"); done
    fail "$1 (screenshot ${shots:-$work/shots}/$3.png; pixels: ${said[*]})"
  fi
}

seen "the compositor's background ($background) shows before the wallpaper starts" 10 before bare

# WALLPAPER_QT_PLATFORM=xcb: the ordinary windows through XWayland, as without Qt's Wayland plugin.
if [ -n "${WALLPAPER_QT_PLATFORM:-}" ]; then platform=(QT_QPA_PLATFORM="$WALLPAPER_QT_PLATFORM"); else platform=(-u QT_QPA_PLATFORM); fi
app_start wallpaper env "${platform[@]}" "$app" ${app_args[@]+"${app_args[@]}"}
seen "the scene covers the output" 120 running covered
in_tree() { holds grep -q "\"pid\": $app_pid\b" <<<"$(swaymsg -t get_tree)"; }
check_holds 2 "the wallpaper is no window in the compositor's tree" no in_tree

foot -o colors.background=ff0000 -o colors.foreground=ff0000 sleep 60 >/dev/null 2>&1 &
foot_pid=$!
started $foot_pid
seen "an ordinary window shows above the wallpaper" 20 window above
end_quietly "$foot_pid" 10

screen_saver_say true
seen "locked, the wallpaper leaves the screen" 20 locked bare
screen_saver_say false
seen "unlocked, it comes back" 30 unlocked covered

if gone "$app_pid"; then
  fail "the wallpaper ended by itself"
else
  app_stop
  check "SIGTERM ends it" 0 "$status"
fi
echo "--- standard error"; cat "$app_err"
finish "wallpaper on the Wayland background"
