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
  # There before the program starts: a wait reads them at once.
  : >"$app_out"
  : >"$app_err"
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
# app_windows: the program's viewable windows (of its class and pid), one id (0x...) a line; with
# "top", only those not inside another of its own (the scene's view is inside the desktop window).
app_windows() {
  local w parent
  for w in $(xwininfo -root -tree 2>/dev/null | awk '/^ +0x/ && /\("veltora-wallpaper" / { print $1 }'); do
    x11_owned_by "$w" "$app_pid" && x11_viewable "$w" || continue
    if [ "${1:-}" == top ]; then
      parent=$(xwininfo -tree -id "$w" 2>/dev/null | awk '/Parent window id/ { print $4 }')
      x11_owned_by "$parent" "$app_pid" && continue
    fi
    echo "$w"
  done
}
# app_window KIND: the first of its viewable windows of that kind: "icon" (at most 64 x 64, the
# status item) or "menu" (one no manager manages, wider than that and narrower than the screen).
app_window() {
  local w x y width height screen
  read -r _ _ screen _ <<<"$(x11_screen_geometry)"
  for w in $(app_windows); do
    read -r x y width height <<<"$(x11_geometry "$w")"
    # (A window may go between the list and the look at it.)
    [ -n "$height" ] || continue
    case $1 in
      icon) [ "$width" -le 64 ] && [ "$height" -le 64 ] ;;
      menu) [ "$width" -gt 64 ] && [ "$width" -lt "$screen" ] && x11_is_unmanaged "$w" ;;
    esac && { echo "$w"; return 0; }
  done
  return 1
}
# app_open_menu: a click on the status item opens its menu; sets menu (its id). A failure, and
# false, when there is no item or the click opens nothing.
app_open_menu() {
  local icon x y w h
  menu=""
  support_icon_found() { icon=$(app_window icon); }
  wait_while_alive "$app_pid" 60 support_icon_found || { fail "no status item in the tray"; return 1; }
  read -r x y w h <<<"$(x11_geometry "$icon")"
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
  support_menu_found() { menu=$(app_window menu); }
  wait_while_alive "$app_pid" 60 support_menu_found || { fail "a click on the status item opened no menu"; return 1; }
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
# app_cpu_ticks: its user and system time so far, in clock ticks. app_memory: its resident and
# peak resident memory, "RSS HWM" in KiB.
app_cpu_ticks() { awk '{print $14 + $15}' "/proc/$app_pid/stat"; }
app_memory() { awk '/^VmRSS:/ {r = $2} /^VmHWM:/ {h = $2} END {print r, h}' "/proc/$app_pid/status"; }
# Frames counted at the program's buffer swaps by Mesa's HUD (dumped to a file, never drawn):
# app_count_frames, then app_start NAME env "${app_frames_env[@]}" PROGRAM... counts them afresh.
# app_frames: the HUD's lines so far, one for each 0.1 s period that had frames; app_frames_drawn:
# the frames themselves. app_wait_frames_after N SECONDS: more than N lines, within SECONDS.
app_count_frames() {
  rm -rf "$work/hud"
  mkdir -p "$work/hud"
  app_frames_env=(GALLIUM_HUD=fps GALLIUM_HUD_VISIBLE=false "GALLIUM_HUD_DUMP_DIR=$work/hud" GALLIUM_HUD_PERIOD=0.1)
}
app_frames() { [ -f "$work/hud/fps" ] && wc -l <"$work/hud/fps" || echo 0; }
app_frames_drawn() { [ -f "$work/hud/fps" ] && awk '{s += $1 * 0.1} END {printf "%.0f", s}' "$work/hud/fps" || echo 0; }
app_wait_frames_after() { wait_while_alive "$app_pid" "$2" support_frames_after "$1"; }
support_frames_after() { [ "$(app_frames)" -gt "$1" ]; }
# app_wakeups: the voluntary context switches of all its threads so far. A thread asleep (in poll,
# on a futex) adds one each time it is woken and sleeps again, whatever woke it; being pre-empted
# on a loaded machine counts among the involuntary ones, so the number does not grow with the
# machine's load as a sample of run times would.
app_wakeups() {
  cat "/proc/$app_pid/task/"*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ {n += $2} END {print n + 0}'
}
# app_wait_quiet SECONDS: waits for a span of 5 s with at most one wakeup (the last frames and a
# lock's own work are over); false when none came within SECONDS.
app_wait_quiet() {
  local deadline before
  support_deadline deadline "$1"
  while support_before "$deadline"; do
    before=$(app_wakeups)
    sleep 5  # the span measured
    [ $(($(app_wakeups) - before)) -le 1 ] && return 0
    gone "$app_pid" && return 1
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
