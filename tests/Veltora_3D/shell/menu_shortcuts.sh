#!/usr/bin/env bash
# The status menu's shortcuts and the stacking of the program's windows as a user meets them: the
# wallpaper under a private Xvfb with openbox and a tray host (trayer).
# - With the menu open, Ctrl+, opens Settings ("General", its first tab).
# - About chosen in the menu while Settings is open is the topmost of the two, in the manager's
#   stacking order (_NET_CLIENT_LIST_STACKING, bottom to top); Settings closed and opened again
#   with Ctrl+, in the focused About window is the topmost in its turn.
# - Ctrl+Q in the focused Settings window ends the program; started again, Ctrl+Q with the menu
#   open ends it.
# Exits 77 (skipped) without Xvfb, openbox, trayer, xdotool, xprop, xwininfo or wmctrl.
#   menu_shortcuts.sh <veltora-wallpaper>
set -u
app=$1
support=$(dirname "$0")/../../support
. "$support/x11.sh"
. "$support/app.sh"
require_tools openbox trayer xdotool xprop xwininfo wmctrl
x11_start_xvfb 1024x768
x11_start_wm openbox || { fail "openbox did not start"; exit 1; }
x11_start_tray || { fail "the tray did not come up"; exit 1; }

# The program's managed windows, bottom to top, as "id title" lines.
stacking() {
  local w
  for w in $(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*#//; s/,/ /g'); do
    x11_owned_by "$w" "$app_pid" || continue
    echo "$w $(xprop -id "$w" _NET_WM_NAME 2>/dev/null | sed -n 's/^[^=]*= "\(.*\)"$/\1/p')"
  done
}
window_titled() { stacking | awk -v t="$1" '{ id = $1; $1 = "" } substr($0, 2) == t { print id; exit }'; }
shown() { [ -n "$(window_titled "$1")" ]; }
closed() { [ -z "$(window_titled "$1")" ]; }
# above A B: the window titled A is stacked over the one titled B.
above() {
  stacking | awk -v a="$1" -v b="$2" '{ $1 = "" } substr($0, 2) == a { pa = NR } substr($0, 2) == b { pb = NR }
    END { exit !(pa && pb && pa > pb) }'
}
focused() { [ "$(printf '0x%x' "$(xdotool getwindowfocus 2>/dev/null)")" = "$(window_titled "$1")" ]; }
ended() { gone "$app_pid"; }
# in_menu TEST ACTION...: does ACTION (a key, a click) while the menu is open until TEST holds, at
# most 60 s. The menu takes the keyboard a moment after it shows, and no window of the program
# has the focus meanwhile: a press before that reaches nothing of the program's. A menu still
# open at the end is closed, for the checks after.
in_menu() {
  local test=$1 deadline next=0
  support_deadline deadline 60
  shift
  until $test; do
    if ! support_before "$deadline"; then
      x11_viewable "$menu" && xdotool key Escape && wait_for 30 eval '! x11_viewable "$menu"'
      return 1
    fi
    if ! support_before "$next" && x11_viewable "$menu"; then
      "$@"
      support_deadline next 3
    fi
    sleep 0.2
  done
}
# click_row PERCENT: a click on the menu's row at PERCENT of its height. The rows are Disable, a
# separator, Settings… (at 39%), About (at 63%) and Quit.
click_row() {
  local x y w h
  read -r x y w h <<<"$(x11_geometry "$menu")"
  xdotool mousemove $((x + w / 2)) $((y + h * $1 / 100)) click 1
}
settings_shown() { shown General; }
about_shown() { shown About; }
show_stacking() { echo "  the program's windows, bottom to top:"; stacking | sed 's/^/    /'; }

app_start wallpaper "$app"
app_wait_started 120 || { fail "the wallpaper ended"; app_show_err; exit 1; }
app_open_menu || { app_show_err; exit 1; }
# Where a shortcut fails, the menu's row does what it would, so that the checks after still run.
check_that "Ctrl+, with the menu open opens Settings" in_menu settings_shown xdotool key ctrl+comma ||
  { app_open_menu && in_menu settings_shown click_row 39; }
app_open_menu || exit 1
check_that "About in the menu opens the About window" in_menu about_shown click_row 63 || exit 1
check_settles 30 2 "About opened while Settings is open is the topmost of the two" yes holds above About General ||
  show_stacking

wmctrl -i -c "$(window_titled General)"
check_that "Settings closes" wait_for 30 closed General
wmctrl -i -a "$(window_titled About)"
if check_that "About has the focus" wait_for 30 focused About; then
  xdotool key ctrl+comma
  if check_that "Ctrl+, in the About window opens Settings" wait_for 60 settings_shown; then
    check_settles 30 2 "Settings opened while About is open is the topmost of the two" yes holds above General About ||
      show_stacking
  else
    app_open_menu && in_menu settings_shown click_row 39
  fi
fi
if check_that "Settings has the focus" wait_for 30 focused General; then
  xdotool key ctrl+q
  app_wait_end 60
  check "Ctrl+Q in the Settings window ends the program: status" 0 "$status"
fi
app_stop 30

app_start wallpaper-again "$app"
app_wait_started 120 || { fail "the wallpaper ended at its second start"; app_show_err; exit 1; }
if app_open_menu; then
  check_that "Ctrl+Q with the menu open ends the program" in_menu ended xdotool key ctrl+q
  app_wait_end 30
  check "Ctrl+Q with the menu open: status" 0 "$status"
fi
app_stop 30
[ $failures -eq 0 ] || app_show_err
finish "menu shortcuts"
