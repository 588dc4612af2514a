#!/usr/bin/env bash
# The whole wallpaper process under a private Xvfb: runs the built wallpaper for a fixed time at a
# given screen size and frame rate and prints the CPU milliseconds of the process per delivered
# frame, the delivered frames per second and the resident memory.
#   bench/wallpaper_frames.sh [--app PATH] [--size WxH] [--fps N] [--seconds S] [--warmup S]
#                             [--paused [--no-system-bus]] [-- APP ARGS]
# (defaults: build/dev/Veltora_3D/veltora-wallpaper, 1920x1080, 30, 20 s, 8 s from its first frame
# rate line); what follows "--" goes to the wallpaper (e.g. -- --bundle DIR to compare two bundles).
# --paused: after the warm-up the wallpaper is locked by a screen saver on a private session bus
# (beside a private stand-in system bus, or none with --no-system-bus), and what it costs while
# paused is measured: its resident memory before and after the lock, its CPU time and its wakeups
# (voluntary context switches of all its threads: each time a sleeping thread is woken).
# Frames are counted at the buffer swaps by Mesa's HUD (dumped to a file, not drawn), so this needs
# a Mesa OpenGL driver; the display, the configuration, runtime and temporary folders are private,
# so it runs beside a user's wallpaper and beside other runs of it.
# It runs on the tests' toolkit (tests/support): the private session, the server, the buses, the
# stack of what it started and the waits on the clock are theirs.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
app="$here/build/dev/Veltora_3D/veltora-wallpaper"
size=1920x1080
fps=30
seconds=20
warmup=8
paused=0
system_bus=1
app_args=()
die() { echo "wallpaper_frames: $*" >&2; exit 1; }
while [[ $# -gt 0 ]]; do
  case "$1" in
    --) shift; app_args=("$@"); break ;;
    --app) app="$2"; shift 2 ;;
    --size) size="$2"; shift 2 ;;
    --fps) fps="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --warmup) warmup="$2"; shift 2 ;;
    --paused) paused=1; shift ;;
    --no-system-bus) system_bus=0; shift ;;
    *) echo "wallpaper_frames: unknown argument '$1'" >&2; exit 2 ;;
  esac
done
[[ "$size" =~ ^[0-9]+x[0-9]+$ ]] || { echo "wallpaper_frames: --size wants WxH, not '$size'" >&2; exit 2; }
[[ "$fps" =~ ^[0-9]+$ && "$fps" -gt 0 ]] || { echo "wallpaper_frames: --fps wants a positive integer, not '$fps'" >&2; exit 2; }
[[ "$seconds" =~ ^[0-9]+$ && "$seconds" -gt 0 ]] || { echo "wallpaper_frames: --seconds wants a positive integer, not '$seconds'" >&2; exit 2; }
[[ "$warmup" =~ ^[0-9]+$ ]] || { echo "wallpaper_frames: --warmup wants whole seconds, not '$warmup'" >&2; exit 2; }
[[ $paused == 1 || $system_bus == 1 ]] || { echo "wallpaper_frames: --no-system-bus goes with --paused" >&2; exit 2; }
[[ -x "$app" ]] || die "no wallpaper at $app (build veltora-wallpaper and bundle)"
command -v Xvfb >/dev/null || die "Xvfb is not installed"
if [[ $paused == 1 ]]; then
  command -v dbus-daemon >/dev/null || die "--paused needs dbus-daemon"
  /usr/bin/python3 -c 'import dbus' 2>/dev/null || die "the screen saver needs python3-dbus"
fi
. "$here/tests/support/x11.sh"
. "$here/tests/support/bus.sh"
. "$here/tests/support/app.sh"

x11_start_xvfb "$size"
mkdir -p "$XDG_CONFIG_HOME/veltora" "$work/hud"
printf '{"fps": %d}\n' "$fps" >"$XDG_CONFIG_HOME/veltora/defaults.json"
if [[ $paused == 1 ]]; then
  bus_start_session
  if [[ $system_bus == 1 ]]; then
    bus_start system-bus
    export DBUS_SYSTEM_BUS_ADDRESS=$bus_address
  else
    export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus/socket"
  fi
fi

hud_period=0.25
app_start frames env QT_QPA_PLATFORM=xcb GALLIUM_HUD=fps GALLIUM_HUD_VISIBLE=false GALLIUM_HUD_DUMP_DIR="$work/hud" \
  GALLIUM_HUD_PERIOD=$hud_period "$app" ${app_args[@]+"${app_args[@]}"}
ticks=$(getconf CLK_TCK)
# Frames so far: the HUD writes the frame rate of each period it ends.
frames_so_far() { [[ -f "$work/hud/fps" ]] && awk -v p=$hud_period '{s += $1 * p} END {printf "%.0f", s}' "$work/hud/fps" || echo 0; }
# The enabled-state rule says its rate on standard output each time it runs (a lock runs it).
rule_runs() { grep -c '^updateFps ' "$app_out"; }
rule_ran_again() { [[ $(rule_runs) -gt $1 ]]; }

app_wait_running || { echo "wallpaper_frames: the wallpaper did not start" >&2; cat "$app_err" >&2; exit 1; }
sleep "$warmup"  # the warm-up asked for
gone "$app_pid" && { echo "wallpaper_frames: the wallpaper ended early" >&2; cat "$app_err" >&2; exit 1; }

if [[ $paused == 1 ]]; then
  read -r running_rss _ < <(app_memory)
  screen_saver_start || die "the screen saver did not start"
  # Locked once the rule ran again.
  screen_saver_lock_until 60 rule_ran_again "$(rule_runs)" || die "the lock never paused the wallpaper"
  # The lock's own work (the last frame, the window going) is over.
  app_wait_quiet 60 || echo "note: no 5 s with at most one wakeup came within 60 s of the lock"
fi

cpu0=$(app_cpu_ticks); frames0=$(frames_so_far); woke0=$(app_wakeups); t0=$(date +%s.%N)
sleep "$seconds"  # the span measured
gone "$app_pid" && { echo "wallpaper_frames: the wallpaper ended during the run" >&2; cat "$app_err" >&2; exit 1; }
cpu1=$(app_cpu_ticks); frames1=$(frames_so_far); woke1=$(app_wakeups); t1=$(date +%s.%N)
read -r rss hwm < <(app_memory)
renderer=$(grep -m1 -i 'software rasteriser' "$app_err" || true)

if [[ $paused == 1 ]]; then
  buses="a private session bus and $([[ $system_bus == 1 ]] && echo "a private system bus" || echo "no system bus")"
  awk -v c0="$cpu0" -v c1="$cpu1" -v f0="$frames0" -v f1="$frames1" -v w0="$woke0" -v w1="$woke1" -v t0="$t0" \
      -v t1="$t1" -v hz="$ticks" -v rss="$rss" -v running="$running_rss" -v size="$size" -v buses="$buses" 'BEGIN {
    wall = t1 - t0; cpu = (c1 - c0) / hz * 1000.0; woke = w1 - w0;
    printf "size %s, paused by a lock (%s), %.1f s measured\n", size, buses, wall;
    printf "frames delivered: %d\n", f1 - f0;
    printf "CPU time: %.0f ms (%.2f%% of one core)\n", cpu, cpu / 10.0 / wall;
    printf "wakeups: %d (%.2f a second)\n", woke, woke / wall;
    less = (running - rss) / 1024.0;
    printf "RSS: %.1f MiB paused, %.1f MiB running before the lock (%.1f MiB %s)\n", rss / 1024.0,
           running / 1024.0, less < 0 ? -less : less, less < 0 ? "more" : "less";
  }'
else
  awk -v c0="$cpu0" -v c1="$cpu1" -v f0="$frames0" -v f1="$frames1" -v t0="$t0" -v t1="$t1" -v hz="$ticks" \
      -v rss="$rss" -v hwm="$hwm" -v size="$size" -v fps="$fps" 'BEGIN {
    frames = f1 - f0; wall = t1 - t0; cpu = (c1 - c0) / hz * 1000.0;
    printf "size %s, asked %d fps, %.1f s measured\n", size, fps, wall;
    printf "frames delivered: %d (%.2f fps)\n", frames, frames / wall;
    if (frames > 0) printf "CPU per delivered frame: %.1f ms (process, all threads)\n", cpu / frames;
    else printf "CPU per delivered frame: no frame was delivered\n";
    printf "CPU load: %.0f%% of one core\n", cpu / 10.0 / wall;
    printf "RSS: %.1f MiB (peak %.1f MiB)\n", rss / 1024.0, hwm / 1024.0;
  }'
fi
[[ -n "$renderer" ]] && echo "renderer: $renderer"
# Other work on the machine takes the rasteriser's threads away: say how busy it was.
echo "machine load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
exit 0
