#!/usr/bin/env bash
# Reads a desktop-level window's X11 properties back with xprop under a private Xvfb.
# Exits 77 (skipped) when Xvfb or xprop is missing; every wait is bounded.
set -u
probe=$1
for tool in Xvfb xprop; do
  if ! command -v "$tool" >/dev/null; then echo "skipped: $tool is not installed"; exit 77; fi
done
display=""
for n in $(seq 91 140); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "skipped: no free display number"; exit 77; }
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
export DISPLAY=$display
coproc PROBE { timeout 30 "$probe"; }
if ! read -r -t 20 id <&"${PROBE[0]}"; then echo "probe printed no window id"; exit 1; fi
props=$(timeout 10 xprop -id "$id" _NET_WM_WINDOW_TYPE _NET_WM_STATE _NET_WM_DESKTOP)
echo >&"${PROBE[1]}"
wait "$PROBE_PID" 2>/dev/null
echo "$props"
fail=0
for want in _NET_WM_WINDOW_TYPE_DESKTOP _NET_WM_STATE_BELOW _NET_WM_STATE_SKIP_TASKBAR \
    _NET_WM_STATE_SKIP_PAGER _NET_WM_STATE_STICKY "_NET_WM_DESKTOP(CARDINAL) = 4294967295"; do
  grep -qF -- "$want" <<<"$props" || { echo "missing: $want"; fail=1; }
done
exit $fail
