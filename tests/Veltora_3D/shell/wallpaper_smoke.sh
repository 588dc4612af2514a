#!/usr/bin/env bash
# The wallpaper executable under a private Xvfb and session folders: it starts, prints its start-up
# lines (each of the shell's known forms), keeps running, and ends with status 0 on SIGTERM. Exits
# 77 (skipped) when Xvfb is missing or does not start; every wait is bounded.
set -u
app=$1
. "$(dirname "$0")/private_session.sh"
start_xvfb display
work=$session_work
start_app "$display" "$work/out" "$work/err" "$app"
wait_started "$app_pid" "$work/out" 90
sleep 1
fail=0
if ! kill -0 "$app_pid" 2>/dev/null; then
  echo "FAIL: the wallpaper ended by itself"; fail=1
else
  kill -TERM "$app_pid"
  wait_exit "$app_pid" 10
  [ "$status" = "0" ] || { echo "FAIL: SIGTERM ended it with status '$status'"; fail=1; }
fi
[ "$(grep -c '^updateFps [0-9]* \(true\|false\) \(true\|false\)$' "$work/out")" -ge 5 ] ||
  { echo "FAIL: fewer than 5 updateFps lines"; fail=1; }
[ "$(grep -c '^Battery Level: [0-9.]*% \(true\|false\)$' "$work/out")" -eq 2 ] ||
  { echo "FAIL: not exactly 2 battery lines at start-up"; fail=1; }
if grep -v -e '^updateFps ' -e '^Battery Level: ' -e '^powerSourceDidChange$' -e '^powerStateDidChange$' \
   -e '^deviceDidWake$' "$work/out" >/dev/null; then
  echo "FAIL: a line of no known form"; fail=1
fi
echo "--- standard output"; cat "$work/out"
echo "--- standard error"; cat "$work/err"
[ $fail -eq 0 ] && echo "wallpaper smoke: passed"
exit $fail
