#!/usr/bin/env bash
# A display that is no working X server ends the wallpaper's start with status 1 and one line on
# standard error naming the display, neither holding the start nor passing silently, and never with
# the toolkit's abort (status 134) and its advice to reinstall:
# - silent: its socket takes the connection and never answers;
# - drops-second: a relay to a private Xvfb answers the wallpaper's own check of the display (the
#   connection it keeps), then closes the second (the toolkit's, as a loaded server may).
# The display numbers are held as X servers hold them.
# A Wayland socket that takes the connection and never answers: without an X server the start ends
# with status 1 and one line naming it, within 16 s; beside a working X server it says so in one
# line within 16 s and goes on there.
# Exits 77 (skipped) when Xvfb is missing; every wait is bounded.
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

silent_wayland=$work/silent-wayland
python3 -c '
import socket, sys
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(sys.argv[1])
server.listen(64)
taken = []
while True:
    taken.append(server.accept()[0])  # held open, never read from nor written to
' "$silent_wayland" &
started $!
wait_for 30 test -S "$silent_wayland" || fail "the silent Wayland socket did not come"
says="names a Wayland compositor that does not answer"
for case in alone beside-x; do
  without=()
  [ $case = alone ] && without=(-u DISPLAY)
  app_start $case env "${without[@]}" WAYLAND_DISPLAY="$silent_wayland" XDG_SESSION_TYPE=wayland "$app"
  if [ $case = alone ]; then
    app_wait_end 16
    said=$(cat "$app_err")
    if [ "$status" != 1 ] || [ "$(grep -c . <<<"$said")" != 1 ] || ! grep -qF "'$silent_wayland' $says" <<<"$said"; then
      fail "a silent Wayland socket alone ended the start with status '$status', saying:"; printf '%s\n' "$said"
    else
      echo "ok: $case: $said"
    fi
  else
    wait_while_alive $app_pid 16 grep -qF "'$silent_wayland' $says" "$app_err" ||
      { fail "beside an X server, the silent Wayland socket was not said within 16 s"; app_show_err; }
    app_wait_window 90 && echo "ok: $case: the start went on, on the X server"
    check "the silent Wayland socket is said once" 1 "$(grep -cF "$says" "$app_err")"
    app_stop
  fi
done
finish "wallpaper broken display"
