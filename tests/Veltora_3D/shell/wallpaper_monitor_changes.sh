#!/usr/bin/env bash
# The desktop window follows a chosen monitor that is not the primary one when it changes mode or
# moves without being unplugged, under openbox and KWin (managers that keep a desktop-type window)
# and i3 (where it is a window no manager manages), on Xorg's dummy driver: each change is followed
# within 3 s, and after a storm of 50 mode changes the window is on the last one within 3 s of it.
# The changes begin once it has drawn its first frames (counted by Mesa's HUD). Exits 77 (skipped)
# without the dummy driver or the tools; a manager that is not installed is left out with a
# message. Usage: wallpaper_monitor_changes.sh APP
set -u
app=$1
support=$(dirname "$0")/../../support
. "$support/x11.sh"
. "$support/app.sh"
require_tools xprop xwininfo xrandr xdotool python3
x11_start_xorg_dummy && xrandr | grep -q '^DUMMY1 ' || skip "no Xorg dummy driver with two monitors here"
x11_add_modes
# The primary monitor on the left, the chosen one beside it.
xrandr --output DUMMY0 --mode 1920x1080 --pos 0x0 --primary --output DUMMY1 --mode 1280x1024 --pos 1920x0

mkdir -p "$XDG_CONFIG_HOME/veltora"
other=$(python3 -c 'import uuid; print(str(uuid.uuid5(uuid.UUID("6c1f3b0e-2a57-4e8d-9b43-5d0c8e71a2f4"), "output:DUMMY1")).upper())')
printf '{\n  "fps": 5,\n  "display": "%s"\n}\n' "$other" >"$XDG_CONFIG_HOME/veltora/defaults.json"

# chosen MODE X Y: the chosen monitor's mode and place, the primary one left as it is (it stays
# lit: not probed as x11_layout does, so the toolkit keeps reading it as disconnected).
chosen() { xrandr --output DUMMY1 --mode "$1" --pos "$2x$3"; }
# follows WHEN MODE X Y: the change is made and the window is there within 3 s.
follows() {
  chosen "$2" "$3" "$4"
  check_within 3 "$1" "$3 $4 ${2/x/ }" x11_geometry "$window"
}

session() {
  local manager=$1 round
  echo "--- $manager"
  command -v "$manager" >/dev/null || { echo "$manager: not installed, left out"; return; }
  local mark
  mark=$(stack_mark)
  chosen 1280x1024 1920 0
  x11_start_wm "$manager" || { fail "$manager did not start"; return; }
  app_count_frames
  app_start "wallpaper-$manager" env "${app_frames_env[@]}" "$app" && app_wait_window || return
  check_within 30 "start-up" "1920 0 1280 1024" x11_geometry "$window"
  # A first start compiles the scene's shaders on the CPU in its first frame, seconds on a busy
  # machine, and nothing is followed meanwhile: the changes come once it draws.
  app_wait_frames_after 0 120 || fail "$manager: the wallpaper drew no frames"
  # Each change twice over: a change missed every other time shows in the second round.
  for round in 1 2; do
    follows "round $round: a mode change" 1920x1080 1920 0
    follows "round $round: the mode changed back" 1280x1024 1920 0
    follows "round $round: moved below the primary monitor" 1280x1024 0 1080
    follows "round $round: moved back beside it" 1280x1024 1920 0
  done
  echo "a storm of 50 mode changes"
  local modes=(1920x1080 1280x1024 1920x1200) i
  for i in $(seq 0 49); do chosen "${modes[i % 3]}" 1920 0; done
  # The 50th is the second of the list: 1280x1024.
  check_within 3 "after the storm" "1920 0 1280 1024" x11_geometry "$window"
  app_stop
  end_since "$mark"
}

session openbox
session kwin_x11
session i3
echo "--- standard error of the last run"; cat "$app_err"
finish "wallpaper follows a chosen monitor's changes"
