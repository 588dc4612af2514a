# Private D-Bus buses and a screen saver on the session bus, as the program meets them.
[ -n "${support_bus_sourced:-}" ] && return 0
support_bus_sourced=1
. "$(dirname "${BASH_SOURCE[0]}")/core.sh"

# bus_start NAME [alone]: a bus daemon listening at $work/NAME (it says its address once it
# listens); sets bus_pid and bus_address. Skips the test when dbus-daemon is missing, fails it when
# it does not start. "alone" starts it in a session of its own, for a daemon the test stops
# (SIGSTOP): in the test's process group, the kernel continues it (with a SIGHUP, on which it only
# reads its configuration again) as soon as that group is orphaned, which it is when the shell
# that started the tests ends first.
bus_start() {
  command -v dbus-daemon >/dev/null || skip "dbus-daemon is not installed"
  local alone=()
  [ "${2:-}" == alone ] && alone=(setsid)
  "${alone[@]}" dbus-daemon --session --nofork --nopidfile --address="unix:path=$work/$1" --print-address=3 \
    3>"$work/$1.address" >"$work/$1.log" 2>&1 &
  bus_pid=$!
  started $bus_pid
  wait_while_alive $bus_pid 120 test -s "$work/$1.address" || { echo "FAIL: dbus-daemon did not start:"; cat "$work/$1.log"; exit 1; }
  bus_address="unix:path=$work/$1"
}
# bus_start_session: a private session bus for everything started after it.
bus_start_session() {
  bus_start session-bus
  export DBUS_SESSION_BUS_ADDRESS=$bus_address
}

# screen_saver_start: a screen saver on the session bus of DBUS_SESSION_BUS_ADDRESS (its pid in
# screen_saver_pid); screen_saver_say true|false makes it say ActiveChanged. False without
# python3-dbus.
support_savers=0
screen_saver_start() {
  /usr/bin/python3 -c 'import dbus' 2>/dev/null || return 1
  support_savers=$((support_savers + 1))
  local fifo=$work/screen-saver-$support_savers
  mkfifo "$fifo" || return 1
  /usr/bin/python3 "$support_dir/screen_saver.py" <"$fifo" >"$fifo.log" 2>&1 &
  screen_saver_pid=$!
  started $screen_saver_pid
  exec {screen_saver_fd}>"$fifo"
}
screen_saver_say() { echo "$1" >&"$screen_saver_fd"; }
# screen_saver_lock_until SECONDS COMMAND...: says locked until COMMAND holds, and says it again
# (unlocked first) every 2 s meanwhile: a program that has just connected to the bus may still be
# adding its matches and miss it. False when COMMAND did not hold within SECONDS.
screen_saver_lock_until() {
  local lock_deadline_ lock_next_
  support_deadline lock_deadline_ "$1"
  shift
  while support_before "$lock_deadline_"; do
    screen_saver_say true
    support_deadline lock_next_ 2
    while support_before "$lock_next_"; do
      "$@" && return 0
      sleep 0.1
    done
    screen_saver_say false
  done
  return 1
}
# screen_saver_stop: its input ends, and so does it (its connection with it).
screen_saver_stop() {
  exec {screen_saver_fd}>&-
  end_quietly "$screen_saver_pid" 10
}
