#!/usr/bin/env bash
# The wallpaper quits with status 0 on SIGTERM or SIGINT at any moment of its start, under a
# private Xvfb and session folders: each case starts it afresh and signals it that long after its
# own code began (the time the dynamic loader takes first is the machine's, and no program's).
# Exits 77 (skipped) when Xvfb is missing or does not start; every wait is bounded.
set -u
app=$1
. "$(dirname "$0")/private_session.sh"
start_xvfb display
fail=0
for signal_after in TERM:0.05 TERM:0.1 TERM:0.2 TERM:0.5 INT:0.1 INT:0.5; do
  signal=${signal_after%%:*}
  after=${signal_after#*:}
  out=$session_work/out-$signal-$after
  err=$session_work/err-$signal-$after
  start_app "$display" "$out" "$err" "$app"
  number=$(kill -l "$signal")
  wait_caught "$app_pid" "$number" || { echo "FAIL: the wallpaper never caught SIG$signal"; fail=1; continue; }
  sleep "$after"
  kill -"$signal" "$app_pid" 2>/dev/null
  wait_exit "$app_pid" 30
  if [ "$status" = "0" ]; then
    echo "SIG$signal after $after s: status 0"
  else
    echo "FAIL: SIG$signal after $after s ended it with status '$status'"
    echo "--- standard error"; cat "$err"
    [ "$status" = "still running" ] && kill -9 "$app_pid" 2>/dev/null
    fail=1
  fi
done
[ $fail -eq 0 ] && echo "wallpaper quit: passed"
exit $fail
