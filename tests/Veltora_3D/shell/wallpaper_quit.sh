#!/usr/bin/env bash
# The wallpaper quits with status 0 on SIGTERM, SIGINT or SIGHUP at any moment of its start and
# once it runs, under a private Xvfb and session folders, and leaves no instance socket behind:
# each case starts it afresh and signals it that long after its own code began (the time the
# dynamic loader takes first is the machine's, and no program's). A start made long (a clock font
# name of 50 MB in the settings) still ends within a few seconds of SIGTERM. Exits 77 (skipped)
# when Xvfb is missing; every wait is bounded.
set -u
app=$1
support=$(dirname "$0")/../../support
. "$support/x11.sh"
. "$support/app.sh"
x11_start_xvfb 640x480
sockets() { find "$work/runtime" "$work/tmp" -type s 2>/dev/null; }
for signal_after in TERM:0.05 TERM:0.1 TERM:0.2 TERM:0.5 INT:0.1 INT:0.5 HUP:0.1 HUP:0.5 HUP:running TERM:long; do
  signal=${signal_after%%:*}
  after=${signal_after#*:}
  settings=$XDG_CONFIG_HOME/veltora/defaults.json
  if [ "$after" = long ]; then
    mkdir -p "$(dirname "$settings")"
    python3 -c 'import json; print(json.dumps({"clockFont": "x" * 50_000_000}))' >"$settings"
  fi
  app_start "$signal-$after" "$app"
  number=$(kill -l "$signal")
  app_wait_caught "$number" || { fail "the wallpaper never caught SIG$signal"; end_process "$app_pid" 5; continue; }
  # The moment of the start the signal comes at.
  case $after in
    running) app_wait_running ;;
    long) sleep 1 ;;
    *) sleep "$after" ;;
  esac
  kill -"$signal" "$app_pid" 2>/dev/null
  # A quit has nothing to wait for at any moment of the start: a few seconds on a loaded machine.
  limit=30
  [ "$after" = long ] && limit=6
  app_wait_end "$limit"
  rm -f "$settings"
  left=$(sockets)
  check "SIG$signal ($after): the status" 0 "$status"
  check "SIG$signal ($after): instance sockets left" "" "$left"
  if [ "$status" != 0 ] || [ -n "$left" ]; then
    app_show_err
    rm -f $left
  fi
done
finish "wallpaper quit"
