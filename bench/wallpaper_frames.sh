#!/usr/bin/env bash
# The whole wallpaper process under a private Xvfb: runs the built wallpaper for a fixed time at a
# given screen size and frame rate and prints the CPU milliseconds of the process per delivered
# frame, the delivered frames per second and the resident memory.
#   bench/wallpaper_frames.sh [--app PATH] [--size WxH] [--fps N] [--seconds S] [--warmup S]
#                             [--paused [--no-system-bus] | --covered] [--program PATH] [-- APP ARGS]
# (defaults: build/dev/Veltora_3D/veltora-wallpaper, 1920x1080, 30, 20 s, 8 s from its first frame
# rate line); what follows "--" goes to the wallpaper (e.g. -- --bundle DIR to compare two bundles).
# --paused: after the warm-up the wallpaper is locked by a screen saver on a private session bus
# (beside a private stand-in system bus, or none with --no-system-bus), and what it costs while
# paused is measured: its resident memory before and after the lock, its CPU time and its wakeups
# (voluntary context switches of all its threads: each time a sleeping thread is woken).
# --covered: after the warm-up a window over the whole screen covers the wallpaper for the measured
# time, then goes; what it costs while covered is measured as while paused, and its resident memory
# before, at the end of the covered time and once it shows again.
# --program PATH: another OpenGL program measured the same way instead of the wallpaper, given
# the ARGS after "--" (a screensaver hack drawing on the root window: PATH -root); its warm-up
# counts from its first frame, as it says no frame rate.
# Frames are counted at the buffer swaps by Mesa's HUD (dumped to a file, not drawn), so this needs
# a Mesa OpenGL driver (a screen beyond the renderer's limits, whose frames the X server scales,
# swaps none: there only the memory and the CPU load are figures); the display, the configuration,
# runtime and temporary folders are private,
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
covered=0
program=""
system_bus=1
app_args=()
die() { echo "wallpaper_frames: $*" >&2; exit 1; }
usage() { echo "wallpaper_frames: $*" >&2; exit 2; }
while [[ $# -gt 0 ]]; do
  case "$1" in
    --) shift; app_args=("$@"); break ;;
    --app) app="$2"; shift 2 ;;
    --program) program="$2"; shift 2 ;;
    --size) size="$2"; shift 2 ;;
    --fps) fps="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --warmup) warmup="$2"; shift 2 ;;
    --paused) paused=1; shift ;;
    --covered) covered=1; shift ;;
    --no-system-bus) system_bus=0; shift ;;
    *) usage "unknown argument '$1'" ;;
  esac
done
[[ "$size" =~ ^[0-9]+x[0-9]+$ ]] || usage "--size wants WxH, not '$size'"
[[ "$fps" =~ ^[0-9]+$ && "$fps" -gt 0 ]] || usage "--fps wants a positive integer, not '$fps'"
[[ "$seconds" =~ ^[0-9]+$ && "$seconds" -gt 0 ]] || usage "--seconds wants a positive integer, not '$seconds'"
[[ "$warmup" =~ ^[0-9]+$ ]] || usage "--warmup wants whole seconds, not '$warmup'"
[[ $paused == 1 || $system_bus == 1 ]] || usage "--no-system-bus goes with --paused"
if [[ $covered == 1 ]]; then
  [[ $paused == 0 ]] || usage "--covered or --paused, not both"
  command -v xterm >/dev/null || die "--covered needs xterm"
  command -v xdotool >/dev/null || die "--covered needs xdotool"
fi
if [[ -n "$program" ]]; then
  [[ -x "$program" ]] || die "no program at $program"
  [[ $paused == 0 ]] || usage "--paused goes with the wallpaper"
  app="$program"
fi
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

# A period of 0: the HUD writes a line at every frame, so the lines count the frames (with a longer
# period, its rate of each period times the period undercounts: a period ends at the first frame
# after it is over).
hud_period=0
app_start frames env QT_QPA_PLATFORM=xcb GALLIUM_HUD=fps GALLIUM_HUD_VISIBLE=false GALLIUM_HUD_DUMP_DIR="$work/hud" \
  GALLIUM_HUD_PERIOD=$hud_period "$app" ${app_args[@]+"${app_args[@]}"}
ticks=$(getconf CLK_TCK)
# Frames so far: one line of the HUD's each.
frames_so_far() { [[ -f "$work/hud/fps" ]] && wc -l <"$work/hud/fps" || echo 0; }
frames_beyond() { [[ $(frames_so_far) -gt $1 ]]; }
# The enabled-state rule says its rate on standard output each time it runs (a lock runs it).
rule_runs() { grep -c '^updateFps ' "$app_out"; }
rule_ran_again() { [[ $(rule_runs) -gt $1 ]]; }
ended() { echo "wallpaper_frames: the wallpaper ended $1" >&2; cat "$app_err" >&2; exit 1; }

if [[ -n "$program" ]]; then
  wait_while_alive "$app_pid" 90 frames_beyond 0 || ended "before its first frame"
else
  app_wait_running || ended "before it said its frame rate"
fi
sleep "$warmup"  # the warm-up asked for
gone "$app_pid" && ended early

if [[ $paused == 1 ]]; then
  read -r running_rss _ < <(app_memory)
  screen_saver_start || die "the screen saver did not start"
  # Locked once the rule ran again.
  screen_saver_lock_until 60 rule_ran_again "$(rule_runs)" || die "the lock never paused the wallpaper"
  # The lock's own work (the last frame, the window going) is over.
  app_wait_quiet 60 || echo "note: no 5 s with at most one wakeup came within 60 s of the lock"
fi
if [[ $covered == 1 ]]; then
  read -r running_rss _ < <(app_memory)
  # Without a window manager the window lands where it is asked, above the wallpaper: 2000 columns
  # and 1300 rows of xterm's default font (fixed, 6x13), larger than any screen this measures.
  x11_start_xterm cover 2000x1300+0+0 || die "the covering window did not come on screen"
fi

cpu0=$(app_cpu_ticks); frames0=$(frames_so_far); woke0=$(app_wakeups); t0=$(date +%s.%N)
sleep "$seconds"  # the span measured
gone "$app_pid" && ended "during the run"
cpu1=$(app_cpu_ticks); frames1=$(frames_so_far); woke1=$(app_wakeups); t1=$(date +%s.%N)
read -r rss hwm < <(app_memory)
renderer=$(grep -m1 -i 'software rasteriser' "$app_err" || true)

if [[ $covered == 1 ]]; then
  covered_rss=$rss
  end_quietly "$xterm_pid" 10
  # Shown again: its next frame makes the targets again.
  wait_while_alive "$app_pid" 60 frames_beyond "$(frames_so_far)" || ended "or drew nothing once shown again"
  read -r shown_rss _ < <(app_memory)
  awk -v c0="$cpu0" -v c1="$cpu1" -v f0="$frames0" -v f1="$frames1" -v w0="$woke0" -v w1="$woke1" -v t0="$t0" \
      -v t1="$t1" -v hz="$ticks" -v rss="$covered_rss" -v running="$running_rss" -v shown="$shown_rss" -v size="$size" 'BEGIN {
    wall = t1 - t0; cpu = (c1 - c0) / hz * 1000.0;
    printf "size %s, covered by a window over the whole screen, %.1f s measured\n", size, wall;
    printf "frames delivered: %d\n", f1 - f0;
    printf "CPU time: %.0f ms (%.2f%% of one core)\n", cpu, cpu / 10.0 / wall;
    printf "wakeups: %d (%.2f a second)\n", w1 - w0, (w1 - w0) / wall;
    printf "RSS: %.1f MiB before the cover, %.1f MiB covered (%.1f MiB less), %.1f MiB shown again\n",
           running / 1024.0, rss / 1024.0, (running - rss) / 1024.0, shown / 1024.0;
  }'
elif [[ $paused == 1 ]]; then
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
