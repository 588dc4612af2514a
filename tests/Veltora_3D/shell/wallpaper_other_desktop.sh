#!/usr/bin/env bash
# The wallpaper's first map carries its whole state list (STICKY among it), seen with no manager;
# and another program's desktop window on the same screen (a file manager's icons: xfdesktop,
# pcmanfm-qt --desktop), under openbox on a private Xvfb with a private session bus: started
# before the wallpaper and after it, the wallpaper ends above it in the manager's stacking order
# and stays there, and says once which program's desktop it covers. A program that is not
# installed is left out with a message; exits 77 (skipped) when neither is, or without openbox or
# the X tools. Usage: wallpaper_other_desktop.sh APP
set -u
app=$1
support=$(dirname "$0")/../../support
. "$support/x11.sh"
. "$support/bus.sh"
. "$support/app.sh"
require_tools openbox xprop xwininfo xdotool dbus-daemon
installed=()
for program in xfdesktop pcmanfm-qt; do
  if command -v "$program" >/dev/null; then installed+=("$program"); else echo "--- $program: not installed, left out"; fi
done
[ ${#installed[@]} -gt 0 ] || skip "neither xfdesktop nor pcmanfm-qt is installed"
x11_start_xvfb 1280x720
bus_start_session
mkdir -p "$XDG_CONFIG_HOME/veltora"
printf '{\n  "fps": 5\n}\n' >"$XDG_CONFIG_HOME/veltora/defaults.json"

# Before any manager, which would rewrite them: the first map carries the whole state list, the
# all-workspaces state among it (a manager may read it only then).
echo "--- the first map, no window manager"
window=""
app_start first "$app" && app_wait_window &&
  check "the first map's states" "_NET_WM_STATE_BELOW _NET_WM_STATE_SKIP_PAGER _NET_WM_STATE_SKIP_TASKBAR _NET_WM_STATE_STICKY" "$(x11_states "$window")"
app_stop
x11_start_wm openbox || exit 1

# The stacking order from the bottom up, one id a line.
stacking() { xprop -root _NET_CLIENT_LIST_STACKING | sed -n 's/.*# //p' | tr -d ' ' | tr ',' '\n'; }
# The other program's viewable desktop-type window, or nothing.
other_desktop() {
  local id
  for id in $(stacking); do
    [ "$id" == "$window" ] && continue
    xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DESKTOP &&
      [ "$(x11_map_state "$id")" == IsViewable ] && echo "$id"
  done | head -n1
}
other_desktop_shown() { [ -n "$(other_desktop)" ]; }
# "above" when the wallpaper is stacked above the other program's desktop window.
order() {
  local other ours theirs
  other=$(other_desktop)
  [ -n "$other" ] || { echo "no other desktop"; return; }
  ours=$(stacking | grep -n -i -x "$window" | cut -d: -f1)
  theirs=$(stacking | grep -n -i -x "$other" | cut -d: -f1)
  [ -n "$ours" ] && [ "$ours" -gt "$theirs" ] && echo above || echo below
}
start_other() {
  case $1 in
    xfdesktop) HOME=$support_home xfdesktop >>"$work/$1.log" 2>&1 & ;;
    pcmanfm-qt) HOME=$support_home pcmanfm-qt --desktop >>"$work/$1.log" 2>&1 & ;;
  esac
  started $!
  wait_for 60 other_desktop_shown || fail "$1 showed no desktop window"
}
# covered WHEN PROGRAM
covered() {
  check_within 30 "$1: the wallpaper above $2's desktop" above order
  check_holds 3 "$1: the wallpaper above $2's desktop throughout 3 s" above order
  check_within 10 "$1: said once" 1 grep -c "the desktop window of $2 is on this screen" "$app_err"
}

for program in "${installed[@]}"; do
  echo "--- $program started before the wallpaper"
  mark=$(stack_mark)
  window=""
  start_other "$program"
  app_start "before-$program" "$app" && app_wait_window && covered "started before" "$program"
  app_stop
  end_since "$mark"
  echo "--- $program started after the wallpaper"
  app_start "after-$program" "$app" && app_wait_window && start_other "$program" && covered "started after" "$program"
  app_stop
  end_since "$mark"
done
echo "--- standard error of the last run"; cat "$app_err"
finish "wallpaper over another program's desktop"
