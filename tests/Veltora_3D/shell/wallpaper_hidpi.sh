#!/usr/bin/env bash
# The desktop window at a HiDPI scale, under openbox on a private 3840x2160 Xvfb: with the scale
# the desktops set (Xft.dpi 192) and with QT_SCALE_FACTOR=2 it covers the whole screen in device
# pixels (0,0 3840x2160) and stays so, the scene's view inside it is as large, and the scene is
# drawn over all of it (every quarter of a screenshot comes to show more than one colour; a view
# drawn at the logical size would leave three quarters flat). Exits 77 (skipped) without Xvfb, openbox,
# xrdb, ImageMagick or the X tools. Usage: wallpaper_hidpi.sh APP
set -u
app=$1
here=$(dirname "$0")
# shellcheck source=../../platform/appkit/x11_session.sh
. "$here/../../platform/appkit/x11_session.sh"
for tool in openbox xrdb xprop xwininfo xdotool import convert; do
  command -v "$tool" >/dev/null || x11_skip "$tool is not installed"
done
x11_start_xvfb 3840x2160
x11_start_wm openbox || exit 1
mkdir -p "$XDG_CONFIG_HOME/veltora"
printf '{\n  "fps": 2\n}\n' >"$XDG_CONFIG_HOME/veltora/defaults.json"

app_pid="" window=""
trap 'x11_stop_wallpaper; x11_cleanup' EXIT
geometry_is() { [ "$(x11_geometry "$window")" == "$1" ]; }

# scaled WHAT [VARIABLE=VALUE]
scaled() {
  echo "--- $1"
  x11_start_wallpaper "$app" ${2:+"$2"} || return
  for _ in $(seq 300); do geometry_is "0 0 3840 2160" && break; sleep 0.1; done
  x11_check "$1: the window" "0 0 3840 2160" "$(x11_geometry "$window")"
  sleep 3
  x11_check "$1: the window 3 s later" "0 0 3840 2160" "$(x11_geometry "$window")"
  # The scene's view: the window's one child, as large as the window.
  x11_check "$1: the view" "3840x2160+0+0" "$(xwininfo -id "$window" -tree | awk '/^ +0x/ {print $(NF-1); exit}')"
  # The software renderer takes long over a frame of this size on a loaded machine: at most 90 s.
  local counts flat started=$SECONDS
  while :; do
    import -window root "$x11_work/shot.png"
    counts=$(convert "$x11_work/shot.png" -crop 2x2@ +repage -format '%k ' info:)
    flat=$(awk '{for (i = 1; i <= NF; i++) if ($i <= 1) printf "%d ", i}' <<<"$counts")
    [ -z "$flat" ] || [ $((SECONDS - started)) -gt 90 ] && break
    sleep 1
  done
  x11_check "$1: quarters of the screen (1 to 4) without the scene" "" "${flat% }"
  x11_stop_wallpaper
}

echo "Xft.dpi: 192" | xrdb -merge
scaled "Xft.dpi 192"
xrdb -remove
scaled "QT_SCALE_FACTOR=2" QT_SCALE_FACTOR=2
echo "--- standard error of the last run"; cat "$x11_work/err"
[ $x11_fail -eq 0 ] && echo "wallpaper at a HiDPI scale: passed"
exit $x11_fail
