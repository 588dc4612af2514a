#!/usr/bin/env bash
# The status item as a user sees it: the wallpaper under a private Xvfb with a window manager and
# a tray host (trayer) on a light and on a dark panel; the screenshot of the tray must show the
# image's light fill and dark outline against the panel. The screenshots stay in the working
# folder (tray-light.png, tray-dark.png) to be looked at. Exits 77 (skipped) without Xvfb,
# openbox, trayer or ImageMagick.
set -u
app=$1
support=$(dirname "$0")/../../support
. "$support/x11.sh"
. "$support/app.sh"
require_tools Xvfb openbox trayer import convert xdotool xwininfo
shots=$PWD

# The tray's pixels by lightness (120 x 32 at the top right of the 800 x 600 screen): "white dark".
counts() {
  convert "$1" -crop 120x32+680+0 -colorspace gray -depth 8 txt:- |
    awk -F'[(),]' 'NR > 1 { v = $3 + 0; if (v >= 250) w++; if (v <= 60) d++ } END { print w + 0, d + 0 }'
}
# drawn PANEL: "yes" when the tray shows the image's white fill (at least 40 pixels) and, on the
# light panel, its dark outline too (at least 30); else what it shows.
drawn() {
  local white dark
  x11_screenshot "$shots/tray-$1.png" || { echo "no screenshot"; return; }
  read -r white dark <<<"$(counts "$shots/tray-$1.png")"
  if [ "$white" -ge 40 ] && { [ "$1" == dark ] || [ "$dark" -ge 30 ]; }; then
    echo yes
  else
    echo "no: $white white and $dark dark pixels"
  fi
}

for panel in light dark; do
  echo "--- the $panel panel"
  mark=$(stack_mark)
  x11_start_xvfb 800x600
  x11_start_wm openbox || { fail "$panel: openbox did not start"; end_since "$mark"; continue; }
  # The tray: a plain panel of the tint.
  x11_start_tray "$([ $panel = light ] && echo 0xf0f0f0 || echo 0x202124)" ||
    { fail "$panel: the tray did not come up"; end_since "$mark"; continue; }
  app_start "tray-$panel" "$app"
  app_wait_started 120 || { fail "$panel: the wallpaper did not start"; app_show_err; }
  check "$panel: the item is in the tray" yes "$(holds wait_while_alive "$app_pid" 60 app_item_in_tray)"
  # Once the item is in, its image is drawn at the tray's next paint, and stays.
  check_settles 60 2 "$panel: the image's light fill$([ $panel = light ] && echo " and dark outline") in the tray" yes drawn $panel
  read -r white dark <<<"$(counts "$shots/tray-$panel.png")"
  echo "$panel panel: $white white and $dark dark pixels in the tray ($shots/tray-$panel.png)"
  app_stop
  check "$panel: the wallpaper said it saw no tray" no "$(holds grep -q 'no system tray' "$app_err")"
  end_since "$mark"
done
finish "tray image"
