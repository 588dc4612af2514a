# Sourced by the X11 tests: a private X server on a display number the server picks itself (so
# tests running at the same time never collide), window managers on it, a private work folder,
# and every process started here ended on exit. Every wait is bounded.

x11_work=$(mktemp -d)
x11_pids=()
export XDG_CONFIG_HOME=$x11_work/config XDG_RUNTIME_DIR=$x11_work/runtime TMPDIR=$x11_work/tmp
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"

x11_cleanup() {
  local i
  for ((i = ${#x11_pids[@]} - 1; i >= 0; i--)); do kill "${x11_pids[i]}" 2>/dev/null; done
  for pid in "${x11_pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$x11_work"
}
trap x11_cleanup EXIT

x11_skip() { echo "skipped: $*"; exit 77; }

# x11_end PID SECONDS: SIGTERM, then SIGKILL when PID still runs after SECONDS; false then.
x11_end() {
  kill "$1" 2>/dev/null
  for _ in $(seq $(($2 * 10))); do kill -0 "$1" 2>/dev/null || { wait "$1" 2>/dev/null; return 0; }; sleep 0.1; done
  kill -9 "$1" 2>/dev/null
  wait "$1" 2>/dev/null
  return 1
}

# Waits for the server started with -displayfd to name its display; sets DISPLAY.
x11_wait_display() {
  local file=$1 pid=$2
  for _ in $(seq 100); do
    if [ -s "$file" ]; then
      export DISPLAY=":$(head -n1 "$file")"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# x11_start_xvfb WIDTHxHEIGHT [unshared]: with "unshared", on a number far above those the servers
# of other tests pick, so that none of them takes it as soon as this one is killed.
x11_start_xvfb() {
  command -v Xvfb >/dev/null || x11_skip "Xvfb is not installed"
  local attempt number=()
  for attempt in 1 2 3 4 5; do
    [ "${2:-}" = unshared ] && number=(":$((1000 + RANDOM % 30000))")
    Xvfb "${number[@]}" -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$x11_work/display" >"$x11_work/xvfb.log" 2>&1 &
    x11_pids+=($!)
    x11_wait_display "$x11_work/display" $! && return 0
    [ ${#number[@]} -gt 0 ] || break  # a number in use: another try
  done
  x11_skip "Xvfb did not start"
}

# An X server whose screen is made of several monitors (RandR outputs), which Xvfb cannot give:
# Xorg with the dummy driver. Returns 1 when it is not installed or does not start here.
x11_start_xorg_dummy() {
  command -v Xorg >/dev/null || return 1
  [ -e /usr/lib/xorg/modules/drivers/dummy_drv.so ] || return 1
  cat >"$x11_work/xorg.conf" <<'EOF'
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 4608 2560
  EndSubSection
EndSection
EOF
  Xorg -displayfd 3 -config "$x11_work/xorg.conf" -noreset -nolisten tcp -novtswitch -sharevts \
    -logfile "$x11_work/xorg.log" 3>"$x11_work/display" >"$x11_work/xorg.out" 2>&1 &
  x11_pids+=($!)
  x11_wait_display "$x11_work/display" $! || return 1
  xrandr >/dev/null 2>&1 || return 1
}

# x11_layout NAME: on the dummy driver's server, the primary monitor DUMMY0 and the other, DUMMY1,
# placed as named; x11_add_modes first gives both the modes the layouts use.
x11_add_modes() {
  local mode
  for mode in 1920x1080 1920x1200 1280x1024; do
    xrandr --addmode DUMMY0 "$mode" 2>/dev/null
    xrandr --addmode DUMMY1 "$mode" 2>/dev/null
  done
}
x11_layout() {
  case $1 in
    one) xrandr --output DUMMY0 --mode 1920x1080 --pos 0x0 --primary --output DUMMY1 --off ;;
    stacked) xrandr --output DUMMY1 --mode 1920x1080 --pos 0x0 --output DUMMY0 --mode 1920x1080 --pos 0x1080 --primary ;;
    side) xrandr --output DUMMY1 --mode 1920x1200 --pos 0x0 --output DUMMY0 --mode 1920x1080 --pos 1920x0 --primary ;;
    offset) xrandr --output DUMMY0 --mode 1280x1024 --pos 0x200 --primary --output DUMMY1 --mode 1920x1080 --pos 1280x0 ;;
  esac
}

# x11_start_wallpaper APP [VARIABLE=VALUE...]: starts the wallpaper, its output in $x11_work/out and
# err, and waits (at most 90 s) for its desktop window to be viewable; sets app_pid and window.
# False, with its standard error shown, when none comes.
x11_start_wallpaper() {
  local app=$1 id
  shift
  env "$@" "$app" >"$x11_work/out" 2>"$x11_work/err" &
  app_pid=$!
  window=""
  for _ in $(seq 900); do
    for id in $(xdotool search --pid "$app_pid" 2>/dev/null); do
      xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DESKTOP && window=$(printf '0x%x' "$id")
    done
    [ -n "$window" ] && [ "$(x11_map_state "$window")" == IsViewable ] && return 0
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "FAIL: no desktop window appeared"; cat "$x11_work/err"
  x11_fail=1
  return 1
}
# Ends the wallpaper x11_start_wallpaper started; a failure when SIGTERM leaves it running 20 s.
x11_stop_wallpaper() {
  [ -n "${app_pid:-}" ] || return 0
  x11_end "$app_pid" 20 || { echo "FAIL: SIGTERM left the wallpaper running for 20 s"; x11_fail=1; }
  app_pid=""
}

# A private session bus (lock and unlock come over it); sets DBUS_SESSION_BUS_ADDRESS.
x11_start_session_bus() {
  dbus-daemon --session --nofork --nopidfile --print-address=1 >"$x11_work/bus" 2>"$x11_work/bus.err" &
  x11_pids+=($!)
  for _ in $(seq 50); do [ -s "$x11_work/bus" ] && break; sleep 0.1; done
  [ -s "$x11_work/bus" ] || x11_skip "dbus-daemon did not start"
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$x11_work/bus")
  export DBUS_SESSION_BUS_ADDRESS
}

# x11_start_wm NAME: starts that window manager and waits until it has taken the screen. Tiling
# managers leave a gap round their windows, where the desktop shows, and float windows titled
# "floating".
x11_start_wm() {
  local name=$1 attempt check
  [ "$1" = icewm ] && name=IceWM
  # A manager that dies at once on a loaded machine (seen of jwm) is started again.
  for attempt in 1 2 3; do
    x11_launch_wm "$1" || return 1
    # A manager that ran before may have left its check window's id on the root: wait for this
    # one's. mutter takes many seconds to start on a loaded machine.
    for _ in $(seq 600); do
      check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*# //p')
      [ -n "$check" ] && xprop -id "$check" _NET_WM_NAME 2>/dev/null | grep -qi "= \"$name" && return 0
      kill -0 "${x11_pids[-1]}" 2>/dev/null || break
      sleep 0.1
    done
    kill "${x11_pids[-1]}" 2>/dev/null
    wait "${x11_pids[-1]}" 2>/dev/null
    echo "$1 did not take the screen (attempt $attempt):"; tail -n 5 "$x11_work/$1.log"
    unset 'x11_pids[-1]'
  done
  return 1
}

x11_launch_wm() {
  case $1 in
    openbox) HOME=$x11_work openbox --sm-disable >"$x11_work/$1.log" 2>&1 & ;;
    jwm) HOME=$x11_work jwm >"$x11_work/$1.log" 2>&1 & ;;
    fluxbox) HOME=$x11_work fluxbox >"$x11_work/$1.log" 2>&1 & ;;
    icewm) HOME=$x11_work icewm >"$x11_work/$1.log" 2>&1 & ;;
    mutter) HOME=$x11_work mutter --x11 --replace >"$x11_work/$1.log" 2>&1 & ;;
    i3)
      printf '%s\n' '# i3 config file (v4)' 'font pango:monospace 8' 'gaps outer 40' \
        'for_window [title="floating"] floating enable' >"$x11_work/i3.config"
      HOME=$x11_work i3 -c "$x11_work/i3.config" >"$x11_work/$1.log" 2>&1 & ;;
    herbstluftwm)
      printf '%s\n' '#!/bin/sh' 'herbstclient set frame_padding 40' 'herbstclient set frame_bg_transparent on' \
        'herbstclient rule title=floating floating=on' \
        >"$x11_work/herbstluftwm.autostart"
      chmod +x "$x11_work/herbstluftwm.autostart"
      HOME=$x11_work herbstluftwm -c "$x11_work/herbstluftwm.autostart" >"$x11_work/$1.log" 2>&1 & ;;
    *) echo "unknown window manager $1"; return 1 ;;
  esac
  x11_pids+=($!)
}

# The atoms of a window's _NET_WM_STATE, sorted, one line, blank-separated.
x11_states() {
  xprop -id "$1" _NET_WM_STATE | sed -n 's/.*= //p' | tr -d ' ' | tr ',' '\n' | sort | tr '\n' ' ' | sed 's/ $//'
}

# A window's _NET_WM_DESKTOP, or "none".
x11_desktop() {
  local v
  v=$(xprop -id "$1" _NET_WM_DESKTOP | sed -n 's/.*= //p')
  echo "${v:-none}"
}

x11_window_type() { xprop -id "$1" _NET_WM_WINDOW_TYPE | sed -n 's/.*= //p'; }

# "x y width height" of a window on the root, from xwininfo.
x11_geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
    /^ *Width:/{w=$NF} /^ *Height:/{h=$NF} END{print x, y, w, h}'
}

x11_map_state() { xwininfo -id "$1" | awk '/Map State/{print $NF}'; }

# x11_seen_from_workspace_1 WHAT WINDOW MAP_STATE: the window's map state once the manager has
# gone to workspace 1 (MAP_STATE wanted there, held for a second), and IsViewable once back on 0.
x11_seen_from_workspace_1() {
  x11_on_workspace "$1: seen from workspace 1" "$2" 1 "$3"
  x11_on_workspace "$1: back on workspace 0" "$2" 0 IsViewable
}
x11_on_workspace() {
  local what=$1 window=$2 number=$3 want=$4 held=0
  wmctrl -s "$number"
  for _ in $(seq 300); do
    [ "$(xprop -root _NET_CURRENT_DESKTOP | sed -n 's/.*= //p')" == "$number" ] && break
    sleep 0.1
  done
  # The manager maps and unmaps after it says the workspace changed: the state must settle on the
  # wanted one and stay there.
  for _ in $(seq 300); do
    if [ "$(x11_map_state "$window")" == "$want" ]; then
      held=$((held + 1))
      [ $held -ge 10 ] && break
    else
      held=0
    fi
    sleep 0.1
  done
  x11_check "$what" "$want" "$(x11_map_state "$window")"
}

x11_fail=0
# check WHAT WANTED ACTUAL
x11_check() {
  if [ "$2" == "$3" ]; then
    echo "ok: $1: $3"
  else
    echo "FAIL: $1: wanted '$2', got '$3'"
    x11_fail=1
  fi
}
