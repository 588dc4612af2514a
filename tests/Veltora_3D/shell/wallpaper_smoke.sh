#!/usr/bin/env bash
# The wallpaper executable under a private Xvfb: it starts, prints its start-up lines (each of the
# shell's known forms), keeps running, and ends with status 0 on SIGTERM. Exits 77 (skipped) when
# Xvfb is missing or no display number is free; every wait is bounded.
set -u
app=$1
. "$(dirname "$0")/stop_wallpaper.sh"
if ! command -v Xvfb >/dev/null; then echo "skipped: Xvfb is not installed"; exit 77; fi
display=""
for n in $(seq 191 240); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "skipped: no free display number"; exit 77; }
work=$(mktemp -d)
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null
  kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
[ -e "/tmp/.X11-unix/X${display#:}" ] || { echo "skipped: Xvfb did not start"; exit 77; }

# A runtime folder and TMPDIR of its own: the single-instance socket lives there, and another
# wallpaper on this machine must not take this one's start for a second launch. A Wayland
# compositor of the caller's would get the wallpaper on its background instead.
mkdir -p "$work/run" "$work/tmp"
chmod 700 "$work/run"
env -u WAYLAND_DISPLAY DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run \
  TMPDIR=$work/tmp "$app" >"$work/out" 2>"$work/err" &
app_pid=$!
# Start-up ends with the enabled-state rule's rate and, once the view is on screen, the appear's.
for _ in $(seq 900); do
  [ "$(grep -c '^updateFps ' "$work/out")" -ge 5 ] && break
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
sleep 1
fail=0
if ! kill -0 "$app_pid" 2>/dev/null; then
  echo "FAIL: the wallpaper ended by itself"; fail=1
else
  stop_wallpaper "$app_pid"
  app_pid=""
  [ "$stop_status" = "0" ] || { echo "FAIL: SIGTERM ended it with status '${stop_status:-still running}'"; fail=1; }
fi
[ "$(grep -c '^updateFps [0-9]* \(true\|false\) \(true\|false\)$' "$work/out")" -ge 5 ] ||
  { echo "FAIL: fewer than 5 updateFps lines"; fail=1; }
[ "$(grep -c '^Battery Level: [0-9.]*% \(true\|false\)$' "$work/out")" -eq 2 ] ||
  { echo "FAIL: not exactly 2 battery lines at start-up"; fail=1; }
if grep -v -e '^updateFps ' -e '^Battery Level: ' -e '^powerSourceDidChange$' -e '^powerStateDidChange$' \
   -e '^deviceDidWake$' "$work/out" >/dev/null; then
  echo "FAIL: a line of no known form"; fail=1
fi
echo "--- standard output"; cat "$work/out"
echo "--- standard error"; cat "$work/err"
[ $fail -eq 0 ] && echo "wallpaper smoke: passed"
exit $fail
