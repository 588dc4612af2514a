#!/usr/bin/env bash
# The wallpaper and the buses it meets, under a private Xvfb and session folders: a session bus
# daemon that is stopped (SIGSTOP) and a socket that accepts and never answers neither hold its
# start nor pass silently (one line names the bus), and the stopped bus is followed once it goes
# on (a lock said over it pauses the wallpaper). Paused by a lock (a screen saver on a private
# session bus), it sleeps: at most one wakeup in 5 s over 30 s, with a system bus and without one.
# Exits 77 (skipped) without Xvfb, dbus-daemon, xwininfo, xprop or python3-dbus; every wait is
# bounded.
set -u
app=$1
support=$(dirname "$0")/../../support
. "$support/x11.sh"
. "$support/bus.sh"
. "$support/app.sh"
require_tools dbus-daemon xwininfo xprop
/usr/bin/python3 -c 'import dbus' 2>/dev/null || skip "python3-dbus is not installed"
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

# said_once CASE: one line of the wallpaper's standard error says the session bus does not answer
# (said once its bound is over, which a loaded machine may reach after the window shows).
said_once() { check_within 60 "$1: the session bus that does not answer, said" 1 said_silent; }
said_silent() { grep -c -- "session bus at $DBUS_SESSION_BUS_ADDRESS does not answer" "$app_err"; }

# What is tested here ends before the stop: the wallpaper is killed.
stop_app() {
  kill -9 "$app_pid" 2>/dev/null
  wait_end "$app_pid" 30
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
bus_start stopped-bus
stopped_bus=$bus_pid
# A stopped daemon ends only once it goes on again.
on_exit 'kill -CONT "$stopped_bus" 2>/dev/null'
kill -STOP "$stopped_bus"
export DBUS_SESSION_BUS_ADDRESS=$bus_address
if start_case stopped; then
  said_once "stopped session bus"
  kill -CONT "$stopped_bus"
  screen_saver_start
  check "stopped session bus: a lock over it once it went on pauses the wallpaper" yes "$(holds lock)"
  screen_saver_stop
  stop_app
fi

# A socket that accepts and never answers.
/usr/bin/python3 -c '
import socket, sys, time
server = socket.socket(socket.AF_UNIX)
server.bind(sys.argv[1])
server.listen(16)
held = []
while True:
    held.append(server.accept())
' "$work/silent-bus" &
started $!
wait_for 60 test -S "$work/silent-bus"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/silent-bus"
if start_case silent; then
  said_once "silent bus socket"
  stop_app
fi

# Paused by a lock: asleep, with and without a system bus.
bus_start session-bus
export DBUS_SESSION_BUS_ADDRESS=$bus_address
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
