#!/usr/bin/env bash
# One wallpaper per user and display: with the same user and runtime folder, a start on a second
# display runs a wallpaper of its own, while a second start on the first display hands over to
# the one running there and ends. Private Xvfbs and session folders; exits 77 (skipped) when Xvfb
# is missing or does not start; every wait is bounded.
set -u
app=$1
. "$(dirname "$0")/private_session.sh"
start_xvfb first
start_xvfb second
w=$session_work

# Running once its start-up has printed the frame rate (the reopen socket listens by then).
wait_running() {
  for _ in $(seq 900); do
    grep -q '^updateFps ' "$2" && return 0
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

fail=0
start_app "$first" "$w/a.out" "$w/a.err" "$app"
a=$app_pid
wait_running "$a" "$w/a.out" || { echo "FAIL: the wallpaper on $first did not start"; cat "$w/a.err"; exit 1; }

start_app "$second" "$w/b.out" "$w/b.err" "$app"
b=$app_pid
if ! wait_running "$b" "$w/b.out"; then
  echo "FAIL: the start on $second did not run a wallpaper of its own"; cat "$w/b.err"; fail=1
fi

start_app "$first" "$w/c.out" "$w/c.err" "$app"
wait_exit "$app_pid" 30
[ "$status" = "0" ] || { echo "FAIL: the second start on $first ended with status '$status'"; fail=1; }
grep -q 'is already running' "$w/c.err" || { echo "FAIL: the second start on $first was not handed over"; cat "$w/c.err"; fail=1; }

for pid in "$a" "$b"; do
  kill -TERM "$pid" 2>/dev/null
  wait_exit "$pid" 20
  [ "$status" = "0" ] || { echo "FAIL: SIGTERM ended $pid with status '$status'"; fail=1; }
done
[ $fail -eq 0 ] && echo "wallpaper instances: passed"
exit $fail
