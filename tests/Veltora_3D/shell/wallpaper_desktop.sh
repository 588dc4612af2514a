#!/usr/bin/env bash
# The wallpaper's desktop window as a user meets it, under a window manager on a private X server
# of several monitors (Xorg's dummy driver; a single Xvfb screen where that is missing): the
# window covers exactly its monitor on stacked, side-by-side and offset layouts changed while it
# runs, carries its whole state list after a lock and unlock, stays below an ordinary window, a
# right click on it opens openbox's root menu and one notch of the wheel moves one workspace, and
# after a restart with showOnAllSpaces off it stays on the current workspace only (jwm, since
# openbox keeps every desktop-type window on all workspaces), and nothing black comes on screen before its first scene frame. Lock and unlock come
# over a private session bus. Exits 77 (skipped) without openbox, its tools or an X server.
# Usage: wallpaper_desktop.sh APP PROBE [SCREENSHOT]
set -u
app=$1
probe=$2
shot=${3:-}
support=$(dirname "$0")/../../support
. "$support/x11.sh"
. "$support/bus.sh"
. "$support/app.sh"
require_tools openbox wmctrl xprop xwininfo xrandr xsetroot xdotool dbus-daemon python3

monitors=1
if x11_start_xorg_dummy && xrandr | grep -q '^DUMMY1 '; then
  monitors=2
else
  echo "note: no Xorg dummy driver here: one monitor only, the layouts are left out"
  x11_start_xvfb 1920x1080
fi
x11_start_wm openbox || exit 1
openbox_pid=$wm_pid

bus_start_session
screen_saver_start || skip "python3-dbus is not installed"

BASE="_NET_WM_STATE_BELOW _NET_WM_STATE_SKIP_PAGER _NET_WM_STATE_SKIP_TASKBAR"
STICKY=$BASE
xprop -root _NET_SUPPORTED | grep -q _NET_WM_STATE_STICKY && STICKY="$BASE _NET_WM_STATE_STICKY"

if [ $monitors -eq 2 ]; then
  x11_add_modes
  x11_layout one
fi

start() { app_start wallpaper "$app" && app_wait_window || exit 1; }
# geometry WHEN "X Y W H": waits for the window to get there (screen changes settle first).
geometry() { check_within 30 "$1: geometry" "$2" x11_geometry "$window"; }
# states WHEN STATES DESKTOP TYPE: waits for the manager to settle them (the start-up's last
# rules, the all-workspaces flag among them, come after the first map).
states() { x11_check_states "$1" "$window" "$2" "$3" "$4"; }
# lock_unlock STATES DESKTOP TYPE
lock_unlock() {
  app_lock_unlock
  states "after lock and unlock" "$@"
}

echo "--- the main monitor, on all workspaces (the defaults)"
# The screen's corner from before the start until the scene shows there: never a black buffer first.
xsetroot -solid '#305070'
"$probe" --watch-corner 240 >"$work/corner" &
watcher=$!
started $watcher
wait_for 60 test -s "$work/corner"
start
wait_end $watcher 240
check "the corner from before the start to the scene" "before other" "$(tr '\n' ' ' <"$work/corner" | sed 's/ $//')"
states "start-up" "$STICKY" 4294967295 DESKTOP
if [ $monitors -eq 2 ]; then
  geometry "one monitor" "0 0 1920 1080"
  x11_layout stacked; geometry "stacked, the main monitor below" "0 1080 1920 1080"
  x11_layout side; geometry "side by side, the main monitor on the right" "1920 0 1920 1080"
  x11_layout offset; geometry "offset, the main monitor at 0,200" "0 200 1280 1024"
  x11_layout stacked; geometry "stacked again" "0 1080 1920 1080"
else
  geometry "the screen" "0 0 1920 1080"
fi
lock_unlock "$STICKY" 4294967295 DESKTOP
x11_seen_from_workspace_1 "all workspaces" "$window" IsViewable

read -r wx wy ww wh <<<"$(x11_geometry "$window")"
if command -v xterm >/dev/null; then
  x11_start_xterm ordinary 40x10+$((wx + 40))+$((wy + 40))
  ordinary=$xterm_id
  # The manager lists the new window in its stacking order once it has taken it on.
  stacked_above() {
    local stacking below above
    stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed -n 's/.*# //p' | tr -d ' ' | tr ',' '\n')
    below=$(grep -n -i "^$(printf '0x%x' "$window")$" <<<"$stacking" | cut -d: -f1)
    above=$(grep -n -i "^$(printf '0x%x' "$ordinary")$" <<<"$stacking" | cut -d: -f1)
    [ -n "$below" ] && [ -n "$above" ] && [ "$below" -lt "$above" ] && echo yes || echo no
  }
  check_within 30 "an ordinary window stacks above it" yes stacked_above
  # The deepest window under the pointer takes the click: inside the ordinary window it is that
  # window's own.
  hits_ordinary() { grep -qi "$ordinary" <<<"$("$probe" --pointer-at $((wx + 60)) $((wy + 60)))" && echo yes || echo no; }
  check_within 30 "a click on the ordinary window reaches it" yes hits_ordinary
  # On the wallpaper a right click reaches the manager as one on the root does: a window of
  # openbox's own (its id has the manager's client bits) comes on screen, its root menu.
  viewable_children() {
    for w in $(xwininfo -root -children | grep -o '^ *0x[0-9a-f]*'); do
      xwininfo -id "$w" | grep -q IsViewable && echo "$w"
    done | sort
  }
  manager_base=$(( $(xprop -root _NET_SUPPORTING_WM_CHECK | sed -n 's/.*# //p') & ~0x1fffff ))
  viewable_children >"$work/before"
  xdotool mousemove $((wx + ww - 50)) $((wy + wh - 50)) click 3
  menu_open() {
    local w
    for w in $(viewable_children | comm -13 "$work/before" -); do
      [ $((w & ~0x1fffff)) -eq $manager_base ] && return 0
    done
    return 1
  }
  check "a right click on the wallpaper opens openbox's root menu" yes "$(wait_for 30 menu_open && echo yes || echo no)"
  xdotool key Escape
  menu_closed() { ! menu_open; }
  wait_for 30 menu_closed
  # One notch of the wheel on the wallpaper moves one workspace, as one on the root does: given
  # both by openbox's own binding and by the window, it would move two.
  wmctrl -s 0
  check_within 30 "before the wheel: the first workspace" 0 x11_current_workspace
  xdotool mousemove $((wx + ww - 50)) $((wy + wh - 50)) click 5
  check_within 10 "one wheel notch on the wallpaper: the next workspace" 1 x11_current_workspace
  check_holds 2 "one wheel notch on the wallpaper: no further" 1 x11_current_workspace
  wmctrl -s 0
  [ -n "$shot" ] && command -v import >/dev/null && x11_screenshot "$shot"
  end_quietly "$xterm_pid" 10
fi
app_stop

manager=openbox current=4294967295 elsewhere=IsViewable
if command -v jwm >/dev/null; then
  end_quietly "$openbox_pid" 10
  x11_start_wm jwm || exit 1
  manager=jwm current=0 elsewhere=IsUnMapped
fi
echo "--- a chosen monitor, on the current workspace only, after a restart, under $manager"
mkdir -p "$XDG_CONFIG_HOME/veltora"
other=$(python3 -c 'import uuid; print(str(uuid.uuid5(uuid.UUID("6c1f3b0e-2a57-4e8d-9b43-5d0c8e71a2f4"), "output:DUMMY1")).upper())')
printf '{\n  "display": "%s",\n  "showOnAllSpaces": false\n}\n' "$other" >"$XDG_CONFIG_HOME/veltora/defaults.json"
[ $monitors -eq 2 ] && x11_layout stacked
start
states "start-up" "$BASE" $current DESKTOP
if [ $monitors -eq 2 ]; then
  geometry "stacked, the chosen monitor above" "0 0 1920 1080"
  x11_layout side; geometry "side by side, the chosen monitor on the left" "0 0 1920 1200"
  x11_layout offset; geometry "offset, the chosen monitor at 1280,0" "1280 0 1920 1080"
  x11_layout one; geometry "the chosen monitor gone: the main one" "0 0 1920 1080"
  x11_layout stacked; geometry "the chosen monitor back" "0 0 1920 1080"
fi
lock_unlock "$BASE" $current DESKTOP
x11_seen_from_workspace_1 "one workspace" "$window" $elsewhere
app_stop

echo "--- standard error of the last run"; cat "$app_err"
finish "wallpaper desktop window"
