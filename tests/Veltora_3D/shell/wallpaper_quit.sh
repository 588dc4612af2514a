#!/usr/bin/env bash
# The wallpaper quits with status 0 on SIGTERM, SIGINT or SIGHUP at any moment of its start and
# once it runs, under a private Xvfb and session folders, and leaves no instance socket behind:
# each case starts it afresh and signals it that long after its own code began (the time the
# dynamic loader takes first is the machine's, and no program's). A start made long (a clock font
# name of 50 MB in the settings) still ends within a few seconds of SIGTERM. Exits 77 (skipped)
# when Xvfb is missing or does not start; every wait is bounded.
set -u
app=$1
. "$(dirname "$0")/private_session.sh"
start_xvfb display
fail=0
sockets() { find "$session_work/runtime" "$session_work/tmp" -type s 2>/dev/null; }
for signal_after in TERM:0.05 TERM:0.1 TERM:0.2 TERM:0.5 INT:0.1 INT:0.5 HUP:0.1 HUP:0.5 HUP:running TERM:long; do
  signal=${signal_after%%:*}
  after=${signal_after#*:}
  out=$session_work/out-$signal-$after
  err=$session_work/err-$signal-$after
  settings=$session_work/config/veltora/defaults.json
  if [ "$after" = long ]; then
    mkdir -p "$(dirname "$settings")"
    python3 -c 'import json; print(json.dumps({"clockFont": "x" * 50_000_000}))' >"$settings"
  fi
  start_app "$display" "$out" "$err" "$app"
  number=$(kill -l "$signal")
  wait_caught "$app_pid" "$number" || { echo "FAIL: the wallpaper never caught SIG$signal"; fail=1; continue; }
  case $after in
    running)
      wait_running "$app_pid" "$out" ;;
    long) sleep 1 ;;
    *) sleep "$after" ;;
  esac
  kill -"$signal" "$app_pid" 2>/dev/null
  # A quit has nothing to wait for at any moment of the start: a few seconds on a loaded machine.
  limit=30
  [ "$after" = long ] && limit=6
  wait_exit "$app_pid" "$limit"
  rm -f "$settings"
  left=$(sockets)
  if [ "$status" = "0" ] && [ -z "$left" ]; then
    echo "SIG$signal ($after): status 0"
  else
    echo "FAIL: SIG$signal ($after) ended it with status '$status'${left:+, leaving $left}"
    echo "--- standard error"; head -c 2000 "$err"
    [ "$status" = "still running" ] && kill -9 "$app_pid" 2>/dev/null
    rm -f $left
    fail=1
  fi
done
[ $fail -eq 0 ] && echo "wallpaper quit: passed"
exit $fail
