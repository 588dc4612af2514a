#!/usr/bin/env bash
# Standard output that nobody reads (a full pipe whose reader never reads) neither holds the
# wallpaper's start nor its end: it puts its window on screen, and SIGTERM ends it within 2 s with
# status 0, its instance socket gone. Under a private Xvfb and session folders; exits 77 (skipped)
# when Xvfb, xwininfo or xprop is missing; every wait is bounded.
set -u
app=$1
support=$(dirname "$0")/../../support
. "$support/x11.sh"
. "$support/app.sh"
require_tools xwininfo xprop
x11_start_xvfb 640x480

# A FIFO filled up by a holder that keeps it open and never reads: the program's standard output.
mkfifo "$work/held.out"
python3 - "$work/held.out" "$work/full" <<'PY' &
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
started $!
wait_for 60 test -e "$work/full" || { fail "the pipe was not filled"; exit 1; }

viewable() { [ -n "$(app_windows)" ]; }

app_start held "$app"
check "with its output held the wallpaper puts a window on screen" yes "$(holds wait_while_alive "$app_pid" 90 viewable)"
app_stop 2
left=$(find "$work/runtime" "$work/tmp" -type s 2>/dev/null)
check "SIGTERM with its output held ends it" 0 "$status"
check "instance sockets left" "" "$left"
[ $failures -eq 0 ] || { echo "--- standard error"; head -c 2000 "$app_err"; }
finish "wallpaper stdout held"
