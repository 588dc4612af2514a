#!/usr/bin/env bash
# "Every display" on a private headless sway (run through sway_run.sh): an output added while it
# runs gets a background surface of its own within 3 s, and then each of the two outputs is covered
# by its own showing the city (a screenshot per output); an output whose mode changes is covered
# at its new size; a lock takes every surface off the screen and an unlock brings them all back.
# (Headless sway 1.7 can neither disable nor remove an output: unplugging is tried on X11 only.)
# Exits 77 (skipped) when dbus-daemon or python3-dbus is missing. The screenshots go to the
# folder SHOTS, if given.
# Usage: wallpaper_every_display_sway.sh APP [SHOTS]
set -u
app=$1
support=$(dirname "$0")/../../support
. "$support/bus.sh"
. "$support/app.sh"
require_tools dbus-daemon convert compare grim swaymsg
shots=${2:-}
bus_start_session
screen_saver_start || skip "python3-dbus is not installed"
mkdir -p "$work/shots"
[ -n "$shots" ] && on_exit 'mkdir -p "$shots" && cp "$work/shots"/*.png "$shots"/ 2>/dev/null && echo "screenshots in $shots"'

# looks OUTPUT NAME: what a screenshot of OUTPUT shows: "city" (the scene's contrast, no corner of
# sway's own background), "bare" (sway's background at every corner) or "other".
background="srgb(63,63,63)"  # sway's own
looks() {
  local shot=$work/shots/every-$2.png w h p corners=0
  grim -o "$1" "$shot" 2>/dev/null || { echo none; return; }
  read -r w h <<<"$(convert "$shot" -format '%w %h' info:)"
  for p in 0,0 $((w - 1)),0 0,$((h - 1)) $((w - 1)),$((h - 1)); do
    [ "$(convert "$shot" -format "%[pixel:p{$p}]" info:)" == "$background" ] && corners=$((corners + 1))
  done
  if [ $corners -eq 4 ]; then
    echo bare
  elif [ $corners -eq 0 ] && convert "$shot" -colorspace gray -format "%[fx:standard_deviation > 0.03]" info: | grep -q 1; then
    echo city
  else
    echo other
  fi
}

mkdir -p "$XDG_CONFIG_HOME/veltora"
printf '{\n  "fps": 5,\n  "everyDisplay": true\n}\n' >"$XDG_CONFIG_HOME/veltora/defaults.json"
# drawn: how many displays the wallpaper said last that it draws.
drawn() { sed -n 's/.*the wallpaper is drawn on \([0-9]*\) display.*/\1/p' "$app_err" | tail -n 1; }
app_start wallpaper env -u QT_QPA_PLATFORM "$app"
check_within 120 "one output: it shows the city" city looks HEADLESS-1 alone
check_within 10 "one output: one display is drawn" 1 drawn
swaymsg create_output >/dev/null || { fail "sway made no second output"; finish "every display on sway"; }
check_within 3 "an output added: a surface for it" 2 drawn
check_within 30 "the added output shows the city" city looks HEADLESS-2 second
check_within 3 "the first output still shows the city" city looks HEADLESS-1 first
# alike NAME: both outputs show the same picture of the same moment, each whole at its own size
# (shrunk to 64x48, they differ by little; a picture cut off or stretched differs much).
alike() {
  local one=$work/shots/every-$1-1.png two=$work/shots/every-$1-2.png error
  grim -o HEADLESS-1 "$one" 2>/dev/null && grim -o HEADLESS-2 "$two" 2>/dev/null || { echo "no screenshot"; return; }
  convert "$one" -colorspace gray -resize '64x48!' "$one.small.png" && convert "$two" -colorspace gray -resize '64x48!' "$two.small.png"
  error=$(compare -metric RMSE "$one.small.png" "$two.small.png" null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p')
  awk -v e="$error" 'BEGIN { exit !(e != "" && e < 0.025) }' && echo alike || echo "apart by $error"
}
check_within 10 "both outputs show the scene whole" alike alike both
size() { grim -o HEADLESS-2 - 2>/dev/null | convert - -format '%w %h' info: 2>/dev/null; }
swaymsg output HEADLESS-2 resolution 320x240 >/dev/null
check_within 10 "the second output's mode changed" "320 240" size
check_within 3 "at its new size the second output shows the scene whole" alike alike resized

screen_saver_say true
check_within 20 "locked: the first output is bare" bare looks HEADLESS-1 first-locked
check_within 20 "locked: the second output is bare" bare looks HEADLESS-2 second-locked
screen_saver_say false
check_within 30 "unlocked: the first output shows the city" city looks HEADLESS-1 first-unlocked
check_within 30 "unlocked: the second output shows the city" city looks HEADLESS-2 second-unlocked
app_stop
echo "--- standard error"; cat "$app_err"
finish "every display on sway"
