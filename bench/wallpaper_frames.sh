#!/usr/bin/env bash
# The whole wallpaper process under a private Xvfb: runs the built wallpaper for a fixed time at a
# given screen size and frame rate and prints the CPU milliseconds of the process per delivered
# frame, the delivered frames per second and the resident memory.
#   bench/wallpaper_frames.sh [--app PATH] [--size WxH] [--fps N] [--seconds S] [--warmup S]
#                             [--paused [--no-system-bus] | --covered] [--program PATH] [-- APP ARGS]
# (defaults: build/dev/Veltora_3D/veltora-wallpaper, 1920x1080, 30, 20 s, 8 s); what follows "--"
# goes to the wallpaper (e.g. -- --bundle DIR to compare two bundles).
# --paused: after the warm-up the wallpaper is locked by a screen saver on a private session bus
# (beside a private stand-in system bus, or none with --no-system-bus), and what it costs while
# paused is measured: its resident memory before and after the lock, its CPU time and its wakeups
# (voluntary context switches of all its threads: each time a sleeping thread is woken).
# --covered: after the warm-up a window over the whole screen covers the wallpaper for the measured
# time, then goes; what it costs while covered is measured as while paused, and its resident memory
# before, at the end of the covered time and once it shows again.
# --program PATH: another OpenGL program measured the same way instead of the wallpaper, given
# the ARGS after "--" (a screensaver hack drawing on the root window: PATH -root).
# Frames are counted at the buffer swaps by Mesa's HUD (dumped to a file, not drawn), so this needs
# a Mesa OpenGL driver; the display, the configuration, runtime and temporary folders are private,
# so it runs beside a user's wallpaper and beside other runs of it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# The tests' screen saver: it says ActiveChanged on the session bus for each "true" or "false" line.
screen_saver="$here/tests/support/screen_saver.py"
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
    *) echo "wallpaper_frames: unknown argument '$1'" >&2; exit 2 ;;
  esac
done
[[ "$size" =~ ^[0-9]+x[0-9]+$ ]] || { echo "wallpaper_frames: --size wants WxH, not '$size'" >&2; exit 2; }
[[ "$fps" =~ ^[0-9]+$ && "$fps" -gt 0 ]] || { echo "wallpaper_frames: --fps wants a positive integer, not '$fps'" >&2; exit 2; }
[[ "$seconds" =~ ^[0-9]+$ && "$seconds" -gt 0 ]] || { echo "wallpaper_frames: --seconds wants a positive integer, not '$seconds'" >&2; exit 2; }
[[ "$warmup" =~ ^[0-9]+$ ]] || { echo "wallpaper_frames: --warmup wants whole seconds, not '$warmup'" >&2; exit 2; }
if [[ $covered == 1 ]]; then
  [[ $paused == 0 ]] || { echo "wallpaper_frames: --covered or --paused, not both" >&2; exit 2; }
  command -v xterm >/dev/null || { echo "wallpaper_frames: --covered needs xterm" >&2; exit 1; }
fi
if [[ -n "$program" ]]; then
  [[ -x "$program" ]] || { echo "wallpaper_frames: no program at $program" >&2; exit 1; }
  [[ $paused == 0 ]] || { echo "wallpaper_frames: --paused goes with the wallpaper" >&2; exit 2; }
  app="$program"
fi
[[ -x "$app" ]] || { echo "wallpaper_frames: no wallpaper at $app (build veltora-wallpaper and bundle)" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "wallpaper_frames: Xvfb is not installed" >&2; exit 1; }
if [[ $paused == 1 ]]; then
  command -v dbus-daemon >/dev/null || { echo "wallpaper_frames: --paused needs dbus-daemon" >&2; exit 1; }
  [[ -f "$screen_saver" ]] || { echo "wallpaper_frames: no screen saver at $screen_saver" >&2; exit 1; }
elif [[ $system_bus == 0 ]]; then
  echo "wallpaper_frames: --no-system-bus goes with --paused" >&2; exit 2
fi

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
bus_pids=()
cleanup() {
  if [[ -n "$app_pid" ]]; then kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; fi
  for pid in ${bus_pids[@]+"${bus_pids[@]}"}; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  if [[ -n "$xvfb_pid" ]]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A free display number, tried from a random start so that concurrent runs rarely meet; Xvfb
# itself refuses a number another server took in the meantime, and the next one is tried.
display=""
start=$((300 + RANDOM % 400))
for n in $(seq "$start" $((start + 60))); do
  [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
  Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do
    [[ -e /tmp/.X11-unix/X$n ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [[ -e /tmp/.X11-unix/X$n ]] && kill -0 "$xvfb_pid" 2>/dev/null; then display=":$n"; break; fi
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
done
[[ -n "$display" ]] || { echo "wallpaper_frames: no virtual display could be started" >&2; exit 1; }

mkdir -p "$work/config/veltora" "$work/run" "$work/tmp" "$work/hud"
chmod 700 "$work/run"
printf '{"fps": %d}\n' "$fps" >"$work/config/veltora/defaults.json"

# start_bus NAME: a private bus daemon listening at $work/NAME, once it says it listens.
start_bus() {
  dbus-daemon --session --nofork --nopidfile --address="unix:path=$work/$1" --print-address=3 \
    3>"$work/$1.address" >/dev/null 2>&1 &
  bus_pids+=($!)
  for _ in $(seq 100); do
    [[ -s "$work/$1.address" ]] && return 0
    sleep 0.1
  done
  echo "wallpaper_frames: dbus-daemon did not start" >&2
  exit 1
}
if [[ $paused == 1 ]]; then
  start_bus session-bus
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/session-bus"
  if [[ $system_bus == 1 ]]; then
    start_bus system-bus
    export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/system-bus"
  else
    export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus/socket"
  fi
fi

# A period of 0: the HUD writes a line at every frame, so the lines count the frames (with a longer
# period, its rate of each period times the period undercounts: a period ends at the first frame
# after it is over).
hud_period=0
DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp" \
  GALLIUM_HUD=fps GALLIUM_HUD_VISIBLE=false GALLIUM_HUD_DUMP_DIR="$work/hud" GALLIUM_HUD_PERIOD=$hud_period \
  "$app" ${app_args[@]+"${app_args[@]}"} >"$work/out" 2>"$work/err" &
app_pid=$!

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$app_pid/stat"; }
# Frames so far: one line of the HUD's each.
frames_so_far() { [[ -f "$work/hud/fps" ]] && wc -l <"$work/hud/fps" || echo 0; }

sleep "$warmup"
kill -0 "$app_pid" 2>/dev/null || { echo "wallpaper_frames: the wallpaper ended early" >&2; cat "$work/err" >&2; exit 1; }
memory() { awk '/^VmRSS:/ {r = $2} /^VmHWM:/ {h = $2} END {print r, h}' "/proc/$app_pid/status"; }
# The voluntary context switches of all the wallpaper's threads so far.
wakeups() { cat "/proc/$app_pid/task/"*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ {n += $2} END {print n + 0}'; }
# The enabled-state rule says its rate on standard output each time it runs (a lock runs it).
rule_runs() { grep -c '^updateFps ' "$work/out" || true; }

if [[ $paused == 1 ]]; then
  read -r running_rss _ < <(memory)
  /usr/bin/python3 -c 'import dbus' 2>/dev/null || { echo "wallpaper_frames: the screen saver needs python3-dbus" >&2; exit 1; }
  mkfifo "$work/screen-saver"
  /usr/bin/python3 "$screen_saver" <"$work/screen-saver" >"$work/screen-saver.log" 2>&1 &
  bus_pids+=($!)
  exec {screen_saver_fd}>"$work/screen-saver"
  # Locked once the rule ran again; said again while the wallpaper may still be joining the bus.
  runs=$(rule_runs)
  locked=0
  for _ in $(seq 30); do
    echo true >&"$screen_saver_fd"
    for _ in $(seq 20); do
      [[ $(rule_runs) -gt $runs ]] && { locked=1; break 2; }
      sleep 0.1
    done
  done
  [[ $locked == 1 ]] || { echo "wallpaper_frames: the lock never paused the wallpaper" >&2; exit 1; }
  # The lock's own work (the last frame, the window going) is over.
  sleep 5
fi

cover_pid=""
if [[ $covered == 1 ]]; then
  read -r running_rss _ < <(memory)
  # Without a window manager the window lands where it is asked, above the wallpaper: 2000 columns
  # and 1300 rows of the 6x13 font, larger than any screen this measures.
  DISPLAY=$display xterm -geometry 2000x1300+0+0 -fn fixed -e sleep $((seconds + 30)) >/dev/null 2>&1 &
  cover_pid=$!
  bus_pids+=("$cover_pid")
fi
cpu0=$(cpu_ticks); frames0=$(frames_so_far); woke0=$(wakeups); t0=$(date +%s.%N)
sleep "$seconds"
kill -0 "$app_pid" 2>/dev/null || { echo "wallpaper_frames: the wallpaper ended during the run" >&2; cat "$work/err" >&2; exit 1; }
cpu1=$(cpu_ticks); frames1=$(frames_so_far); woke1=$(wakeups); t1=$(date +%s.%N)
read -r rss hwm < <(memory)
renderer=$(grep -m1 -i 'software rasteriser' "$work/err" || true)
if [[ -n "$cover_pid" ]]; then
  covered_rss=$rss
  kill "$cover_pid" 2>/dev/null || true
  wait "$cover_pid" 2>/dev/null || true
  # Shown again: the next frames make the targets again.
  sleep 3
  read -r shown_rss _ < <(memory)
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
  [[ -n "$renderer" ]] && echo "renderer: $renderer"
  echo "machine load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
  exit 0
fi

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
