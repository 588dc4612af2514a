#!/usr/bin/env bash
# The end of an X session under the running wallpaper: the X server killed under it, under a
# window manager (jwm, openbox) once it runs, and at moments of its start (before, while and after
# its application object is made); run through sway_run.sh, the compositor ending under it (with
# SWAY_XWAYLAND=1 while Qt is on its XWayland, else on Wayland itself). Each time it ends with status 1 and one line on standard error
# naming the display, with no crash, no sanitizer report and no core file. Exits 77 (skipped)
# without Xvfb or either manager; every wait is bounded.
set -u
app=$(realpath "$1")
here=$(realpath "$(dirname "$0")")
. "$here/private_session.sh"
# What a start may say whatever happens next; the session's end adds one line to it.
notes='^veltora-wallpaper: (no (system|session) bus|the OpenGL renderer is a software rasteriser|no system tray)'

# judge CASE ERR BEFORE [DISPLAY...]: status 1 and one line naming the display (one of them;
# $DISPLAY) after the first BEFORE lines of ERR.
judge() {
  local said displays=("${@:4}") d names=()
  [ ${#displays[@]} -gt 0 ] || displays=("$DISPLAY")
  for d in "${displays[@]}"; do names+=(-e "$d"); done
  said=$(tail -n +"$(($3 + 1))" "$2" | grep -Ev "$notes")
  if [ "$status" != 1 ] || [ "$(printf '%s\n' "$said" | grep -c .)" != 1 ] || ! grep -qF "${names[@]}" <<<"$said" ||
     grep -q 'Sanitizer\|runtime error' "$2" || compgen -G "$PWD/core*" >/dev/null; then
    echo "FAIL: $1: status '$status', said:"; printf '%s\n' "$said"
    rm -f "$PWD"/core*
    return 1
  fi
  echo "ok: $1: status 1, $said"
}

if [ -n "${SWAYSOCK:-}" ]; then
  cd "$TMPDIR" || exit 1
  ulimit -c unlimited 2>/dev/null
  mkdir -p config
  # On XWayland the X display and the compositor go together: the line names either.
  if [ -n "${DISPLAY:-}" ]; then
    platform=xcb displays=("$DISPLAY" "$WAYLAND_DISPLAY") on=XWayland
  else
    platform=wayland displays=("$WAYLAND_DISPLAY") on=Wayland
  fi
  QT_QPA_PLATFORM=$platform XDG_CONFIG_HOME=$PWD/config "$app" >out 2>err &
  pid=$!
  wait_running "$pid" out || { echo "FAIL: the wallpaper did not start on $on"; cat err; kill -9 "$pid"; exit 1; }
  before=$(wc -l <err)
  swaymsg exit >/dev/null 2>&1
  status="still running"
  for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || { wait "$pid"; status=$?; break; }; sleep 0.1; done
  [ "$status" = "still running" ] && kill -9 "$pid"
  judge "the compositor ended under it on $on" err "$before" "${displays[@]}" && echo "wallpaper session end: passed"
  exit
fi
# shellcheck source=../../platform/appkit/x11_session.sh
. "$here/../../platform/appkit/x11_session.sh"
trap 'session_cleanup; x11_cleanup' EXIT
managers=()
for manager in jwm openbox; do command -v "$manager" >/dev/null && managers+=("$manager"); done
[ ${#managers[@]} -gt 0 ] || x11_skip "neither jwm nor openbox is installed"
cd "$x11_work" || exit 1
ulimit -c unlimited 2>/dev/null

fail=0
# ends MANAGER WHEN: WHEN is "running" (its frame rate printed) or seconds after its code began.
ends() {
  local manager=$1 when=$2 out=$x11_work/out-$1-$2 err=$x11_work/err-$1-$2
  rm -f "$x11_work/display"  # so the new server's number is read, not the last one's
  # Its number is not reused by another test's server while the wallpaper may still connect.
  x11_start_xvfb 1024x768 unshared
  local server=${x11_pids[-1]}
  x11_start_wm "$manager" || { fail=1; return; }
  start_app "$DISPLAY" "$out" "$err" "$app"
  if [ "$when" = running ]; then
    wait_running "$app_pid" "$out" || { echo "FAIL: under $manager the wallpaper did not start"; cat "$err"; fail=1; return; }
  else
    wait_caught "$app_pid" 15 || { echo "FAIL: the wallpaper never caught SIGTERM"; fail=1; return; }
    sleep "$when"
  fi
  local before
  before=$(wc -l <"$err")
  kill -9 "$server"
  wait "$server" 2>/dev/null
  wait_exit "$app_pid" 30
  judge "the X server killed under $manager ($when)" "$err" "$before" || fail=1
  [ "$status" = "still running" ] && kill -9 "$app_pid" 2>/dev/null
  kill "${x11_pids[-1]}" 2>/dev/null  # the manager
}

for manager in "${managers[@]}"; do ends "$manager" running; done
for when in 0.05 0.3 0.6 1.5; do ends "${managers[0]}" "$when"; done
[ $fail -eq 0 ] && echo "wallpaper session end: passed"
exit $fail
