#!/usr/bin/env bash
# Standard output that nobody reads (a full pipe whose reader never reads) neither holds the
# wallpaper's start nor its end: it puts its window on screen, and SIGTERM ends it within 2 s with
# status 0, its instance socket gone. Under a private Xvfb and session folders; exits 77 (skipped)
# when Xvfb or xwininfo is missing or Xvfb does not start; every wait is bounded.
set -u
app=$1
. "$(dirname "$0")/private_session.sh"
command -v xwininfo >/dev/null || { echo "skipped: xwininfo is not installed"; exit 77; }
start_xvfb display
w=$session_work

# A FIFO filled up by a holder that keeps it open and never reads.
mkfifo "$w/held"
python3 - "$w/held" "$w/full" <<'PY' &
import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NONBLOCK)
try:
    while True:
        os.write(fd, b"x" * 4096)
except BlockingIOError:
    pass
open(sys.argv[2], "w").close()
time.sleep(3600)
PY
holder=$!
session_apps+=("$holder")
for _ in $(seq 100); do [ -e "$w/full" ] && break; sleep 0.1; done
[ -e "$w/full" ] || { echo "FAIL: the pipe was not filled"; exit 1; }

viewable() {
  local id
  for id in $(DISPLAY=$display xwininfo -root -tree 2>/dev/null | awk '/^ +0x/ && /\("veltora-wallpaper" / { print $1 }'); do
    DISPLAY=$display xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && return 0
  done
  return 1
}

fail=0
start_app "$display" "$w/held" "$w/err" "$app"
shown=no
until=$((SECONDS + 90))
while [ $SECONDS -lt $until ]; do
  viewable && { shown=yes; break; }
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
[ "$shown" = yes ] || { echo "FAIL: with its output held the wallpaper did not put a window on screen"; fail=1; }
kill -TERM "$app_pid" 2>/dev/null
wait_exit "$app_pid" 2
left=$(find "$w/runtime" "$w/tmp" -type s 2>/dev/null)
if [ "$status" != 0 ] || [ -n "$left" ]; then
  echo "FAIL: SIGTERM with its output held ended it with status '$status'${left:+, leaving $left}"
  if [ "$status" = "still running" ]; then
    command -v gdb >/dev/null && timeout 60 gdb -p "$app_pid" -batch -ex "thread apply all bt 20" 2>/dev/null | grep -E '^(Thread|#)'
    kill -9 "$app_pid" 2>/dev/null
  fi
  echo "--- standard error"; head -c 2000 "$w/err"
  fail=1
fi
[ $fail -eq 0 ] && echo "wallpaper stdout held: passed"
exit $fail
