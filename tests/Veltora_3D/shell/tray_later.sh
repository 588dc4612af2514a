#!/usr/bin/env bash
# The status item and a tray that comes up after the wallpaper (the login race: autostart entries
# and the panel start together), under openbox on a private Xvfb: the wallpaper started with no
# tray says so once; a tray host (trayer) started 5 s later shows the item within 10 s, and a new
# tray after that one ended shows it again within 10 s. Exits 77 (skipped) without Xvfb, openbox,
# trayer or the X tools. Usage: tray_later.sh APP
set -u
app=$1
support=$(dirname "$0")/../../support
. "$support/x11.sh"
. "$support/app.sh"
require_tools openbox trayer xprop xwininfo xdotool
x11_start_xvfb 800x600
x11_start_wm openbox || exit 1
mkdir -p "$XDG_CONFIG_HOME/veltora"
printf '{\n  "fps": 5\n}\n' >"$XDG_CONFIG_HOME/veltora/defaults.json"

app_start wallpaper "$app"
app_wait_running || { fail "the wallpaper ended:"; app_show_err; exit 1; }
no_tray_said() { grep -q 'no system tray is available' "$app_err"; }
wait_while_alive "$app_pid" 60 no_tray_said

# The tray comes 5 s after the start: the time between is what the test is about.
sleep 5
x11_start_tray || fail "the first tray did not come up"
# The look asks the server many times over: the 10 s are on the clock, however many looks.
check "a tray started 5 s after the wallpaper shows the item within 10 s" yes "$(holds wait_for 10 app_item_in_tray)"
end_quietly "$tray_pid" 10
x11_start_tray || fail "the new tray did not come up"
check "a new tray shows the item again within 10 s" yes "$(holds wait_for 10 app_item_in_tray)"
check "no tray at the start is said once" 1 "$(grep -c 'no system tray is available' "$app_err")"
app_stop
echo "--- standard error"; cat "$app_err"
finish "a tray after the wallpaper"
