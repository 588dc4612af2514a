#!/usr/bin/env bash
# Runs a test program under a private Xvfb. Exits 77 (skipped) when Xvfb is missing or no display
# number is free; every wait is bounded.
set -u
program=$1
shift
if ! command -v Xvfb >/dev/null; then echo "skipped: Xvfb is not installed"; exit 77; fi
display=""
for n in $(seq 141 190); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "skipped: no free display number"; exit 77; }
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
[ -e "/tmp/.X11-unix/X${display#:}" ] || { echo "skipped: Xvfb did not start"; exit 77; }
export DISPLAY=$display QT_QPA_PLATFORM=xcb
timeout 60 "$program" "$@"
