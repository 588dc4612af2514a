#!/usr/bin/env bash
# A display that is no working X server ends the wallpaper's start with status 1 and one line on
# standard error naming the display, neither holding the start nor passing silently, and never with
# the toolkit's abort (status 134) and its advice to reinstall:
# - silent: its socket takes the connection and never answers;
# - drops-second: a relay to a private Xvfb answers the wallpaper's own check of the display (the
#   connection it keeps), then closes the second (the toolkit's, as a loaded server may).
# The display numbers are held as X servers hold them. Exits 77 (skipped) when Xvfb is missing or
# does not start; every wait is bounded.
set -u
app=$1
here=$(dirname "$0")
. "$here/../../support/x11.sh"
. "$here/../../support/app.sh"
x11_start_xvfb 640x480
real=$display

for case in "silent:does not answer" "drops-second:cannot start on the display"; do
  mode=${case%%:*} says=${case#*:}
  python3 "$here/fake_display.py" "$mode" "$work/number-$mode" "/tmp/.X11-unix/X${real#:}" &
  fake=$!
  started $fake
  wait_while_alive $fake 60 test -s "$work/number-$mode" || { fail "the $mode display did not start"; continue; }
  fake_display=:$(cat "$work/number-$mode")
  DISPLAY=$fake_display app_start "$mode" "$app"
  app_wait_end 60
  said=$(cat "$app_err")
  if [ "$status" != 1 ] || [ "$(grep -c . <<<"$said")" != 1 ] || ! grep -qF "'$fake_display'" <<<"$said" ||
     ! grep -qF "$says" <<<"$said"; then
    fail "a $mode display ended the start with status '$status', saying:"; printf '%s\n' "$said"
  else
    echo "ok: $mode: $said"
  fi
  end_quietly $fake 10
done
finish "wallpaper broken display"
