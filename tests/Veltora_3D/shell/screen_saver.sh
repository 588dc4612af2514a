# Sourced by the tests that lock the screen. screen_saver_start FOLDER starts a screen saver on
# the session bus of DBUS_SESSION_BUS_ADDRESS (its pid in screen_saver_pid, for the caller to
# end); screen_saver_say true|false makes it say ActiveChanged. Returns 1 without python3-dbus.
screen_saver_start() {
  /usr/bin/python3 -c 'import dbus' 2>/dev/null || return 1
  rm -f "$1/screen-saver"
  mkfifo "$1/screen-saver" || return 1
  /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/screen_saver.py" <"$1/screen-saver" >"$1/screen-saver.log" 2>&1 &
  screen_saver_pid=$!
  exec {screen_saver_fd}>"$1/screen-saver"
}
screen_saver_say() { echo "$1" >&"$screen_saver_fd"; }
