#!/usr/bin/env bash
# The wallpaper and the buses it meets, under a private Xvfb and session folders: a session bus
# daemon that is stopped (SIGSTOP), a socket that accepts and never answers, and one that refuses
# its first connection and never answers the later ones (a bus that refused the start's first
# look, then was started and stopped) neither hold its start nor its SIGTERM, nor pass silently
# (one line names the bus and says the toolkit's own uses of it stay off); the stopped bus is
# followed once it goes on (a lock said over it pauses the wallpaper). One that answers keeps the
# toolkit's uses: the status item goes on a tray over D-Bus. Paused by a lock (a screen saver on a
# private session bus), it sleeps: at most one wakeup in 5 s over 30 s, with a system bus and
# without one. Exits 77 (skipped) without Xvfb, dbus-daemon, xwininfo, xprop, python3-dbus or
# python3-gi; every wait is bounded.
set -u
app=$1
support=$(dirname "$0")/../../support
. "$support/x11.sh"
. "$support/bus.sh"
. "$support/app.sh"
require_tools dbus-daemon xwininfo xprop
/usr/bin/python3 -c 'import dbus' 2>/dev/null || skip "python3-dbus is not installed"
/usr/bin/python3 -c 'import gi' 2>/dev/null || skip "python3-gi is not installed"
x11_start_xvfb 640x480

# viewable: how many of the wallpaper's top-level windows are viewable.
viewable() { app_windows top | grep -c .; }

# wait_viewable COUNT: waits (at most 60 s) until COUNT of its windows are viewable (0, or "some").
wait_viewable() { wait_for 60 viewable_count "$1"; }
viewable_count() {
  case $1:$(viewable) in
    0:0 | some:[1-9]*) return 0 ;;
  esac
  return 1
}

# lock: the screen saver says locked until the wallpaper's window goes, at most 60 s.
lock() { screen_saver_lock_until 60 viewable_count 0; }

# said_once CASE LINE: one line of the wallpaper's standard error is LINE (after its name).
said_once() { check_within 60 "$1: said once: $2" 1 said_count "$2"; }
said_count() { grep -cxF -- "$(basename "$app"): $1" "$app_err"; }
toolkit_off="the toolkit's own uses of it (accessibility, the tray over D-Bus) stay off"
# The line of a session bus at DBUS_SESSION_BUS_ADDRESS that does not answer at the start.
silent_line() {
  echo "the session bus at $DBUS_SESSION_BUS_ADDRESS does not answer: its services are followed from when it answers, and $toolkit_off"
}
# The line of a session bus that is not there, or refuses, at the start.
missing_line() { echo "no session bus: screen saver lock and unlock are watched from when it appears, and $toolkit_off"; }

# What is tested here ends before the stop: the wallpaper is killed.
stop_app() {
  kill -9 "$app_pid" 2>/dev/null
  wait_end "$app_pid" 30
}
# sigterm_ends CASE: SIGTERM ends the wallpaper within its bound, with status 0.
sigterm_ends() {
  app_stop
  check "$1: the status after SIGTERM" 0 "$status"
}

# start_case CASE: the wallpaper started with the buses of the environment and is running; false
# (and a failure) when its start held.
start_case() {
  app_start "$1" "$app"
  if app_wait_running && wait_viewable some; then return 0; fi
  fail "$1: the start held (or ended)"
  app_show_err
  stop_app
  return 1
}

export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus/socket"

# A stopped session bus: the start goes on, one line says so, and the bus is followed once it
# goes on.
bus_start stopped-bus alone
stopped_bus=$bus_pid
# A stopped daemon ends only once it goes on again.
on_exit 'kill -CONT "$stopped_bus" 2>/dev/null'
kill -STOP "$stopped_bus"
export DBUS_SESSION_BUS_ADDRESS=$bus_address
# state PID: its state letter (T: stopped).
state() { awk '{ sub(/.*\) /, ""); print $1 }' "/proc/$1/stat" 2>/dev/null || echo gone; }
if start_case stopped; then
  said_once "stopped session bus" "$(silent_line)"
  check "stopped session bus: its daemon is still stopped" T "$(state "$stopped_bus")"
  kill -CONT "$stopped_bus"
  screen_saver_start
  check "stopped session bus: a lock over it once it went on pauses the wallpaper" yes "$(holds lock)"
  screen_saver_stop
  sigterm_ends "stopped session bus"
fi

# Sockets that close their first REFUSED connections at once (read as no bus) and accept the
# later ones, never answering: "CASE REFUSED LINE", LINE the function that says the line wanted.
for case in "silent 0 silent_line" "refused-then-silent 1 missing_line"; do
  read -r name refused line <<<"$case"
  /usr/bin/python3 "$support_dir/silent_bus.py" "$work/$name-bus" "$refused" &
  started $!
  wait_for 60 test -S "$work/$name-bus"
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/$name-bus"
  if start_case "$name"; then
    said_once "$name session bus" "$($line)"
    sigterm_ends "$name session bus"
  fi
done

# A session bus that answers: the toolkit's own uses of it stay on, the status item is on a tray
# over D-Bus.
bus_start session-bus
export DBUS_SESSION_BUS_ADDRESS=$bus_address
/usr/bin/python3 "$support_dir/tray_watcher.py" >"$work/tray-watcher.log" 2>&1 &
tray_watcher=$!
started $tray_watcher
wait_while_alive $tray_watcher 60 grep -qx ready "$work/tray-watcher.log" || { fail "the tray watcher did not start"; cat "$work/tray-watcher.log"; }
tray_item() { grep -c '^item ' "$work/tray-watcher.log"; }
if start_case answering; then
  check_within 60 "answering session bus: status items on the tray over D-Bus" 1 tray_item
  check "answering session bus: lines of the toolkit's uses" 0 "$(grep -c "$toolkit_off" "$app_err")"
  sigterm_ends "answering session bus"
fi
end_quietly $tray_watcher 10

# Paused by a lock: asleep, with and without a system bus.
bus_start system-bus
system_bus=$bus_address
for system in with without; do
  export DBUS_SYSTEM_BUS_ADDRESS=$system_bus
  [ $system = without ] && DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus/socket"
  screen_saver_start
  start_case "paused-$system" || { screen_saver_stop; continue; }
  if ! lock; then
    fail "paused $system a system bus: the lock does not pause the wallpaper"
  elif ! app_wait_quiet 60; then
    fail "paused $system a system bus: never 5 s with at most one wakeup"
  else
    # Wakeups are counted over a span of time: the span is what is measured.
    before=$(app_wakeups)
    sleep 30
    woke=$(($(app_wakeups) - before))
    check "paused $system a system bus: at most 6 wakeups in 30 s" yes "$([ "$woke" -le 6 ] && echo yes || echo "no, $woke")"
  fi
  screen_saver_stop
  stop_app
done
finish "wallpaper buses"
