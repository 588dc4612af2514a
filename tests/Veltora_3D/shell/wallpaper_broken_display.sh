#!/usr/bin/env bash
# A display that is no working X server ends the wallpaper's start with status 1 and one line on
# standard error naming the display, neither holding the start nor passing silently, and never with
# the toolkit's abort (status 134) and its advice to reinstall:
# - silent: its socket takes the connection and never answers;
# - drops-third: a relay to a private Xvfb answers the wallpaper's own check of the display and
#   its own connection, then closes the third (the toolkit's, as a loaded server may).
# The display numbers are held as X servers hold them. Exits 77 (skipped) when Xvfb is missing or
# does not start; every wait is bounded.
set -u
app=$1
here=$(dirname "$0")
. "$here/private_session.sh"
start_xvfb real
w=$session_work

fail=0
for case in "silent:does not answer" "drops-third:cannot start on the display"; do
  mode=${case%%:*} says=${case#*:}
  rm -f "$w/number"
  python3 "$here/fake_display.py" "$mode" "$w/number" "/tmp/.X11-unix/X${real#:}" &
  session_servers+=($!)
  for _ in $(seq 100); do [ -s "$w/number" ] && break; sleep 0.1; done
  [ -s "$w/number" ] || { echo "FAIL: the $mode display did not start"; fail=1; continue; }
  display=:$(cat "$w/number")
  start_app "$display" "$w/out-$mode" "$w/err-$mode" "$app"
  wait_exit "$app_pid" 60
  said=$(cat "$w/err-$mode")
  if [ "$status" != 1 ] || [ "$(grep -c . <<<"$said")" != 1 ] || ! grep -qF "'$display'" <<<"$said" ||
     ! grep -qF "$says" <<<"$said"; then
    echo "FAIL: a $mode display ended the start with status '$status', saying:"; printf '%s\n' "$said"
    [ "$status" = "still running" ] && kill -9 "$app_pid" 2>/dev/null
    fail=1
  else
    echo "ok: $mode: $said"
  fi
  kill "${session_servers[-1]}" 2>/dev/null
done
[ $fail -eq 0 ] && echo "wallpaper broken display: passed"
exit $fail
