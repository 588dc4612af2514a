#!/usr/bin/env bash
# The wallpaper's desktop window as a user meets it, under a window manager on a private X server
# of several monitors (Xorg's dummy driver; a single Xvfb screen where that is missing): the
# window covers exactly its monitor on stacked, side-by-side and offset layouts changed while it
# runs, carries its whole state list after a lock and unlock, stays below an ordinary window, a
# right click on it opens openbox's root menu, and after a restart with showOnAllSpaces off it
# stays on the current workspace only (jwm, since openbox keeps every desktop-type window on all
# workspaces), and nothing black comes on screen before its first scene frame. Lock and unlock come
# over a private session bus. Exits 77 (skipped) without openbox, its tools or an X server.
# Usage: wallpaper_desktop.sh APP PROBE [SCREENSHOT]
set -u
app=$1
probe=$2
shot=${3:-}
here=$(dirname "$0")
# shellcheck source=../../platform/appkit/x11_session.sh
. "$here/../../platform/appkit/x11_session.sh"
. "$here/screen_saver.sh"
for tool in openbox wmctrl xprop xwininfo xrandr xsetroot xdotool dbus-daemon python3; do
  command -v "$tool" >/dev/null || x11_skip "$tool is not installed"
done

monitors=1
if x11_start_xorg_dummy && xrandr | grep -q '^DUMMY1 '; then
  monitors=2
else
  echo "note: no Xorg dummy driver here: one monitor only, the layouts are left out"
  x11_start_xvfb 1920x1080
fi
x11_start_wm openbox || exit 1
openbox_pid=${x11_pids[-1]}

x11_start_session_bus
screen_saver_start "$x11_work" || x11_skip "python3-dbus is not installed"
x11_pids+=("$screen_saver_pid")

BASE="_NET_WM_STATE_BELOW _NET_WM_STATE_SKIP_PAGER _NET_WM_STATE_SKIP_TASKBAR"
STICKY=$BASE
xprop -root _NET_SUPPORTED | grep -q _NET_WM_STATE_STICKY && STICKY="$BASE _NET_WM_STATE_STICKY"

layout() { x11_layout "$@"; }
if [ $monitors -eq 2 ]; then
  x11_add_modes
  layout one
fi

app_pid=""
window=""
start_app() {
  "$app" >"$x11_work/out" 2>"$x11_work/err" &
  app_pid=$!
  window=""
  for _ in $(seq 600); do
    window=$(wmctrl -lp 2>/dev/null | awk -v p="$app_pid" '$3 == p {print $1; exit}')
    [ -n "$window" ] && [ "$(x11_map_state "$window")" == IsViewable ] && break
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  sleep 1  # the start-up's last rules (the all-workspaces flag) come after the first map
  [ -n "$window" ] || { echo "FAIL: no desktop window appeared"; cat "$x11_work/err"; exit 1; }
}
stop_app() {
  kill -TERM "$app_pid" 2>/dev/null
  wait "$app_pid" 2>/dev/null
  app_pid=""
}
trap 'stop_app; x11_cleanup' EXIT

# geometry WHEN "X Y W H": waits for the window to get there (screen changes settle first).
geometry() {
  for _ in $(seq 50); do
    [ "$(x11_geometry "$window")" == "$2" ] && break
    sleep 0.1
  done
  x11_check "$1: geometry" "$2" "$(x11_geometry "$window")"
}
# states WHEN STATES DESKTOP TYPE: waits for the manager to settle them (a slow build asks it again late).
states() {
  for _ in $(seq 50); do
    [ "$(x11_states "$window")" == "$2" ] && [ "$(x11_desktop "$window")" == "$3" ] && break
    sleep 0.1
  done
  x11_check "$1: state" "$2" "$(x11_states "$window")"
  x11_check "$1: workspace" "$3" "$(x11_desktop "$window")"
  x11_check "$1: type" "_NET_WM_WINDOW_TYPE_$4" "$(x11_window_type "$window")"
}
# lock_unlock STATES DESKTOP TYPE
lock_unlock() {
  screen_saver_say true
  for _ in $(seq 100); do [ "$(x11_map_state "$window")" == IsUnMapped ] && break; sleep 0.1; done
  x11_check "locked" IsUnMapped "$(x11_map_state "$window")"
  screen_saver_say false
  for _ in $(seq 100); do [ "$(x11_map_state "$window")" == IsViewable ] && break; sleep 0.1; done
  x11_check "unlocked" IsViewable "$(x11_map_state "$window")"
  sleep 0.5
  states "after lock and unlock" "$@"
}
seen_from_workspace_1() { x11_seen_from_workspace_1 "$1" "$window" "$2"; }

echo "--- the main monitor, on all workspaces (the defaults)"
# The screen's corner from before the start until the scene shows there: never a black buffer first.
xsetroot -solid '#305070'
"$probe" --watch-corner 240 >"$x11_work/corner" &
watcher=$!
for _ in $(seq 100); do [ -s "$x11_work/corner" ] && break; sleep 0.1; done
start_app
wait $watcher
x11_check "the corner from before the start to the scene" "before other" "$(tr '\n' ' ' <"$x11_work/corner" | sed 's/ $//')"
states "start-up" "$STICKY" 4294967295 DESKTOP
if [ $monitors -eq 2 ]; then
  geometry "one monitor" "0 0 1920 1080"
  layout stacked; geometry "stacked, the main monitor below" "0 1080 1920 1080"
  layout side; geometry "side by side, the main monitor on the right" "1920 0 1920 1080"
  layout offset; geometry "offset, the main monitor at 0,200" "0 200 1280 1024"
  layout stacked; geometry "stacked again" "0 1080 1920 1080"
else
  geometry "the screen" "0 0 1920 1080"
fi
lock_unlock "$STICKY" 4294967295 DESKTOP
seen_from_workspace_1 "all workspaces" IsViewable

read -r wx wy ww wh <<<"$(x11_geometry "$window")"
if command -v xterm >/dev/null; then
  xterm -geometry 40x10+$((wx + 40))+$((wy + 40)) -title ordinary &
  x11_pids+=($!)
  ordinary=""
  for _ in $(seq 100); do
    ordinary=$(wmctrl -l | awk '$NF == "ordinary" {print $1; exit}')
    [ -n "$ordinary" ] && [ "$(x11_map_state "$ordinary")" == IsViewable ] && break
    sleep 0.1
  done
  sleep 0.5
  stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed -n 's/.*# //p' | tr -d ' ' | tr ',' '\n')
  below=$(grep -n -i "^$(printf '0x%x' "$window")$" <<<"$stacking" | cut -d: -f1)
  above=$(grep -n -i "^$(printf '0x%x' "$ordinary")$" <<<"$stacking" | cut -d: -f1)
  x11_check "an ordinary window stacks above it" yes "$([ -n "$below" ] && [ -n "$above" ] && [ "$below" -lt "$above" ] && echo yes || echo no)"
  # The deepest window under the pointer takes the click: inside the ordinary window it is that
  # window's own.
  hits=$("$probe" --pointer-at $((wx + 60)) $((wy + 60)))
  x11_check "a click on the ordinary window reaches it" yes "$(grep -qi "$(printf '0x%x' "$ordinary")" <<<"$hits" && echo yes || echo no)"
  # On the wallpaper a right click reaches the manager as one on the root does: a window of
  # openbox's own (its id has the manager's client bits) comes on screen, its root menu.
  viewable_children() {
    for w in $(xwininfo -root -children | grep -o '^ *0x[0-9a-f]*'); do
      xwininfo -id "$w" | grep -q IsViewable && echo "$w"
    done | sort
  }
  manager_base=$(( $(xprop -root _NET_SUPPORTING_WM_CHECK | sed -n 's/.*# //p') & ~0x1fffff ))
  viewable_children >"$x11_work/before"
  xdotool mousemove $((wx + ww - 50)) $((wy + wh - 50)) click 3
  menu=no
  for _ in $(seq 100); do
    for w in $(viewable_children | comm -13 "$x11_work/before" -); do
      [ $((w & ~0x1fffff)) -eq $manager_base ] && menu=yes
    done
    [ $menu == yes ] && break
    sleep 0.1
  done
  x11_check "a right click on the wallpaper opens openbox's root menu" yes $menu
  xdotool key Escape
  [ -n "$shot" ] && command -v import >/dev/null && import -window root "$shot" 2>/dev/null
  kill "${x11_pids[-1]}" 2>/dev/null
fi
stop_app

manager=openbox current=4294967295 elsewhere=IsViewable
if command -v jwm >/dev/null; then
  kill "$openbox_pid"; wait "$openbox_pid" 2>/dev/null
  x11_start_wm jwm || exit 1
  manager=jwm current=0 elsewhere=IsUnMapped
fi
echo "--- a chosen monitor, on the current workspace only, after a restart, under $manager"
mkdir -p "$XDG_CONFIG_HOME/veltora"
other=$(python3 -c 'import uuid; print(str(uuid.uuid5(uuid.UUID("6c1f3b0e-2a57-4e8d-9b43-5d0c8e71a2f4"), "output:DUMMY1")).upper())')
printf '{\n  "display": "%s",\n  "showOnAllSpaces": false\n}\n' "$other" >"$XDG_CONFIG_HOME/veltora/defaults.json"
[ $monitors -eq 2 ] && layout stacked
start_app
states "start-up" "$BASE" $current DESKTOP
if [ $monitors -eq 2 ]; then
  geometry "stacked, the chosen monitor above" "0 0 1920 1080"
  layout side; geometry "side by side, the chosen monitor on the left" "0 0 1920 1200"
  layout offset; geometry "offset, the chosen monitor at 1280,0" "1280 0 1920 1080"
  layout one; geometry "the chosen monitor gone: the main one" "0 0 1920 1080"
  layout stacked; geometry "the chosen monitor back" "0 0 1920 1080"
fi
lock_unlock "$BASE" $current DESKTOP
seen_from_workspace_1 "one workspace" $elsewhere
stop_app

echo "--- standard error of the last run"; cat "$x11_work/err"
[ $x11_fail -eq 0 ] && echo "wallpaper desktop window: passed"
exit $x11_fail
