# The program in the private session: its start with its output captured, the waits on it, its
# stop; where a test reads its windows, the queries of x11.sh.
# - Every wait ends early when the program has ended, and says so.
# - A stop that SIGTERM does not bring within its bound shows the threads' stacks and fails.
[ -n "${support_app_sourced:-}" ] && return 0
support_app_sourced=1
. "$(dirname "${BASH_SOURCE[0]}")/core.sh"

# app_start NAME PROGRAM [ARGS...]: PROGRAM in the background, its standard output in
# $work/NAME.out and error in $work/NAME.err (app_out, app_err), its pid in app_pid.
app_start() {
  app_out=$work/$1.out app_err=$work/$1.err
  shift
  "$@" >"$app_out" 2>"$app_err" </dev/null &
  app_pid=$!
  started $app_pid
}
# app_show_err: the program's standard error (its start at most, when it is long).
app_show_err() { echo "--- standard error"; head -c 4000 "$app_err"; }

# app_wait_running [SECONDS]: it has printed its frame rate (its instance socket listens by then);
# false when it ended first or never did within SECONDS (90).
app_wait_running() { wait_while_alive "$app_pid" "${1:-90}" grep -q '^updateFps ' "$app_out"; }
# app_wait_started [SECONDS]: it has printed its start-up (the enabled-state rule's rate and, once
# the view is on screen, the appear's: five updateFps lines).
app_wait_started() { wait_while_alive "$app_pid" "${1:-90}" support_updates 5; }
support_updates() { [ "$(grep -c '^updateFps ' "$app_out")" -ge "$1" ]; }
# app_wait_caught SIGNO [SECONDS]: it catches the signal numbered SIGNO, which the program
# arranges as its first act; before that the dynamic loader is still at work and no program can
# answer a signal.
app_wait_caught() { wait_while_alive "$app_pid" "${2:-30}" support_catches "$app_pid" "$1"; }
support_catches() {
  local mask
  mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$1/status" 2>/dev/null)
  [ -n "$mask" ] && (( (0x$mask >> ($2 - 1)) & 1 ))
}
# app_wait_window [SECONDS]: its desktop-type window is viewable; sets window (0x...). A failure,
# with its standard error shown, when none comes within SECONDS (90).
app_wait_window() {
  window=""
  wait_while_alive "$app_pid" "${1:-90}" support_desktop_window_viewable && return 0
  fail "no desktop window appeared"
  app_show_err
  return 1
}
support_desktop_window_viewable() {
  local id
  for id in $(xdotool search --pid "$app_pid" 2>/dev/null); do
    xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DESKTOP && window=$(printf '0x%x' "$id")
  done
  [ -n "$window" ] && [ "$(x11_map_state "$window")" == IsViewable ]
}
# app_item_in_tray: the status item is in the tray of tray_pid: a viewable window of the
# program's inside one of the tray's (Qt marks every window of its own as an XEmbed client, so
# that alone tells nothing).
app_item_in_tray() {
  local id w tray
  tray=$(for id in $(xdotool search --pid "$tray_pid" 2>/dev/null); do printf '0x%x\n' "$id"; done)
  [ -n "$tray" ] || return 1
  for id in $(xdotool search --pid "$app_pid" 2>/dev/null); do
    w=$(printf '0x%x' "$id")
    [ "$(x11_map_state "$w")" == IsViewable ] || continue
    while [ -n "$w" ] && ! xwininfo -tree -id "$w" | grep -q 'Parent window id: .*(the root window)'; do
      w=$(xwininfo -tree -id "$w" | awk '/Parent window id/ {print $4}')
      grep -Fxq "$w" <<<"$tray" && return 0
    done
  done
  return 1
}
# app_lock_unlock: a lock said by the screen saver (bus.sh) takes the desktop window off the
# screen, and the unlock brings it back.
app_lock_unlock() {
  screen_saver_say true
  check_within 30 "locked" IsUnMapped x11_map_state "$window"
  screen_saver_say false
  check_within 30 "unlocked" IsViewable x11_map_state "$window"
}

# app_wait_end SECONDS: waits for it to end by itself; status is its exit status, or "still
# running" when it did not (its threads' stacks shown, and it killed).
app_wait_end() { wait_end_shown "$app_pid" "$1" "the program"; }
# app_stop [SECONDS]: SIGTERM; a failure, with the threads' stacks, when it still runs SECONDS
# (20) later. status is its exit status.
app_stop() {
  [ -n "${app_pid:-}" ] || return 0
  local seconds=${1:-20}
  end_process "$app_pid" "$seconds" "the program" || fail "SIGTERM left the program running for $seconds s"
  app_pid=""
}
