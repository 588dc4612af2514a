#!/usr/bin/env bash
# Runs a test program against a private headless sway with one output, HEADLESS-1 (640x480 at
# 0,0); each `swaymsg create_output` adds the next, HEADLESS-2 (480x360 at 640,0) and HEADLESS-3
# (320x240 at 1120,0). sway refuses to run as root, so as root it runs as nobody. The program gets
# WAYLAND_DISPLAY (an absolute path), SWAYSOCK, a private XDG_RUNTIME_DIR and TMPDIR, SWAY_TEST_DIR
# (a folder for its screenshots) and no DISPLAY; with SWAY_XWAYLAND=1, sway's XWayland as DISPLAY.
# Exits 77 (skipped) when sway, grim or setpriv is missing; every wait is bounded (the program's
# by SWAY_RUN_TIMEOUT seconds, 150 by default).
set -u
program=$1
shift
. "$(dirname "$0")/../../../support/core.sh"
require_tools sway swaymsg grim
as=()
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || skip "sway refuses root and setpriv is missing"
  as=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
fi
# The compositor's user reaches its own folder through the work folder.
chmod 755 "$work"
compositor=$work/compositor
mkdir -m 700 "$compositor"
[ ${#as[@]} -gt 0 ] && chown nobody "$compositor"
xwayland=disable
[ -n "${SWAY_XWAYLAND:-}" ] && xwayland=enable
cat >"$compositor/config" <<CONF
swaybg_command -
output HEADLESS-1 resolution 640x480 position 0,0
output HEADLESS-2 resolution 480x360 position 640,0
output HEADLESS-3 resolution 320x240 position 1120,0
for_window [app_id="foot"] floating enable, resize set 240 160, move position 40 40
xwayland $xwayland
CONF
(cd "$compositor" && exec env -i PATH="$PATH" HOME="$compositor" XDG_RUNTIME_DIR="$compositor" \
   WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
   "${as[@]}" sway -c "$compositor/config" >"$work/sway.log" 2>&1) &
sway_pid=$!
started $sway_pid
sway_up() {
  socket=$(ls "$compositor"/wayland-[0-9]* 2>/dev/null | grep -v '\.lock$' | head -n 1)
  ipc=$(ls "$compositor"/sway-ipc.*.sock 2>/dev/null | head -n 1)
  [ -n "$socket" ] && [ -n "$ipc" ]
}
wait_while_alive $sway_pid 120 sway_up || { echo "FAIL: sway did not start:"; tail -n 5 "$work/sway.log"; exit 1; }
export WAYLAND_DISPLAY=$socket SWAYSOCK=$ipc SWAY_TEST_DIR=$work
unset DISPLAY
if [ -n "${SWAY_XWAYLAND:-}" ]; then
  # sway's XWayland picks its own display and admits only sway's user: ask it for both.
  command -v xhost >/dev/null || skip "xhost is not installed"
  # (sway splits a command at ';', so the steps go in a script of their own)
  printf 'echo "$DISPLAY" >%s/display\nxhost +si:localuser:%s >%s/xhost 2>&1\n' \
    "$compositor" "$(id -un)" "$compositor" >"$compositor/admit"
  swaymsg exec "sh $compositor/admit" >/dev/null
  wait_for 120 grep -qs "localuser" "$compositor/xhost"
  grep -qs "being added" "$compositor/xhost" ||
    { echo "FAIL: sway's XWayland did not start:"; cat "$compositor/xhost" 2>/dev/null; exit 1; }
  DISPLAY=$(cat "$compositor/display")
  export DISPLAY
fi
timeout "${SWAY_RUN_TIMEOUT:-150}" "$program" "$@"
status=$?
[ $status -ne 0 ] && { echo "--- sway log"; tail -n 20 "$work/sway.log"; }
exit $status
