#!/usr/bin/env bash
# A desktop-level window's X11 properties read back with xprop under a private Xvfb: without a
# window manager and under each one installed (openbox, jwm), since a manager rewrites the state
# list and drops it when a window is withdrawn. Through hide and show (as Disable/Enable and
# lock/unlock do), an immediate hide-and-show, and joining all workspaces or leaving them while
# mapped, every map carries the whole state list and the workspace. openbox keeps every
# desktop-type window on all workspaces and knows no STICKY state; the checks say so where it
# differs. Exits 77 (skipped) when Xvfb or xprop is missing; a manager that is not installed is
# left out with a message.
set -u
probe=$1
. "$(dirname "$0")/../../support/x11.sh"
require_tools xprop xwininfo
x11_start_xvfb 1024x768

BASE="_NET_WM_STATE_BELOW _NET_WM_STATE_SKIP_PAGER _NET_WM_STATE_SKIP_TASKBAR"
STICKY="$BASE _NET_WM_STATE_STICKY"
ALL=4294967295

session() {
  local manager=$1 sticky=$BASE current=none elsewhere=IsUnMapped
  echo "--- $manager"
  if [ "$manager" != "no window manager" ]; then
    x11_start_wm "$manager" || { fail "$manager did not start"; return; }
    current=0
  fi
  if [ "$manager" == openbox ]; then
    current=$ALL
    elsewhere=IsViewable
  fi
  # A manager that does not know STICKY leaves it out of the list (openbox does).
  if [ "$manager" == "no window manager" ] || xprop -root _NET_SUPPORTED | grep -q _NET_WM_STATE_STICKY; then
    sticky=$STICKY
  fi
  coproc PROBE { timeout 120 "$probe" 2>"$work/probe.err"; }
  local id answer probe_pid=$PROBE_PID
  started $probe_pid
  if ! read -r -t 60 id <&"${PROBE[0]}"; then
    fail "the probe printed no window id"; cat "$work/probe.err"; return
  fi
  # The probe answers once the server has done what it was asked (it waits for the map itself).
  run() {
    echo "$1" >&"${PROBE[1]}"
    read -r -t 60 answer <&"${PROBE[0]}"
    [ "$answer" == "ok" ] || fail "'$1' answered '$answer'"
  }
  # expect WHEN STATES DESKTOP TYPE: a manager may settle the list after the map: it is waited for.
  expect() { x11_check_states "$1" "$id" "$2" "$3" "$4"; }
  # On every workspace it stays mapped; on one only, the manager unmaps it elsewhere.
  expect_on_workspace_1() {
    [ "$current" == none ] && return
    x11_seen_from_workspace_1 "$1" "$id" "$2"
  }

  expect "first map" "$sticky" $ALL DESKTOP
  run hide
  check_settles 30 1 "hidden" IsUnMapped x11_map_state "$id"
  run show
  expect "shown again" "$sticky" $ALL DESKTOP
  run cycle
  expect "hidden and shown at once" "$sticky" $ALL DESKTOP
  expect_on_workspace_1 "all workspaces" IsViewable

  # A mapped window's state is the manager's to change: without one, only the next map shows it.
  run "sticky 0"
  [ "$current" != none ] && expect "one workspace, while mapped" "$BASE" $current DESKTOP
  expect_on_workspace_1 "one workspace" $elsewhere
  run cycle
  expect "one workspace, hidden and shown" "$BASE" $current DESKTOP
  run "sticky 1"
  [ "$current" != none ] && expect "all workspaces again, while mapped" "$sticky" $ALL DESKTOP
  expect_on_workspace_1 "all workspaces again" IsViewable
  run hide
  run "sticky 0"
  run show
  expect "one workspace, chosen while hidden" "$BASE" $current DESKTOP

  # Bottom-left origin: y 68 with height 300 on a 768-high screen is 400 from the top.
  run "frame 100 68 400 300"
  check_settles 30 1 "frame" "100 400 400 300" x11_geometry "$id"
  echo quit >&"${PROBE[1]}"
  wait_end "$probe_pid" 30 || fail "the probe did not quit"
  [ "$manager" != "no window manager" ] && end_quietly "$wm_pid" 10
}

session "no window manager"
for manager in openbox jwm; do
  if command -v "$manager" >/dev/null && command -v wmctrl >/dev/null; then
    session "$manager"
  else
    echo "--- $manager: not installed, left out"
  fi
done
finish "desktop-level window properties"
