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
here=$(dirname "$0")
. "$here/private_session.sh"
. "$here/screen_saver.sh"
for tool in dbus-daemon xwininfo xprop; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
/usr/bin/python3 -c 'import dbus' 2>/dev/null || { echo "skipped: python3-dbus is not installed"; exit 77; }
start_xvfb display
fail=0
# A stopped daemon ends only once it goes on again.
stopped_bus=""
trap '[ -n "$stopped_bus" ] && kill -CONT "$stopped_bus" 2>/dev/null; session_cleanup' EXIT

# start_bus NAME: a bus daemon listening at $session_work/NAME (it says its address once it
# listens); its pid in bus_pid.
start_bus() {
  dbus-daemon --session --nofork --nopidfile --address="unix:path=$session_work/$1" --print-address=3 \
    3>"$session_work/$1.address" >/dev/null 2>&1 &
  bus_pid=$!
  session_servers+=("$bus_pid")
  for _ in $(seq 100); do
    [ -s "$session_work/$1.address" ] && return 0
    sleep 0.1
  done
  echo "skipped: dbus-daemon did not start"
  exit 77
}

# viewable: how many of the wallpaper's top-level windows (by their _NET_WM_PID) are viewable.
viewable() {
  local w n=0
  for w in $(xwininfo -display "$display" -root -children 2>/dev/null | awk '$1 ~ /^0x/ {print $1}'); do
    xprop -display "$display" -id "$w" _NET_WM_PID 2>/dev/null | grep -q "= $app_pid\$" || continue
    xwininfo -display "$display" -id "$w" 2>/dev/null | grep -q 'Map State: IsViewable' && n=$((n + 1))
  done
  echo "$n"
}

# wait_viewable COUNT: waits (at most 60 s) until COUNT of its windows are viewable (0, or "some").
wait_viewable() {
  for _ in $(seq 600); do
    case $1:$(viewable) in
      0:0) return 0 ;;
      some:0) ;;
      some:*) return 0 ;;
    esac
    sleep 0.1
  done
  return 1
}

# lock: the screen saver says locked until the wallpaper's window goes (said again while the
# wallpaper may still be adding its matches to a bus it has just connected to), at most 60 s.
lock() {
  for _ in $(seq 30); do
    screen_saver_say true
    for _ in $(seq 20); do
      [ "$(viewable)" = 0 ] && return 0
      sleep 0.1
    done
    screen_saver_say false
  done
  return 1
}

# wakeups: the voluntary context switches of all the wallpaper's threads so far. A thread asleep
# (in poll, on a futex) adds one each time it is woken and sleeps again, whatever woke it; being
# pre-empted on a loaded machine counts among the involuntary ones, so the number does not grow
# with the machine's load as a sample of run times would.
wakeups() {
  cat "/proc/$app_pid/task/"*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ {n += $2} END {print n + 0}'
}

# quiet: waits (at most 60 s) for 5 s with at most one wakeup: the last frames and the lock's own
# work are over.
quiet() {
  local before
  for _ in $(seq 12); do
    before=$(wakeups)
    sleep 5
    [ $(($(wakeups) - before)) -le 1 ] && return 0
  done
  return 1
}

# said_once CASE: one line of the wallpaper's standard error says the session bus does not answer.
said_once() {
  if [ "$(grep -c -- "session bus at $DBUS_SESSION_BUS_ADDRESS does not answer" "$err")" = 1 ]; then
    echo "$1: started, said once"
  else
    echo "FAIL: $1: not said once"; cat "$err"; fail=1
  fi
}

stop_app() {
  kill -9 "$app_pid" 2>/dev/null
  wait "$app_pid" 2>/dev/null
}

# started CASE: the wallpaper started with the buses of the environment and is running; false
# (and a failure) when its start held.
started() {
  out=$session_work/out-$1 err=$session_work/err-$1
  start_app "$display" "$out" "$err" "$app"
  if wait_running "$app_pid" "$out" && wait_viewable some; then return 0; fi
  echo "FAIL: $1: the start held (or ended)"
  echo "--- standard error"; head -c 2000 "$err"
  stop_app
  fail=1
  return 1
}

export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$session_work/no-system-bus/socket"

# A stopped session bus: the start goes on, one line says so, and the bus is followed once it
# goes on.
start_bus stopped-bus
stopped_bus=$bus_pid
kill -STOP "$stopped_bus"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$session_work/stopped-bus"
if started stopped; then
  said_once "stopped session bus"
  kill -CONT "$stopped_bus"
  stopped_bus=""
  mkdir -p "$session_work/stopped"
  screen_saver_start "$session_work/stopped"
  session_servers+=("$screen_saver_pid")
  if lock; then
    echo "stopped session bus: followed once it went on"
  else
    echo "FAIL: stopped session bus: a lock over it once it went on does not pause the wallpaper"; fail=1
  fi
  exec {screen_saver_fd}>&-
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
' "$session_work/silent-bus" &
session_servers+=($!)
for _ in $(seq 100); do [ -S "$session_work/silent-bus" ] && break; sleep 0.1; done
export DBUS_SESSION_BUS_ADDRESS="unix:path=$session_work/silent-bus"
if started silent; then
  said_once "silent bus socket"
  stop_app
fi

# Paused by a lock: asleep, with and without a system bus.
start_bus session-bus
export DBUS_SESSION_BUS_ADDRESS="unix:path=$session_work/session-bus"
start_bus system-bus
for system in with without; do
  export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$session_work/system-bus"
  [ $system = without ] && DBUS_SYSTEM_BUS_ADDRESS="unix:path=$session_work/no-system-bus/socket"
  mkdir -p "$session_work/saver-$system"
  screen_saver_start "$session_work/saver-$system"
  session_servers+=("$screen_saver_pid")
  started "paused-$system" || continue
  if ! lock; then
    echo "FAIL: paused $system a system bus: the lock does not pause the wallpaper"; fail=1
  elif ! quiet; then
    echo "FAIL: paused $system a system bus: never 5 s with at most one wakeup"; fail=1
  else
    before=$(wakeups)
    sleep 30
    woke=$(($(wakeups) - before))
    if [ "$woke" -le 6 ]; then
      echo "paused $system a system bus: $woke wakeups in 30 s"
    else
      echo "FAIL: paused $system a system bus: $woke wakeups in 30 s (at most 6)"; fail=1
    fi
  fi
  exec {screen_saver_fd}>&-
  stop_app
done
[ $fail -eq 0 ] && echo "wallpaper buses: passed"
exit $fail
