#!/usr/bin/env bash
# The two programs' command lines, run as a user would: which stream each answer goes to and the
# exit statuses; the wallpaper without a display or with one that does not answer. Needs no
# display: every case ends before one.
#   command_line.sh <veltora-wallpaper> <veltora_frames>
set -u
app=$1
frames=$2
. "$(dirname "$0")/../../support/core.sh"
# run NAME EXPECTED-STATUS PROGRAM ARGS...: the status, standard output and error kept per case.
run() {
  local name=$1 expected=$2
  shift 2
  env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" TMPDIR="$work" \
    "$@" >"$work/$name.out" 2>"$work/$name.err" </dev/null
  local status=$?
  if [ "$status" != "$expected" ]; then
    fail "$name ended with status $status, not $expected"
    echo "--- stdout"; cat "$work/$name.out"; echo "--- stderr"; cat "$work/$name.err"
  fi
}
expect() { # expect NAME DESCRIPTION TEST-COMMAND...
  local name=$1 what=$2
  shift 2
  "$@" || fail "$name: $what"
}
lines() { wc -l <"$1"; }

run help 0 "$app" --help
expect help "usage on standard output" grep -q '^usage: veltora-wallpaper' "$work/help.out"
expect help "nothing on standard error" test ! -s "$work/help.err"
expect help "the layer option with its two layers" grep -q -- '--layer LAYER.*the layer' "$work/help.out"
expect help "the bottom layer explained" grep -q 'bottom, above another' "$work/help.out"

run version 0 "$app" --version
expect version "name and version on one line" grep -qx 'Veltora [0-9][0-9.]* ([^)]*)' "$work/version.out"
expect version "nothing on standard error" test ! -s "$work/version.err"

run unknown 2 "$app" --frobnicate
expect unknown "the option named in the first line" grep -qx 'veltora-wallpaper: unknown option --frobnicate' <(head -1 "$work/unknown.err")
expect unknown "the usage's first line after it" grep -q '^veltora-wallpaper: usage: veltora-wallpaper' "$work/unknown.err"
expect unknown "nothing on standard output" test ! -s "$work/unknown.out"

run badlayer 2 "$app" --layer top
expect badlayer "the layers it takes named" grep -qx "veltora-wallpaper: option --layer needs 'background' or 'bottom', not 'top'" <(head -1 "$work/badlayer.err")

run nodisplay 1 "$app"
expect nodisplay "one line saying no display was found" test "$(lines "$work/nodisplay.err")" = 1
expect nodisplay "the line names the missing display" grep -q 'no display found' "$work/nodisplay.err"

# A display variable naming nothing that answers: a line naming it, not Qt's abort.
dead=4711
while [ -e "/tmp/.X11-unix/X$dead" ] || [ -e "/tmp/.X$dead-lock" ]; do dead=$((dead + 1)); done
run deadx 1 env DISPLAY=":$dead" "$app"
expect deadx "one line naming the display" test "$(lines "$work/deadx.err")" = 1
expect deadx "the line names DISPLAY" grep -q "no display found (DISPLAY ':$dead' names no X server" "$work/deadx.err"
run deadwayland 1 env WAYLAND_DISPLAY=nowhere "$app"
expect deadwayland "the line names WAYLAND_DISPLAY" grep -q "WAYLAND_DISPLAY 'nowhere' names no Wayland compositor" "$work/deadwayland.err"

run nobundle 1 "$app" --bundle "$work/none"
expect nobundle "the folder named" grep -q "no bundle in $work/none" "$work/nobundle.err"

run frames_help 0 "$frames" --help
expect frames_help "usage on standard output" grep -q '^usage: veltora_frames' "$work/frames_help.out"
expect frames_help "nothing on standard error" test ! -s "$work/frames_help.err"

run frames_unknown 2 "$frames" --fast
expect frames_unknown "the option named" grep -qx 'veltora_frames: unknown option --fast' <(head -1 "$work/frames_unknown.err")
run frames_value 2 "$frames" --out
expect frames_value "the option missing its value named" grep -qx 'veltora_frames: option --out needs a value' <(head -1 "$work/frames_value.err")

# Off a terminal the frame job writes whole lines only: no carriage-return progress in a log.
run frames_log 0 "$frames" --out "$work/frames" --seconds 0.1 --size 64x36
if grep -q 'GPU\|EGL' "$work/frames_log.err" 2>/dev/null && [ ! -e "$work/frames/frame-0000.png" ]; then
  echo "frames_log: no GPU context here, the progress check is left out"
else
  expect frames_log "no carriage return in the log" test "$(tr -cd '\r' <"$work/frames_log.out" | wc -c)" = 0
  expect frames_log "three frames written" test -e "$work/frames/frame-0002.png"
fi

finish "command line"
