#!/usr/bin/env bash
# The end of an X session under the running wallpaper: the X server killed under it, under a
# window manager (jwm, openbox) once it runs, and at moments of its start (before, while and after
# its application object is made); run through sway_run.sh, the compositor ending under it (with
# SWAY_XWAYLAND=1 while Qt is on its XWayland, else on Wayland itself). Each time it ends with
# status 1 and one line on standard error naming the display, with no crash, no sanitizer report
# and no core file. Exits 77 (skipped) without Xvfb or either manager; every wait is bounded.
set -u
app=$(realpath "$1")
support=$(dirname "$0")/../../support
. "$support/x11.sh"
. "$support/app.sh"
cd "$work" || exit 1
ulimit -c unlimited 2>/dev/null

# reference [ENV...]: what a start says on standard error whatever happens next (a start that runs
# until SIGTERM), kept in $work/start-says; the session's end adds one line to it.
reference() {
  app_start reference env "$@" "$app"
  app_wait_started 120 || { fail "the wallpaper did not start"; app_show_err; exit 1; }
  app_stop
  cp "$app_err" "$work/start-says"
}

# judge CASE BEFORE [DISPLAY...]: status 1 and one line naming the display (one of them;
# $DISPLAY) after the first BEFORE lines of the program's standard error, besides what a start says.
judge() {
  local said displays=("${@:3}") d names=() ok=yes
  [ ${#displays[@]} -gt 0 ] || displays=("$DISPLAY")
  for d in "${displays[@]}"; do names+=(-e "$d"); done
  said=$(tail -n +"$(($2 + 1))" "$app_err" | grep -vxF -f "$work/start-says")
  [ "$status" == 1 ] || ok=no
  [ "$(printf '%s\n' "$said" | grep -c .)" == 1 ] || ok=no
  grep -qF "${names[@]}" <<<"$said" || ok=no
  grep -q 'Sanitizer\|runtime error' "$app_err" && ok=no
  compgen -G "$work/core*" >/dev/null && ok=no
  if [ $ok == yes ]; then
    echo "ok: $1: status 1, $said"
  else
    fail "$1: status '$status', said:"; printf '%s\n' "$said"
    rm -f "$work"/core*
  fi
}

if [ -n "${SWAYSOCK:-}" ]; then
  # On XWayland the X display and the compositor go together: the line names either.
  if [ -n "${DISPLAY:-}" ]; then
    platform=xcb displays=("$DISPLAY" "$WAYLAND_DISPLAY") on=XWayland
  else
    platform=wayland displays=("$WAYLAND_DISPLAY") on=Wayland
  fi
  reference QT_QPA_PLATFORM=$platform
  app_start sway env QT_QPA_PLATFORM=$platform "$app"
  app_wait_running || { fail "the wallpaper did not start on $on"; app_show_err; exit 1; }
  before=$(wc -l <"$app_err")
  swaymsg exit >/dev/null 2>&1
  app_wait_end 30
  judge "the compositor ended under it on $on" "$before" "${displays[@]}"
  finish "wallpaper session end"
fi

managers=()
for manager in jwm openbox; do command -v "$manager" >/dev/null && managers+=("$manager"); done
[ ${#managers[@]} -gt 0 ] || skip "neither jwm nor openbox is installed"

# ends MANAGER WHEN: WHEN is "running" (its frame rate printed) or seconds after its code began.
ends() {
  local manager=$1 when=$2 mark server before
  mark=$(stack_mark)
  # Its number is not reused by another test's server while the wallpaper may still connect.
  x11_start_xvfb 640x480 unshared
  server=$server_pid
  if ! x11_start_wm "$manager"; then
    fail "$manager did not start"
  else
    app_start "end-$manager-$when" "$app"
    if [ "$when" == running ]; then
      app_wait_running || { fail "under $manager the wallpaper did not start"; app_show_err; end_since "$mark"; return; }
    else
      app_wait_caught 15 || { fail "the wallpaper never caught SIGTERM"; end_since "$mark"; return; }
      sleep "$when"  # the moment of the start the server ends at
    fi
    before=$(wc -l <"$app_err")
    kill -9 "$server"
    wait_end "$server" 30
    app_wait_end 30
    judge "the X server killed under $manager ($when)" "$before"
  fi
  end_since "$mark"
}

x11_start_xvfb 640x480
reference
for manager in "${managers[@]}"; do ends "$manager" running; done
for when in 0.05 0.3 0.6 1.5; do ends "${managers[0]}" "$when"; done
finish "wallpaper session end"
