#!/usr/bin/env bash
# Runs a test program against a private headless sway with one output, HEADLESS-1 (640x480 at
# 0,0); each `swaymsg create_output` adds the next, HEADLESS-2 (480x360 at 640,0) and HEADLESS-3
# (320x240 at 1120,0). sway refuses to run as root, so as root it runs as nobody. The program gets
# WAYLAND_DISPLAY (an absolute path), SWAYSOCK, a private XDG_RUNTIME_DIR and TMPDIR, and no
# DISPLAY; with SWAY_XWAYLAND=1, sway's XWayland as DISPLAY. Exits 77 (skipped) when sway, grim or
# setpriv is missing or sway does not start; every wait is bounded (the program's by
# SWAY_RUN_TIMEOUT seconds, 150 by default).
set -u
program=$1
shift
for tool in sway swaymsg grim; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
as=()
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || { echo "skipped: sway refuses root and setpriv is missing"; exit 77; }
  as=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
fi
base=$(mktemp -d "${TMPDIR:-/tmp}/sway-test.XXXXXX")
chmod 755 "$base"
compositor=$base/compositor
client=$base/client
mkdir -m 700 "$compositor" "$client" "$client/tmp"
[ ${#as[@]} -gt 0 ] && chown nobody "$compositor"
xwayland=disable
[ -n "${SWAY_XWAYLAND:-}" ] && xwayland=enable
cat >"$compositor/config" <<EOF
swaybg_command -
output HEADLESS-1 resolution 640x480 position 0,0
output HEADLESS-2 resolution 480x360 position 640,0
output HEADLESS-3 resolution 320x240 position 1120,0
for_window [app_id="foot"] floating enable, resize set 240 160, move position 40 40
xwayland $xwayland
EOF
sway_pid=""
cleanup() {
  if [ -n "$sway_pid" ]; then
    kill "$sway_pid" 2>/dev/null
    wait "$sway_pid" 2>/dev/null
  fi
  rm -rf "$base"
}
trap cleanup EXIT
(cd "$compositor" && exec env -i PATH="$PATH" HOME="$compositor" XDG_RUNTIME_DIR="$compositor" \
   WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
   "${as[@]}" sway -c "$compositor/config" >"$base/sway.log" 2>&1) &
sway_pid=$!
socket=""
for _ in $(seq 100); do
  socket=$(ls "$compositor"/wayland-[0-9]* 2>/dev/null | grep -v '\.lock$' | head -n 1)
  ipc=$(ls "$compositor"/sway-ipc.*.sock 2>/dev/null | head -n 1)
  [ -n "$socket" ] && [ -n "$ipc" ] && break
  kill -0 "$sway_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$socket" ] || [ -z "$ipc" ]; then
  echo "skipped: sway did not start"; tail -n 5 "$base/sway.log"; exit 77
fi
export WAYLAND_DISPLAY=$socket SWAYSOCK=$ipc XDG_RUNTIME_DIR=$client TMPDIR=$client/tmp SWAY_TEST_DIR=$base
unset DISPLAY
if [ -n "${SWAY_XWAYLAND:-}" ]; then
  # sway's XWayland picks its own display and admits only sway's user: ask it for both.
  command -v xhost >/dev/null || { echo "skipped: xhost is not installed"; exit 77; }
  # (sway splits a command at ';', so the steps go in a script of their own)
  printf 'echo "$DISPLAY" >%s/display\nxhost +si:localuser:%s >%s/xhost 2>&1\n' \
    "$compositor" "$(id -un)" "$compositor" >"$compositor/admit"
  swaymsg exec "sh $compositor/admit" >/dev/null
  for _ in $(seq 100); do grep -q "localuser" "$compositor/xhost" 2>/dev/null && break; sleep 0.1; done
  grep -q "being added" "$compositor/xhost" 2>/dev/null ||
    { echo "skipped: sway's XWayland did not start"; cat "$compositor/xhost" 2>/dev/null; exit 77; }
  DISPLAY=$(cat "$compositor/display")
  export DISPLAY
fi
timeout "${SWAY_RUN_TIMEOUT:-150}" "$program" "$@"
status=$?
[ $status -ne 0 ] && { echo "--- sway log"; tail -n 20 "$base/sway.log"; }
exit $status
