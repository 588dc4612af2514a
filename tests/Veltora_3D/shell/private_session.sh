# Sourced by the tests that start the wallpaper: private X servers on display numbers the servers
# pick themselves, and a private configuration, runtime and temporary folder, all removed at exit.
# A missing Xvfb or a server that does not start skips the test (exit 77); every wait is bounded.
session_work=$(mktemp -d)
mkdir -p "$session_work/config" "$session_work/tmp"
mkdir -m 700 "$session_work/runtime"
session_servers=()
session_apps=()

session_cleanup() {
  local pid
  for pid in "${session_apps[@]}"; do kill -9 "$pid" 2>/dev/null; done
  for pid in "${session_servers[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  rm -rf "$session_work"
}
trap session_cleanup EXIT

# start_xvfb VAR: starts an Xvfb and sets VAR to its display (":N").
start_xvfb() {
  command -v Xvfb >/dev/null || { echo "skipped: Xvfb is not installed"; exit 77; }
  local file
  file=$(mktemp "$session_work/display.XXXXXX")
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$file" >/dev/null 2>&1 &
  session_servers+=($!)
  local n=""
  for _ in $(seq 100); do
    n=$(tr -dc 0-9 <"$file")
    [ -n "$n" ] && [ -e "/tmp/.X11-unix/X$n" ] && break
    n=""
    sleep 0.1
  done
  [ -n "$n" ] || { echo "skipped: Xvfb did not start"; exit 77; }
  printf -v "$1" ':%s' "$n"
}

# start_app DISPLAY OUT ERR PROGRAM [ARGS...]: the program in the private session, in the background;
# its pid is in app_pid.
start_app() {
  local display=$1 out=$2 err=$3
  shift 3
  env -u WAYLAND_DISPLAY DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$session_work/config" \
    XDG_RUNTIME_DIR="$session_work/runtime" TMPDIR="$session_work/tmp" "$@" >"$out" 2>"$err" &
  app_pid=$!
  session_apps+=("$app_pid")
}

# wait_started PID OUT SECONDS: waits at most SECONDS until the wallpaper PID, writing its standard
# output to OUT, has printed its start-up (the enabled-state rule's rate and, once the view is on
# screen, the appear's: five updateFps lines), or has ended.
wait_started() {
  local tenths=$(( $3 * 10 ))
  for _ in $(seq "$tenths"); do
    [ "$(grep -c '^updateFps ' "$2")" -ge 5 ] && return
    kill -0 "$1" 2>/dev/null || return
    sleep 0.1
  done
}

# wait_running PID OUT: waits (at most 90 s) until the wallpaper PID, writing its standard output
# to OUT, has printed its frame rate (its instance socket listens by then); false when it ended or
# never did.
wait_running() {
  for _ in $(seq 900); do
    grep -q '^updateFps ' "$2" && return 0
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# wait_exit PID SECONDS: waits at most SECONDS for PID to end; sets status to its exit status, or
# to "still running".
wait_exit() {
  local pid=$1 tenths=$(( $2 * 10 ))
  status="still running"
  for _ in $(seq "$tenths"); do
    if ! kill -0 "$pid" 2>/dev/null; then wait "$pid"; status=$?; return; fi
    sleep 0.1
  done
}

# wait_caught PID SIGNO: waits (at most 30 s) until PID catches the signal numbered SIGNO, which
# the wallpaper arranges as its first act; before that the dynamic loader is still at work and no
# program can answer a signal. False when it never does.
wait_caught() {
  local mask
  for _ in $(seq 3000); do
    mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$1/status" 2>/dev/null) || return 1
    [ -n "$mask" ] || return 1
    (( (0x$mask >> ($2 - 1)) & 1 )) && return 0
    sleep 0.01
  done
  return 1
}
