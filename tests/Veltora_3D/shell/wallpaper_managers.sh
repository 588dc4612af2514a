#!/usr/bin/env bash
# The wallpaper's desktop window under the window managers whose ways differ from openbox's, one
# group of them per run, each on a private X server with a private session bus for lock and unlock:
#   tiling: i3 and herbstluftwm (which float, tile or stack a desktop-type window above the rest):
#     a window they do not manage covers the monitor exactly, at the bottom of the root's stack
#     below a tiled and a floating xterm, a click on it focuses nothing of ours, and it comes back
#     there after a lock and unlock and follows a change of the monitor's mode (Xorg's dummy
#     driver; left out on a single Xvfb screen);
#   stacking: icewm (the window covers the monitor, taskbar included), mutter (no
#     DEMANDS_ATTENTION after the first map nor after an unlock, with an xterm focused), and jwm
#     and fluxbox restarted with showOnAllSpaces off (the window stays on the current workspace).
# A manager that is not installed is left out with a message; exits 77 (skipped) when none of the
# group is, or without an X server or the tools. Usage: wallpaper_managers.sh APP PROBE GROUP [SHOTS]
set -u
app=$1
probe=$2
group=$3
shots=${4:-}
here=$(dirname "$0")
# shellcheck source=../../platform/appkit/x11_session.sh
. "$here/../../platform/appkit/x11_session.sh"
. "$here/screen_saver.sh"
for tool in xprop xwininfo xdotool xterm dbus-daemon; do
  command -v "$tool" >/dev/null || x11_skip "$tool is not installed"
done
case $group in
  tiling) managers=(i3 herbstluftwm) ;;
  stacking) managers=(${WALLPAPER_MANAGERS:-icewm mutter jwm fluxbox}) ;;
  *) echo "unknown group $group"; exit 2 ;;
esac
installed=()
for manager in "${managers[@]}"; do
  if command -v "$manager" >/dev/null; then installed+=("$manager"); else echo "--- $manager: not installed, left out"; fi
done
[ ${#installed[@]} -gt 0 ] || x11_skip "none of ${managers[*]} is installed"
[ -n "$shots" ] && mkdir -p "$shots"

modes=0
if [ "$group" == tiling ] && x11_start_xorg_dummy && xrandr | grep -q '^DUMMY0 '; then
  modes=1
  xrandr --addmode DUMMY0 1280x1024 2>/dev/null
  xrandr --output DUMMY0 --mode 1024x768 --pos 0x0 --primary --output DUMMY1 --off
else
  [ "$group" == tiling ] && echo "note: no Xorg dummy driver here: the change of mode is left out"
  x11_start_xvfb 1280x720
fi
x11_start_session_bus
screen_saver_start "$x11_work" || x11_skip "python3-dbus is not installed"
x11_pids+=("$screen_saver_pid")

BASE="_NET_WM_STATE_BELOW _NET_WM_STATE_SKIP_PAGER _NET_WM_STATE_SKIP_TASKBAR"
mkdir -p "$XDG_CONFIG_HOME/veltora"
# settings JSON: a low frame rate keeps the software renderer from taking both cores.
settings() { printf '{\n  "fps": 5%s\n}\n' "${1:+,
  $1}" >"$XDG_CONFIG_HOME/veltora/defaults.json"; }

screen_geometry() { xwininfo -root | awk '/^ *Width:/{w=$NF} /^ *Height:/{h=$NF} END{print 0, 0, w, h}'; }

# waits until CONDITION (a command) holds, at most SECONDS
wait_for() {
  local seconds=$1; shift
  for _ in $(seq $((seconds * 10))); do "$@" && return 0; sleep 0.1; done
  return 1
}

# start_xterm TITLE [GEOMETRY]: an ordinary window; sets xterm_id once it is viewable
xterm_id=""
start_xterm() {
  xterm -title "$1" ${2:+-geometry "$2"} -e sleep 600 >/dev/null 2>&1 &
  x11_pids+=($!)
  local id=""
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
    [ -n "$id" ] && break
    sleep 0.1
  done
  xterm_id=$(printf '0x%x' "${id:-0}")
}

app_pid="" window=""
map_state_is() { [ "$(x11_map_state "$window")" == "$1" ]; }
viewable() { map_state_is IsViewable; }
geometry_is() { [ "$(x11_geometry "$window")" == "$1" ]; }
# The lowest child of the root (xwininfo lists them from the top).
bottom_child() { xwininfo -root -children | grep -o '^ *0x[0-9a-f]*' | tail -n1 | tr -d ' '; }
at_bottom_now() { [ "$(bottom_child)" == "$window" ]; }
state_is() { [ "$(x11_states "$window")" == "$1" ]; }
states_are() { [ "$(x11_states "$window")" == "$1" ] && [ "$(x11_desktop "$window")" == "$2" ]; }
start_app() {
  "$app" >"$x11_work/out" 2>"$x11_work/err" &
  app_pid=$!
  window=""
  for _ in $(seq 600); do
    for id in $(xdotool search --pid "$app_pid" 2>/dev/null); do
      xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DESKTOP && window=$(printf '0x%x' "$id")
    done
    [ -n "$window" ] && viewable && break
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "FAIL: no desktop window appeared"; cat "$x11_work/err"; x11_fail=1; return 1; }
  sleep 1  # the start-up's last rules come after the first map
}
stop_app() {
  [ -n "$app_pid" ] || return
  kill -TERM "$app_pid" 2>/dev/null
  for _ in $(seq 200); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$app_pid" 2>/dev/null; then
    echo "FAIL: SIGTERM left the wallpaper running for 20 s; its threads:"; x11_fail=1
    command -v gdb >/dev/null && timeout 60 gdb -p "$app_pid" -batch -ex "thread apply all bt 20" 2>/dev/null | grep -E '^(Thread|#)'
    kill -9 "$app_pid" 2>/dev/null
  fi
  wait "$app_pid" 2>/dev/null
  app_pid=""
}
trap 'stop_app; x11_cleanup' EXIT

lock_unlock() {
  screen_saver_say true
  wait_for 10 map_state_is IsUnMapped
  x11_check "locked" IsUnMapped "$(x11_map_state "$window")"
  screen_saver_say false
  wait_for 10 viewable
  x11_check "unlocked" IsViewable "$(x11_map_state "$window")"
  sleep 1
}

geometry() {  # WHEN "X Y W H"
  wait_for 5 geometry_is "$2"
  x11_check "$1: geometry" "$2" "$(x11_geometry "$window")"
}

at_bottom() {  # WHEN
  wait_for 5 at_bottom_now
  x11_check "$1: at the bottom of the stack" "$window" "$(bottom_child)"
}

tiling() {
  local manager=$1
  settings
  local tiled floating
  start_xterm tiled
  tiled=$xterm_id
  start_app || return
  start_xterm floating 40x8+200+200
  floating=$xterm_id
  geometry "start-up" "$(screen_geometry)"
  x11_check "not managed" yes "$(xwininfo -id "$window" | awk '/Override Redirect State/{print $NF}')"
  at_bottom "below a tiled and a floating xterm"
  x11_check "the xterms are viewable" "IsViewable IsViewable" "$(x11_map_state "$tiled") $(x11_map_state "$floating")"
  [ -n "$shots" ] && import -window root "$shots/$manager.png" 2>/dev/null
  # The manager's gap at the top-left corner shows the wallpaper: a click there reaches no window
  # of ours and leaves the focus where it was.
  local before ours hits
  before=$(xdotool getwindowfocus)
  ours=$( (echo "$window"; xwininfo -id "$window" -tree | sed -n '/children/,$p' | grep -o '0x[0-9a-f]*') | sort -u)
  hits=$("$probe" --pointer-at 10 10)
  x11_check "a click on the wallpaper reaches nothing of ours" "" "$(grep -Fxi -f <(echo "$ours") <<<"$hits")"
  xdotool mousemove 10 10 click 1
  sleep 0.5
  x11_check "a click on the wallpaper leaves the focus" "$before" "$(xdotool getwindowfocus)"
  lock_unlock
  geometry "after lock and unlock" "$(screen_geometry)"
  at_bottom "after lock and unlock"
  if [ $modes -eq 1 ]; then
    xrandr --output DUMMY0 --mode 1280x1024
    geometry "the monitor at 1280x1024" "0 0 1280 1024"
    at_bottom "the monitor at 1280x1024"
    xrandr --output DUMMY0 --mode 1024x768
  fi
}

stacking() {
  local manager=$1
  case $manager in
    icewm)
      settings
      start_app || return
      geometry "over the taskbar" "$(screen_geometry)"
      [ -n "$shots" ] && import -window root "$shots/$manager.png" 2>/dev/null
      ;;
    mutter)
      settings
      start_xterm focused
      start_app || return
      # mutter may ask for attention a moment after the map, and the wallpaper takes it off.
      wait_for 5 state_is "$BASE _NET_WM_STATE_STICKY"
      x11_check "first map: state" "$BASE _NET_WM_STATE_STICKY" "$(x11_states "$window")"
      lock_unlock
      wait_for 10 state_is "$BASE _NET_WM_STATE_STICKY"
      x11_check "after lock and unlock: state" "$BASE _NET_WM_STATE_STICKY" "$(x11_states "$window")"
      ;;
    jwm | fluxbox)
      settings '"showOnAllSpaces": false'
      start_app || return
      x11_check "one workspace: state" "$BASE" "$(x11_states "$window")"
      if [ "$manager" == jwm ]; then HOME=$x11_work jwm -restart; else kill -HUP "$manager_pid"; fi
      sleep 3
      wait_for 10 states_are "$BASE" 0
      x11_check "after the manager's restart: state" "$BASE" "$(x11_states "$window")"
      x11_check "after the manager's restart: workspace" 0 "$(x11_desktop "$window")"
      ;;
  esac
}

for manager in "${installed[@]}"; do
  echo "--- $manager"
  first=${#x11_pids[@]}
  if x11_start_wm "$manager"; then
    # jwm and fluxbox restart in place: the pid started is still theirs.
    manager_pid=${x11_pids[-1]}
    "$group" "$manager"
    stop_app
    # A manager slow to end is given 10 s and then killed: the wallpaper is what is tested here.
    for ((i = ${#x11_pids[@]} - 1; i >= first; i--)); do
      x11_end "${x11_pids[i]}" 10 || echo "note: $manager did not end on SIGTERM within 10 s"
    done
    x11_pids=("${x11_pids[@]:0:first}")
  else
    x11_fail=1
  fi
  sleep 0.5
done
echo "--- standard error of the last run"; cat "$x11_work/err"
[ $x11_fail -eq 0 ] && echo "wallpaper under the $group managers: passed"
exit $x11_fail
