#!/usr/bin/env bash
# Installs what building and running need, builds the release preset (the program and its bundle,
# optimised, no tests) and runs the wallpaper. With a display it runs until quit from its status
# menu. Without one (DISPLAY unset) it runs on a virtual X server of its own, takes a screenshot of
# the whole screen after a few seconds and stops again:
#   ./run.sh [--shot FILE] [--wait SECONDS] [--size WxH] [app arguments...]
# (defaults: wallpaper.png, 6 seconds, 1920x1080). ./run.sh --frames [--out DIR] [--seconds S] ...
# runs the headless frame job instead, which renders the scene into PNG frames without any window.
# With a display, --shot, --wait and --size would go to the program, which refuses them: said here,
# before anything is installed or built.
set -euo pipefail
cd "$(dirname "$0")"

if [[ -n "${DISPLAY:-}" && "${1:-}" != "--frames" ]]; then
  for arg in "$@"; do
    case "$arg" in
      --shot|--wait|--size|--shot=*|--wait=*|--size=*)
        echo "run.sh: ${arg%%=*} applies only without a display; DISPLAY is set ($DISPLAY), so the wallpaper would" \
          "run on it and refuse the option. For a screenshot on a virtual display of its own: DISPLAY= ./run.sh $*" >&2
        exit 2 ;;
    esac
  done
fi

./scripts/install-deps.sh run
cmake --preset release >/dev/null
jobs="${JOBS:-$(nproc)}"

if [[ "${1:-}" == "--frames" ]]; then
  shift
  cmake --build --preset release -j "$jobs" --target veltora_frames bundle
  exec ./build/release/tools/veltora_frames --out frames "$@"
fi

cmake --build --preset release -j "$jobs"
app=./build/release/Veltora_3D/veltora-wallpaper

if [[ -n "${DISPLAY:-}" ]]; then
  exec "$app" "$@"
fi

shot=wallpaper.png
wait_seconds=6
size=1920x1080
args=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --shot) shot="$2"; shift 2 ;;
    --wait) wait_seconds="$2"; shift 2 ;;
    --size) size="$2"; shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done

# A free display number: no socket and no lock file for it yet.
display=99
while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do display=$((display + 1)); done

xvfb_pid=""
app_pid=""
cleanup() {
  [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  true
}
trap cleanup EXIT

Xvfb ":$display" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
  [[ -e /tmp/.X11-unix/X$display ]] && break
  sleep 0.1
done
[[ -e /tmp/.X11-unix/X$display ]] || { echo "run.sh: the virtual display :$display did not start" >&2; exit 1; }

echo "run.sh: no display; running the wallpaper on the virtual display :$display ($size)"
DISPLAY=":$display" "$app" "${args[@]}" &
app_pid=$!
sleep "$wait_seconds"
if ! kill -0 "$app_pid" 2>/dev/null; then
  wait "$app_pid" && status=0 || status=$?
  app_pid=""
  echo "run.sh: the wallpaper ended early (status $status)" >&2
  exit 1
fi
import -display ":$display" -window root "$shot"
echo "run.sh: screenshot after ${wait_seconds} s: $shot"
