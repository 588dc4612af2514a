#!/usr/bin/env bash
# "Every display" on Xorg's dummy driver with two and three monitors, under MANAGER (openbox keeps a
# desktop-type window, i3 takes one it does not manage): off, one window as before; on, every
# monitor is covered by a view of its own showing the city (a screenshot cropped per monitor);
# a monitor plugged in or out gains or loses its view within 3 s; a lock stops every view (0 frames);
# a fullscreen window on one monitor stops that monitor's frames only; the choice holds over a
# restart. Frames are counted at the buffer swaps by Mesa's HUD (one context draws every view) and
# per view by the X Damage extension. The screenshots (every-*.png) go to the folder SHOTS, if given.
# Exits 77 (skipped) without the dummy driver, the manager or the tools.
# Usage: wallpaper_every_display.sh APP MANAGER [SHOTS]
set -u
app=$1
manager=$2
support=$(dirname "$0")/../../support
. "$support/x11.sh"
. "$support/app.sh"
. "$support/bus.sh"
require_tools "$manager" xterm wmctrl xprop xwininfo xdotool xrandr import convert python3
x11_start_xorg_dummy && xrandr | grep -q '^DUMMY2 ' || skip "no Xorg dummy driver with three monitors here"
bus_start_session
screen_saver_start || skip "python3-dbus is not installed"
hud=$work/hud
mkdir -p "$hud"
shots=${3:-$work}
mkdir -p "$shots"
# Small monitors, so that a loaded machine still draws a few frames a second on each.
xrandr --newmode 800x600 38.25 800 832 912 1024 600 603 607 624 -hsync +vsync 2>/dev/null
for output in DUMMY0 DUMMY1 DUMMY2; do xrandr --addmode $output 800x600; done
# monitors N: the first N monitors lit side by side (the primary one on the left), the others off.
monitors() {
  local args=() i
  for i in 0 1 2; do
    if [ $i -lt "$1" ]; then
      args+=(--output DUMMY$i --mode 800x600 --pos $((i * 800))x0)
    else
      args+=(--output DUMMY$i --off)
    fi
  done
  xrandr "${args[@]}" --output DUMMY0 --primary
  # The dummy driver calls an output it has just lit disconnected until a client probes the outputs.
  xrandr >/dev/null 2>&1
}
settings() { mkdir -p "$XDG_CONFIG_HOME/veltora"; printf '{\n  "fps": 5%s\n}\n' "$1" >"$XDG_CONFIG_HOME/veltora/defaults.json"; }

# The scene's views on screen (the windows inside the desktop windows), "X ID" a line, by place.
views() {
  local top w
  top=$(app_windows top)
  for w in $(app_windows); do
    grep -qx "$w" <<<"$top" && continue
    echo "$(x11_geometry "$w" | cut -d' ' -f1) $w"
  done | sort -n
}
# The places "X Y W H" of the views, one line, by place.
view_places() {
  local x w
  views | while read -r x w; do x11_geometry "$w"; done | paste -sd' '
}
places_of() {
  local i out=()
  for i in $(seq 0 $(($1 - 1))); do out+=("$((i * 800)) 0 800 600"); done
  echo "${out[*]}"
}
# The HUD's lines so far: it writes one, the swap rate since the last, at a swap 0.1 s or more
# after it, so none come while nothing is drawn.
frames() { [ -f "$hud/fps" ] && wc -l <"$hud/fps" || echo 0; }
# swap_rate SECONDS: the swaps a second of every view together, over the lines of SECONDS.
swap_rate() {
  local from
  from=$(frames)
  sleep "$1"  # the span measured
  tail -n +$((from + 1)) "$hud/fps" | awk '{s += $1; n++} END {printf "%.1f", n ? s / n : 0}'
}
# city_on N WHAT: "city" when a screenshot shows the city on each of the first N monitors (many
# colours and some light, where a monitor without it shows one flat colour), else what each showed.
city_on() {
  local shot=$shots/every-$manager-$2.png i colours light seen=() all=city
  x11_screenshot "$shot" || { echo "no screenshot"; return; }
  for i in $(seq 0 $(($1 - 1))); do
    colours=$(convert "$shot" -crop 800x600+$((i * 800))+0 +repage -format %k info:)
    light=$(convert "$shot" -crop 800x600+$((i * 800))+0 +repage -colorspace gray -format '%[fx:maxima]' info:)
    seen+=("monitor $((i + 1)): $colours colours, the brightest at $light;")
    [ "$colours" -gt 500 ] && awk -v l="$light" 'BEGIN { exit !(l > 0.5) }' || all=""
  done
  echo "${all:-${seen[*]}}"
}
# drawn_on SECONDS: each view's damage count over SECONDS, "X COUNT" a line by place.
drawn_on() {
  local list
  list=$(views)
  [ -n "$list" ] || return
  python3 "$support_dir/damage_count.py" "$1" $(awk '{print $2}' <<<"$list") |
    while read -r id count; do echo "$(awk -v id="$id" '$2 == id {print $1}' <<<"$list") $count"; done | sort -n
}

start() {
  app_start "wallpaper-$1" env GALLIUM_HUD=fps GALLIUM_HUD_VISIBLE=false GALLIUM_HUD_DUMP_DIR=$hud \
    GALLIUM_HUD_PERIOD=0.1 "$app"
  app_wait_window 120 || { finish "every display under $manager"; }
}

monitors 2
x11_start_wm "$manager" || { fail "$manager did not start"; finish "every display under $manager"; }

echo "--- off: one window, on the primary monitor, as before"
settings ""
start off
check_within 60 "off: one view" "$(places_of 1)" view_places
app_stop

echo "--- on, two monitors"
settings ',
  "everyDisplay": true'
start on
check_within 60 "on: a view per monitor" "$(places_of 2)" view_places
grep -q "the wallpaper is drawn on 2 displays" "$app_err" || fail "the start does not say how many displays are drawn"
check_within 60 "two: every monitor shows the city" city city_on 2 two

echo "--- a third monitor plugged in, and out, and in again"
monitors 3
check_within 3 "plugged in" "$(places_of 3)" view_places
monitors 2
check_within 3 "unplugged" "$(places_of 2)" view_places
monitors 3
check_within 3 "plugged in again" "$(places_of 3)" view_places
check_within 60 "three: every monitor shows the city" city city_on 3 three
echo "each view's drawing over 3 s: $(drawn_on 3 | paste -sd' ')"
[ "$(drawn_on 3 | awk '$2 > 0' | wc -l)" -eq 3 ] || fail "not every view draws"

echo "--- locked: no frames on any view"
screen_saver_say true
check_within 30 "locked: no view on screen" "" view_places
# The frames already on their way have landed once none has come for a second.
wait_steady 30 1 frames
check_holds 6 "locked: 0 frames" "$(frames)" frames
screen_saver_say false
check_within 30 "unlocked: every view back" "$(places_of 3)" view_places

echo "--- a fullscreen window on the second monitor"
[ "$manager" == i3 ] && i3-msg "focus output DUMMY1" >/dev/null
x11_start_xterm cover "40x10+900+100" || finish "every display under $manager"
cover_pid=$xterm_pid
wmctrl -i -r "$xterm_id" -b add,fullscreen
# (a tiling manager keeps a border of a pixel round it)
covering() { x11_geometry "$xterm_id" | awk '{ print ($1 >= 800 && $1 < 803 && $3 >= 796 && $4 >= 596) ? "fills it" : $0 }'; }
check_within 30 "the covering window fills the second monitor" "fills it" covering
# The covered view's visibility is told and its frames on their way land: it draws nothing for a
# second (the measure below says so when it never comes to that).
covered_still() { [ "$(drawn_on 1 | awk '$1 == 800 {print $2}')" == 0 ]; }
wait_for 30 covered_still
# Over the same 4 s: each view's drawing, and the swaps of all of them.
drawn_on 4 >"$work/drawn" &
drawn_pid=$!
rate=$(swap_rate 4)
wait $drawn_pid
counts=$(<"$work/drawn")
echo "over 4 s: the views drew $(paste -sd' ' <<<"$counts") (by place); all views swapped $rate times a second"
awk '$1 != 800 && $2 == 0 {bad = 1} END {exit bad}' <<<"$counts" || fail "a monitor beside the fullscreen window stopped"
# The swaps are the two other views' alone: with the covered one drawing they would be half as many
# again (a margin for a loaded machine's uneven frames).
others=$(awk '$1 != 800 {s += $2} END {printf "%.1f", s / 4}' <<<"$counts")
awk -v r="$rate" -v o="$others" 'BEGIN { exit !(r > 0 && r <= o * 1.2 + 0.5) }' ||
  fail "the covered monitor's view still draws: $rate swaps a second, the other views $others frames a second"
end_quietly "$cover_pid" 10
drawing_again() { [ "$(drawn_on 1 | awk '$1 == 800 {print $2}')" -gt 0 ] 2>/dev/null && echo yes || echo no; }
check_within 30 "uncovered: the second monitor's view draws again" yes drawing_again

echo "--- restarted: the choice holds"
app_stop
grep -q '"everyDisplay": true' "$XDG_CONFIG_HOME/veltora/defaults.json" || fail "the setting is not kept"
start again
check_within 60 "after a restart: a view per monitor" "$(places_of 3)" view_places
app_stop
echo "--- standard error of the last run"; cat "$app_err"
finish "every display under $manager"
