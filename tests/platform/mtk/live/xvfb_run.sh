#!/usr/bin/env bash
# Runs a test program under a private Xvfb. Exits 77 (skipped) when Xvfb is missing or does not
# start; every wait is bounded.
# - The server picks a free display number itself and names it (-displayfd): a number found free
#   by looking could be taken by a parallel test before the server binds it.
set -u
program=$1
shift
if ! command -v Xvfb >/dev/null; then echo "skipped: Xvfb is not installed"; exit 77; fi
work=$(mktemp -d "${TMPDIR:-/tmp}/xvfb-run.XXXXXX")
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; }
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
# The number comes once the server accepts clients; 30 s for a loaded machine.
for _ in $(seq 300); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "skipped: Xvfb did not start"; tail -n 5 "$work/xvfb.log"; exit 77
fi
export DISPLAY=":$(head -n 1 "$work/display")" QT_QPA_PLATFORM=xcb
timeout 60 "$program" "$@"
