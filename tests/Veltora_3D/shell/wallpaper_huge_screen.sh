#!/usr/bin/env bash
# The wallpaper on a 16384x16384 screen, beyond what the software renderer draws into, under a
# private Xvfb: it says that it draws smaller and that the X server scales the frames, and the
# scene is drawn over the whole screen (a box at each corner and one at the centre come to show
# more than one colour; black, what is shown before the first frame, is one). Its memory is a
# figure of bench/wallpaper_frames.sh --size 16384x16384. Exits 77 (skipped) without Xvfb,
# xdotool, xprop or python3. Usage: wallpaper_huge_screen.sh APP
set -u
app=$1
here=$(dirname "$0")
support=$here/../../support
. "$support/x11.sh"
. "$support/app.sh"
require_tools xdotool xprop python3
# The server's screen in a file: a screenshot client cannot take a picture this large.
mkdir -p "$work/screen"
x11_start_xvfb 16384x16384 shared -fbdir "$work/screen"
mkdir -p "$XDG_CONFIG_HOME/veltora"
printf '{\n  "fps": 2\n}\n' >"$XDG_CONFIG_HOME/veltora/defaults.json"

readonly EDGE=16128 MIDDLE=8064
said_scaled() { grep -q 'drawn at 8192x8192 and scaled onto it by the X server' "$app_err" && echo yes || echo no; }
flat_boxes() {
  /usr/bin/python3 "$here/screen_file.py" "$work/screen/Xvfb_screen0" "$PWD/wallpaper-huge-screen" \
    256x256+0+0 256x256+$EDGE+0 256x256+0+$EDGE 256x256+$EDGE+$EDGE 256x256+$MIDDLE+$MIDDLE
}

app_start huge "$app"
if app_wait_window 120; then
  check_within 60 "drawn smaller, scaled by the X server" yes said_scaled
  before=$failures
  # The software renderer takes long over its first frames on a loaded machine: at most 90 s.
  check_within 90 "boxes of the screen without the scene" "" flat_boxes
  [ $failures -eq $before ] || echo "the boxes: $PWD/wallpaper-huge-screen-*.ppm"
  app_stop
fi
echo "--- standard error"; cat "$app_err"
finish "wallpaper on a huge screen"
