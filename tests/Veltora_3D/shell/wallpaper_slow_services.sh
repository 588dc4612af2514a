#!/usr/bin/env bash
# The wallpaper beside slow and chattering services, under a private Xvfb and private buses:
# UPower, power-profiles-daemon and logind that answer nothing for their first 30 s hold neither
# its start (the window shows within 5 s more than without them) nor a lock (the screen saver's, then
# logind's once it answers, each followed within 1 s); then 1000 changes a second of UPower for
# 10 s hold no lock either, and standard output stays under 100 lines.
# Exits 77 (skipped) without Xvfb, dbus-daemon, xwininfo, xdotool, xprop or python3-dbus.
set -u
app=$1
here=$(dirname "$0")
support=$here/../../support
. "$support/x11.sh"
. "$support/bus.sh"
. "$support/app.sh"
require_tools dbus-daemon xwininfo xdotool xprop
/usr/bin/python3 -c 'import dbus, gi' 2>/dev/null || skip "python3-dbus is not installed"
x11_start_xvfb 320x240 unshared
bus_start_session
bus_start system-bus
export DBUS_SYSTEM_BUS_ADDRESS=$bus_address XDG_SESSION_ID=c1
# The bounds have room for a loaded machine, where a quiet one follows a lock in 100-300 ms; what
# waits on a service takes seconds (the lock) or the services' 30 s. The sanitized build passes a
# longer lock bound (LOCK_BOUND_MS). A lock may come during the scene's first frame: with the
# shader cache cold, as in this test's private cache folder, the software renderer compiles its
# programs at that frame's first draws (0.8 s on a quiet machine, 2 s beside a busy loop on each
# core), which the view spreads over several turns of the event loop, and the lock is followed
# between them.
readonly SLOW=30 LOCK_BOUND_MS=${LOCK_BOUND_MS:-1000} START_MORE_MS=5000

# ms_since START: whole milliseconds from START (an $EPOCHREALTIME) until now.
ms_since() { local now=${EPOCHREALTIME/./} then=${1/./}; echo $(((now - then) / 1000)); }
# show NAME: starts the wallpaper as NAME; shown is how many ms its window took to show. False
# (and a failure) when it never did.
show() {
  local from=$EPOCHREALTIME
  app_count_frames
  app_start "$1" env "${app_frames_env[@]}" "$app"
  app_wait_window 90 || return 1
  shown=$(ms_since "$from")
}
# lock WHAT SAY...: a lock said by SAY takes the window off the screen within the bound.
lock() {
  local what=$1 from took
  shift
  from=$EPOCHREALTIME
  "$@" true
  wait_for 30 x11_not_viewable "$window"
  took=$(ms_since "$from")
  echo "$what: the lock is followed after $took ms"
  check "$what: the lock is followed within $LOCK_BOUND_MS ms" yes "$([ "$took" -le $LOCK_BOUND_MS ] && echo yes || echo no)"
}
# unlock WHAT SAY...: the unlock said by SAY brings the window back, and it draws again. The next
# lock then meets a wallpaper that draws, not the first frame of a mode it has not drawn in before
# (on battery, once UPower answers), whose compiling the lock at the start already meets.
unlock() {
  local what=$1 before
  shift
  before=$(app_frames)
  "$@" false
  check_within 30 "$what: unlocked" IsViewable x11_map_state "$window"
  app_wait_frames_after $((before + 1)) 60 || fail "$what: no frames drawn after the unlock"
}
logind_lock() { services_say lock "$1"; }
services_say() { echo "$*" >&"$services_fd"; }
services_said() { grep -c "$1" "$work/services.out"; }
on_battery() { grep -q '^updateFps 30 true false$' "$app_out" && echo yes || echo no; }

# Without the services, the start the slow ones are measured against.
show base || finish "wallpaper slow services"
base=$shown
app_stop
echo "the window shows $base ms after the start without the services"

mkfifo "$work/services.in"
/usr/bin/python3 "$here/slow_services.py" $SLOW <"$work/services.in" >"$work/services.out" 2>"$work/services.err" &
started $!
exec {services_fd}>"$work/services.in"
wait_for 30 grep -q '^ready' "$work/services.out" || { cat "$work/services.err"; fail "the services did not start"; finish "wallpaper slow services"; }
screen_saver_start || skip "python3-dbus is not installed"

show slow || finish "wallpaper slow services"
slow=$shown
echo "the window shows $slow ms after the start beside services that do not answer yet"
check "the window shows before the services answer" 0 "$(services_said '^answered')"
check "services that do not answer add under $START_MORE_MS ms to the start" yes \
  "$([ $((slow - base)) -lt $START_MORE_MS ] && echo yes || echo "no, $((slow - base)) ms")"
# Locked, once it has started, while the services are silent: it draws nothing meanwhile.
app_wait_started 60 || fail "the start did not end"
lock "the screen saver, the services not answering" screen_saver_say

# Once they answer, every question asked of them is: logind's session is followed, and the
# battery is the providing source (the frame rate's line says so).
wait_for $((SLOW + 30)) grep -q "^answered .*GetAll /org/freedesktop/UPower/devices/battery_BAT0" "$work/services.out" ||
  fail "the battery was never asked for"
check_within 30 "on battery once UPower answers" yes on_battery

unlock "the screen saver" screen_saver_say
lock "logind, once it answers" logind_lock
unlock "logind" logind_lock

# A flood, with a lock said in the middle of it (which it stays until the flood is over).
lines=$(wc -l <"$app_out")
services_say flood 10 1000
wait_for 30 grep -q '^flooding' "$work/services.out" || fail "the flood did not begin"
lock "the screen saver, UPower saying 1000 changes a second" screen_saver_say
check "the lock was followed in the flood" 0 "$(services_said '^flooded')"
wait_for 60 grep -q '^flooded' "$work/services.out" || fail "the flood did not end"
grep '^flooded' "$work/services.out"
unlock "the screen saver, after the flood" screen_saver_say
check_that "the wallpaper runs after the flood" kill -0 "$app_pid"
check "standard output under 100 lines" yes "$([ "$(wc -l <"$app_out")" -lt 100 ] && echo yes || echo "no, $(wc -l <"$app_out")")"
echo "the flood and its lock added $(($(wc -l <"$app_out") - lines)) lines"
screen_saver_stop
app_stop
finish "wallpaper slow services"
