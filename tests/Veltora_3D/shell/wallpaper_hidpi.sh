#!/usr/bin/env bash
# The desktop window at a HiDPI scale, under openbox on a private 3840x2160 Xvfb: with the scale
# the desktops set (Xft.dpi 192) and with QT_SCALE_FACTOR=2 it covers the whole screen in device
# pixels (0,0 3840x2160) and stays so, the scene's view inside it is as large, and the scene is
# drawn over all of it (every quarter of a screenshot comes to show more than one colour; a view
# drawn at the logical size would leave three quarters flat); at Xft.dpi 144 on 2560x1440 it is
# exactly 0,0 2560x1440 and asks for no other place. Exits 77 (skipped) without Xvfb, openbox,
# xrdb, ImageMagick or the X tools. Usage: wallpaper_hidpi.sh APP
set -u
app=$1
support=$(dirname "$0")/../../support
. "$support/x11.sh"
. "$support/app.sh"
require_tools openbox xrdb xprop xwininfo xdotool xev import convert
x11_start_xvfb 3840x2160
x11_start_wm openbox || exit 1
mkdir -p "$XDG_CONFIG_HOME/veltora"
printf '{\n  "fps": 2\n}\n' >"$XDG_CONFIG_HOME/veltora/defaults.json"

window=""
view_size() { xwininfo -id "$window" -tree | awk '/^ +0x/ {print $(NF-1); exit}'; }
# The quarters of a screenshot (1 to 4) that show one colour only.
flat_quarters() {
  local counts
  x11_screenshot "$shot"
  counts=$(convert "$shot" -crop 2x2@ +repage -format '%k ' info:)
  awk '{for (i = 1; i <= NF; i++) if ($i <= 1) printf "%d ", i}' <<<"$counts" | sed 's/ $//'
}

# scaled WHAT NAME [VARIABLE=VALUE]
scaled() {
  echo "--- $1"
  shot=$PWD/wallpaper-hidpi-$2.png
  app_start "$2" env ${3:+"$3"} "$app" || return
  app_wait_window || return
  check_within 30 "$1: the window" "0 0 3840 2160" x11_geometry "$window"
  check_holds 3 "$1: the window throughout 3 s" "0 0 3840 2160" x11_geometry "$window"
  # The scene's view: the window's one child, as large as the window.
  check_within 30 "$1: the view" "3840x2160+0+0" view_size
  # The software renderer takes long over a frame of this size on a loaded machine: at most 90 s.
  local before=$failures
  check_within 90 "$1: quarters of the screen (1 to 4) without the scene" "" flat_quarters
  [ $failures -eq $before ] || echo "the screenshot: $shot"
  app_stop
}

echo "Xft.dpi: 192" | xrdb -merge
scaled "Xft.dpi 192" xft-dpi
xrdb -remove
scaled "QT_SCALE_FACTOR=2" scale-factor QT_SCALE_FACTOR=2

# A fractional scale: its logical size times the scale is a pixel more than the screen, which the
# window must not ask for (openbox refuses it, and a window asking again would never rest).
echo "--- Xft.dpi 144 on 2560x1440"
end_since 0
x11_start_xvfb 2560x1440
x11_start_wm openbox || exit 1
echo "Xft.dpi: 144" | xrdb -merge
app_start fractional "$app" && app_wait_window && {
  check_within 30 "Xft.dpi 144: the window" "0 0 2560 1440" x11_geometry "$window"
  # Each ask the manager answers without a change comes back as a synthetic ConfigureNotify.
  xev -id "$window" -event structure >"$work/asks" 2>&1 &
  started $!
  check_holds 6 "Xft.dpi 144: the window throughout 6 s" "0 0 2560 1440" x11_geometry "$window"
  # A window asking for a place it cannot have asks again every few hundred milliseconds.
  asks=$(grep -c '^ConfigureNotify' "$work/asks")
  check "Xft.dpi 144: asks for its place again and again (answers in 6 s: $asks)" no "$([ "$asks" -gt 1 ] && echo yes || echo no)"
}
app_stop
echo "--- standard error of the last run"; cat "$app_err"
finish "wallpaper at a HiDPI scale"
