#!/usr/bin/env bash
# The wallpaper executable under a private Xvfb and session folders: it starts, prints its start-up
# lines (each of the shell's known forms), keeps running, and ends with status 0 on SIGTERM. Exits
# 77 (skipped) when Xvfb is missing; every wait is bounded.
set -u
app=$1
support=$(dirname "$0")/../../support
. "$support/x11.sh"
. "$support/app.sh"
x11_start_xvfb 640x480
app_start smoke "$app"
app_wait_started 90
running() { gone "$app_pid" && echo no || echo yes; }
check_holds 1 "it keeps running after its start" yes running
if ! gone "$app_pid"; then
  app_stop 10
  check "SIGTERM ends it" 0 "$status"
fi
check "at least 5 updateFps lines" yes \
  "$([ "$(grep -c '^updateFps [0-9]* \(true\|false\) \(true\|false\)$' "$app_out")" -ge 5 ] && echo yes || echo no)"
check "battery lines at start-up" 2 "$(grep -c '^Battery Level: [0-9.]*% \(true\|false\)$' "$app_out")"
check "lines of no known form" "" "$(grep -v -e '^updateFps ' -e '^Battery Level: ' -e '^powerSourceDidChange$' \
  -e '^powerStateDidChange$' -e '^deviceDidWake$' "$app_out")"
echo "--- standard output"; cat "$app_out"
echo "--- standard error"; cat "$app_err"
finish "wallpaper smoke"
