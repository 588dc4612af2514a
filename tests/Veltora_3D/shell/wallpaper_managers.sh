#!/usr/bin/env bash
# The wallpaper's desktop window under the window managers whose ways differ from openbox's, one
# group of them per run, each on a private X server with a private session bus for lock and unlock:
#   tiling: i3 and herbstluftwm (which float, tile or stack a desktop-type window above the rest):
#     a window they do not manage covers the monitor exactly, at the bottom of the root's stack
#     below a tiled and a floating xterm, a click on it focuses nothing of ours, and it comes back
#     there after a lock and unlock and follows a change of the monitor's mode (Xorg's dummy
#     driver; left out on a single Xvfb screen);
#   stacking: icewm (the window covers the monitor, taskbar included, and a click on it leaves
#     the user's window active), mutter and KWin (with an xterm focused: every state list from
#     the first map on has STICKY and none DEMANDS_ATTENTION, after an unlock too; under KWin it
#     stays below the xterm, a click on it leaves the xterm active, and where KWin composites a
#     maximised window over it stops its frames), and jwm
#     and fluxbox restarted with showOnAllSpaces off (the window stays on the current workspace).
# A manager that is not installed is left out with a message; exits 77 (skipped) when none of the
# group is, or without an X server or the tools. Usage: wallpaper_managers.sh APP PROBE GROUP [SHOTS]
set -u
app=$1
probe=$2
group=$3
shots=${4:-}
support=$(dirname "$0")/../../support
. "$support/x11.sh"
. "$support/bus.sh"
. "$support/app.sh"
require_tools xprop xwininfo xdotool xterm wmctrl xmessage dbus-daemon
case $group in
  tiling) managers=(i3 herbstluftwm) ;;
  stacking) managers=(${WALLPAPER_MANAGERS:-icewm mutter kwin_x11 jwm fluxbox}) ;;
  *) echo "unknown group $group"; exit 2 ;;
esac
installed=()
for manager in "${managers[@]}"; do
  if command -v "$manager" >/dev/null; then installed+=("$manager"); else echo "--- $manager: not installed, left out"; fi
done
[ ${#installed[@]} -gt 0 ] || skip "none of ${managers[*]} is installed"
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
bus_start_session
screen_saver_start || skip "python3-dbus is not installed"

BASE="_NET_WM_STATE_BELOW _NET_WM_STATE_SKIP_PAGER _NET_WM_STATE_SKIP_TASKBAR"
mkdir -p "$XDG_CONFIG_HOME/veltora"
# settings JSON: a low frame rate keeps the software renderer from taking both cores.
settings() { printf '{\n  "fps": 5%s\n}\n' "${1:+,
  $1}" >"$XDG_CONFIG_HOME/veltora/defaults.json"; }

window=""
start() { app_count_frames && app_start wallpaper env "${app_frames_env[@]}" "$app" && app_wait_window; }
geometry() { check_within 30 "$1: geometry" "$2" x11_geometry "$window"; }  # WHEN "X Y W H"
at_bottom() { check_within 30 "$1: at the bottom of the stack" "$window" x11_bottom_child; }  # WHEN
state() { check_within 30 "$1: state" "$2" x11_states "$window"; }  # WHEN STATES
focus() { xdotool getwindowfocus; }
active() { xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*# //p'; }

tiling() {
  local manager=$1 tiled floating
  settings
  x11_start_xterm tiled
  tiled=$xterm_id
  start || return
  x11_start_xterm floating 40x8+200+200
  floating=$xterm_id
  geometry "start-up" "$(x11_screen_geometry)"
  check_within 30 "not managed" yes x11_unmanaged "$window"
  at_bottom "below a tiled and a floating xterm"
  check_settles 30 1 "the xterms are viewable" "IsViewable IsViewable" eval 'echo "$(x11_map_state "$tiled") $(x11_map_state "$floating")"'
  [ -n "$shots" ] && x11_screenshot "$shots/$manager.png"
  # The manager's gap at the top-left corner shows the wallpaper: a click there reaches no window
  # of ours and leaves the focus where it was.
  local before ours
  before=$(focus)
  ours=$( (echo "$window"; xwininfo -id "$window" -tree | sed -n '/children/,$p' | grep -o '0x[0-9a-f]*') | sort -u)
  ours_hit() { grep -Fxi -f <(echo "$ours") <<<"$("$probe" --pointer-at 10 10)"; }
  check_settles 30 1 "a click on the wallpaper reaches nothing of ours" "" ours_hit
  xdotool mousemove 10 10 click 1
  # A focus that moves does so once the manager has the click: it must stay put throughout.
  check_holds 3 "a click on the wallpaper leaves the focus" "$before" focus
  app_lock_unlock
  geometry "after lock and unlock" "$(x11_screen_geometry)"
  at_bottom "after lock and unlock"
  if [ $modes -eq 1 ]; then
    xrandr --output DUMMY0 --mode 1280x1024
    geometry "the monitor at 1280x1024" "0 0 1280 1024"
    at_bottom "the monitor at 1280x1024"
    xrandr --output DUMMY0 --mode 1024x768
  fi
}

# kwin_ways XTERM: below the focused XTERM, which a click on the wallpaper leaves active; where
# KWin composites (the server's visibility then says nothing), a maximised window over it stops
# its frames, which come again once the window goes.
kwin_ways() {
  check_within 30 "below the xterm" "$window $1" eval 'xprop -root _NET_CLIENT_LIST_STACKING | grep -o "0x[0-9a-f]*" | tr "\n" " " | sed "s/ $//"'
  check_within 30 "the xterm is active" "$1" active
  xdotool mousemove 900 600 click 1
  check_holds 3 "a click on the wallpaper leaves the xterm active" "$1" active
  [ -n "$(x11_selection_owner _NET_WM_CM_S0)" ] || { echo "note: KWin does not composite here: the covered case is left out"; return; }
  app_wait_frames_after 0 60 || fail "the wallpaper drew no frames"
  # xmessage has no size increments, so that maximised it covers the screen whole.
  xmessage -title cover -geometry 300x200+300+300 cover >/dev/null 2>&1 &
  local cover_pid=$! cover=""
  started $cover_pid
  cover_shown() { cover=$(xdotool search --name '^cover$' 2>/dev/null | tail -n1); [ -n "$cover" ] && x11_viewable "$cover"; }
  wait_for 30 cover_shown || { fail "the covering window never came"; return; }
  wmctrl -i -r "$cover" -b add,maximized_vert,maximized_horz
  maximised() { x11_states "$cover" | grep -q _NET_WM_STATE_MAXIMIZED_HORZ; }
  check "the covering window is maximised" yes "$(holds wait_for 30 maximised)"
  wait_steady 10 2 app_frames || fail "the wallpaper kept drawing under a maximised window"
  check_holds 6 "no frames under a maximised window" "$(app_frames)" app_frames
  local before
  before=$(app_frames)
  end_quietly $cover_pid 10
  app_wait_frames_after "$before" 10 && echo "ok: it draws again once the window is gone" ||
    fail "no frames once the maximised window is gone"
}

stacking() {
  local manager=$1
  case $manager in
    icewm)
      settings
      x11_start_xterm focused 40x8+200+200
      start || return
      geometry "over the taskbar" "$(x11_screen_geometry)"
      [ -n "$shots" ] && x11_screenshot "$shots/$manager.png"
      # A left click on the wallpaper leaves the keyboard with the user's window.
      xdotool windowactivate --sync "$xterm_id" 2>/dev/null
      check_within 30 "the xterm is active" "$xterm_id" active
      local before
      before=$(focus)
      xdotool mousemove 900 600 click 1
      check_holds 3 "a click on the wallpaper leaves the active window" "$xterm_id" active
      check_holds 1 "a click on the wallpaper leaves the focus" "$before" focus
      ;;
    mutter | kwin_x11)
      settings
      x11_start_xterm focused 40x8+200+200
      local focused=$xterm_id watcher seen
      # Every state list from before the map: a manager may set one for a moment only.
      seen=$work/states-$manager
      "$probe" --watch-states 600 >"$seen" &
      watcher=$!
      started $watcher
      wait_for 30 grep -q '^watching' "$seen" || fail "the state watcher did not start"
      start || return
      state "first map" "$BASE _NET_WM_STATE_STICKY"
      [ "$manager" == kwin_x11 ] && kwin_ways "$focused"
      app_lock_unlock
      state "after lock and unlock" "$BASE _NET_WM_STATE_STICKY"
      check "no window asked for attention" "" "$(grep DEMANDS_ATTENTION "$seen")"
      check "on all workspaces from the first map on" "" "$(grep "^$window ." "$seen" | grep -v _NET_WM_STATE_STICKY)"
      end_quietly $watcher 5
      ;;
    jwm | fluxbox)
      settings '"showOnAllSpaces": false'
      start || return
      state "one workspace" "$BASE"
      # The restart sets the manager's check window on the root again.
      xprop -spy -root _NET_SUPPORTING_WM_CHECK >"$work/check-$manager" 2>/dev/null &
      started $!
      wait_for 30 test -s "$work/check-$manager"
      if [ "$manager" == jwm ]; then HOME=$support_home jwm -restart; else kill -HUP "$wm_pid"; fi
      restarted() { [ "$(wc -l <"$work/check-$manager")" -ge 2 ]; }
      wait_for 60 restarted || fail "$manager did not restart"
      # The manager takes its windows on again after it is back: the state must settle and stay.
      x11_check_states "after the manager's restart" "$window" "$BASE" 0
      check_holds 3 "after the manager's restart: state" "$BASE" x11_states "$window"
      ;;
  esac
}

for manager in "${installed[@]}"; do
  echo "--- $manager"
  mark=$(stack_mark)
  if x11_start_wm "$manager"; then
    # jwm and fluxbox restart in place: the pid started is still theirs.
    "$group" "$manager"
    app_stop
    # The manager and its xterms end (a manager slow to end is killed after 10 s: the wallpaper
    # is what is tested here).
    end_since "$mark"
  else
    fail "$manager did not start"
  fi
done
echo "--- standard error of the last run"; cat "${app_err:-/dev/null}"
finish "wallpaper under the $group managers"
