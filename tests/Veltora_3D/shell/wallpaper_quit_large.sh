#!/usr/bin/env bash
# SIGTERM ends the wallpaper within a few seconds on a 3840x2160 screen beside two busy loops per
# core, where a frame of the software rasteriser takes seconds: the frame in flight is abandoned,
# not awaited. Three starts, each signalled once it draws. Under a private Xvfb; exits 77
# (skipped) when Xvfb is missing or does not start; every wait is bounded.
set -u
app=$1
support=$(dirname "$0")/../../support
. "$support/x11.sh"
. "$support/app.sh"
x11_start_xvfb 3840x2160
busy_loops
busy_loops
sockets() { find "$work/runtime" "$work/tmp" -type s 2>/dev/null; }
for round in 1 2 3; do
  app_start "large-$round" "$app"
  app_wait_started 240 || { fail "round $round: the wallpaper did not start drawing"; app_show_err; app_stop 30; continue; }
  before=${EPOCHREALTIME/./}
  kill -TERM "$app_pid"
  # The program's part of the end: its threads have ended (the main one is a zombie) once the
  # kernel frees its memory. That freeing comes last, outside the program, and on a machine whose
  # cores are all busy it can take seconds more before the process is reaped.
  wait_for 10 gone "$app_pid"
  threads_ended=$(( (${EPOCHREALTIME/./} - before) / 1000 ))
  app_wait_end 30
  reaped=$(( (${EPOCHREALTIME/./} - before) / 1000 ))
  check "round $round: SIGTERM's status" 0 "$status"
  check_that "round $round: its threads ended within 2 s of SIGTERM ($threads_ended ms; reaped after $reaped ms)" \
    test "$threads_ended" -le 2000
  check "round $round: instance sockets left" "" "$(sockets)"
done
finish "wallpaper quit on a large screen"
