# Private X servers, window managers on them, and the window queries the desktop tests read.
# - A server names its own display number (-displayfd), so tests running at once never collide;
#   the "unshared" variant asks for a random number far above those, for a test that kills its
#   server under a client that may still connect (no other test's server takes the number then).
# - A server or helper that is installed and does not come up within a loaded machine's bound is a
#   failure, said with what was seen; only one that is not installed skips the test.
# - Starting a server makes it this script's display: DISPLAY is set, WAYLAND_DISPLAY and
#   QT_QPA_PLATFORM unset, so no desktop the tests were started from is seen and the program
#   chooses its platform as it does on an X desktop.
[ -n "${support_x11_sourced:-}" ] && return 0
support_x11_sourced=1
. "$(dirname "${BASH_SOURCE[0]}")/core.sh"

# x11_wait_display FILE PID: waits for the server PID started with -displayfd to write its number
# into FILE; then it is this script's display.
x11_wait_display() {
  local number=""
  wait_while_alive "$2" 120 test -s "$1" && number=$(head -n1 "$1" | tr -dc 0-9)
  [ -n "$number" ] || return 1
  display=:$number
  export DISPLAY=$display
  unset WAYLAND_DISPLAY QT_QPA_PLATFORM
}

# x11_start_xvfb WIDTHxHEIGHT [unshared|shared] [ARG...]: a private Xvfb, given the ARGs too; sets
# display and server_pid. Ends the test as failed when it does not start.
x11_start_xvfb() {
  command -v Xvfb >/dev/null || skip "Xvfb is not installed"
  local attempt number=() file
  for attempt in 1 2 3 4 5; do
    [ "${2:-}" == unshared ] && number=(":$((1000 + RANDOM % 30000))")
    file=$(mktemp "$work/display.XXXXXX")
    Xvfb "${number[@]}" -displayfd 3 -screen 0 "$1x24" -nolisten tcp "${@:3}" 3>"$file" >"$file.log" 2>&1 &
    server_pid=$!
    started $server_pid
    x11_wait_display "$file" $server_pid && return 0
    end_quietly $server_pid 5
    [ ${#number[@]} -gt 0 ] || break  # a number in use: another try
  done
  echo "FAIL: Xvfb did not start:"; tail -n 5 "$file.log"
  exit 1
}

# x11_start_xorg_dummy: an X server whose screen is made of several monitors (RandR outputs
# DUMMY0, DUMMY1...), which Xvfb cannot give: Xorg with the dummy driver. False when it is not
# installed; ends the test as failed (its log shown) when it does not start.
x11_start_xorg_dummy() {
  command -v Xorg >/dev/null || return 1
  [ -e /usr/lib/xorg/modules/drivers/dummy_drv.so ] || return 1
  cat >"$work/xorg.conf" <<'CONF'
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
CONF
  local file
  file=$(mktemp "$work/display.XXXXXX")
  Xorg -displayfd 3 -config "$work/xorg.conf" -noreset -nolisten tcp -novtswitch -sharevts \
    -logfile "$work/xorg.log" 3>"$file" >"$work/xorg.out" 2>&1 &
  server_pid=$!
  started $server_pid
  if ! x11_wait_display "$file" $server_pid || ! xrandr >/dev/null 2>&1; then
    echo "FAIL: Xorg with the dummy driver did not start:"; tail -n 5 "$work/xorg.out" "$work/xorg.log"
    exit 1
  fi
}

# x11_add_modes: on the dummy driver's server, the modes the layouts use, on both monitors.
x11_add_modes() {
  local mode
  for mode in 1920x1080 1920x1200 1280x1024; do
    xrandr --addmode DUMMY0 "$mode" 2>/dev/null
    xrandr --addmode DUMMY1 "$mode" 2>/dev/null
  done
}
# x11_layout NAME: the primary monitor DUMMY0 and the other, DUMMY1, placed as named.
x11_layout() {
  case $1 in
    one) xrandr --output DUMMY0 --mode 1920x1080 --pos 0x0 --primary --output DUMMY1 --off ;;
    stacked) xrandr --output DUMMY1 --mode 1920x1080 --pos 0x0 --output DUMMY0 --mode 1920x1080 --pos 0x1080 --primary ;;
    side) xrandr --output DUMMY1 --mode 1920x1200 --pos 0x0 --output DUMMY0 --mode 1920x1080 --pos 1920x0 --primary ;;
    offset) xrandr --output DUMMY0 --mode 1280x1024 --pos 0x200 --primary --output DUMMY1 --mode 1920x1080 --pos 1280x0 ;;
  esac
  # The dummy driver calls an output it has just lit disconnected until a client probes the
  # outputs, which a monitor's own hotplug does: probed, as a real monitor is.
  xrandr >/dev/null 2>&1
}

# x11_start_wm NAME: starts that window manager and waits until it has taken the screen; sets
# wm_pid. Tiling managers leave a gap round their windows, where the desktop shows, and float
# windows titled "floating". False (its log shown) when it never does.
x11_start_wm() {
  local name=$1 attempt
  [ "$1" == icewm ] && name=IceWM
  [ "$1" == kwin_x11 ] && name=KWin
  # A manager that dies at once on a loaded machine (seen of jwm) is started again.
  for attempt in 1 2 3; do
    x11_launch_wm "$1" || return 1
    started $wm_pid
    # A manager that ran before may have left its check window's id on the root: wait for this
    # one's. mutter takes many seconds to start on a loaded machine. openbox names itself before
    # its start is over and drops the maps asked meanwhile: a window of ours must come on screen.
    wait_while_alive $wm_pid 90 x11_wm_named "$name" && x11_manager_maps 60 && return 0
    end_quietly $wm_pid 10
    echo "$1 did not take the screen (attempt $attempt):"; tail -n 5 "$work/$1.log"
  done
  return 1
}
x11_wm_named() {
  local check
  check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*# //p')
  [ -n "$check" ] && xprop -id "$check" _NET_WM_NAME 2>/dev/null | grep -qi "= \"$1"
}
# x11_manager_maps SECONDS: a window mapped on the display comes on screen within SECONDS (its map
# asked again every 2 s), then goes.
x11_manager_maps() {
  python3 - "$1" <<'PY'
import ctypes, sys, time
class Attributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XCreateSimpleWindow.restype = ctypes.c_ulong
x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
for name in ("XMapWindow", "XDestroyWindow", "XStoreName"):
    getattr(x, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong] + ([ctypes.c_char_p] if name == "XStoreName" else [])
x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(Attributes)]
x.XFlush.argtypes = x.XCloseDisplay.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
if not d:
    sys.exit(2)
w = x.XCreateSimpleWindow(d, x.XDefaultRootWindow(d), 0, 0, 16, 16, 0, 0, 0)
x.XStoreName(d, w, b"manager check")
end = time.monotonic() + float(sys.argv[1])
attributes = Attributes()
viewable = False
while not viewable and time.monotonic() < end:
    x.XMapWindow(d, w)
    x.XFlush(d)
    asked = time.monotonic()
    while time.monotonic() < min(asked + 2, end):
        x.XGetWindowAttributes(d, w, ctypes.byref(attributes))
        if attributes.map_state == 2:  # IsViewable
            viewable = True
            break
        time.sleep(0.05)
x.XDestroyWindow(d, w)
x.XCloseDisplay(d)
sys.exit(0 if viewable else 1)
PY
}
x11_launch_wm() {
  local log=$work/$1.log
  case $1 in
    openbox) HOME=$support_home openbox --sm-disable >"$log" 2>&1 & ;;
    jwm) HOME=$support_home jwm >"$log" 2>&1 & ;;
    fluxbox) HOME=$support_home fluxbox >"$log" 2>&1 & ;;
    icewm) HOME=$support_home icewm >"$log" 2>&1 & ;;
    mutter) HOME=$support_home mutter --x11 --replace >"$log" 2>&1 & ;;
    kwin_x11) HOME=$support_home kwin_x11 --replace >"$log" 2>&1 & ;;
    xfwm4) HOME=$support_home xfwm4 --compositor=off >"$log" 2>&1 & ;;
    i3)
      printf '%s\n' '# i3 config file (v4)' 'font pango:monospace 8' 'gaps outer 40' \
        'for_window [title="floating"] floating enable' >"$work/i3.config"
      HOME=$support_home i3 -c "$work/i3.config" >"$log" 2>&1 & ;;
    herbstluftwm)
      printf '%s\n' '#!/bin/sh' 'herbstclient set frame_padding 40' 'herbstclient set frame_bg_transparent on' \
        'herbstclient rule title=floating floating=on' >"$work/herbstluftwm.autostart"
      chmod +x "$work/herbstluftwm.autostart"
      HOME=$support_home herbstluftwm -c "$work/herbstluftwm.autostart" >"$log" 2>&1 & ;;
    *) echo "unknown window manager $1"; return 1 ;;
  esac
  wm_pid=$!
}

# x11_start_tray [TINT]: a tray host (trayer), 120 x 32 pixels at the top right corner (a plain
# panel of TINT, 0xRRGGBB, when given); waits for it to own the system tray selection with its
# panel on screen; sets tray_pid. False, with what was seen and the stacks of the tray host and the
# manager, when it does not.
x11_start_tray() {
  local look=() attempt
  [ -n "${1:-}" ] && look=(--transparent true --alpha 0 --tint "$1")
  # A tray host whose panel is not on screen within a minute (its map lost, as a manager still
  # starting drops them) is started again, as is one that ended.
  for attempt in 1 2 3; do
    trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel --height 32 \
      "${look[@]}" --SetDockType true >>"$work/trayer.log" 2>&1 &
    tray_pid=$!
    started $tray_pid
    support_settle "" up 0 60 "$tray_pid" x11_tray_seen && return 0
    echo "the tray did not come up (attempt $attempt; trayer $(gone "$tray_pid" && echo ended || echo runs)):"
    show_seen
    tail -n 5 "$work/trayer.log"
    if [ $attempt -eq 3 ] && ! gone "$tray_pid"; then
      echo "--- the tray host's threads"; stacks "$tray_pid"
      [ -n "${wm_pid:-}" ] && { echo "--- the window manager's threads"; stacks "$wm_pid"; }
    fi
    end_quietly "$tray_pid" 10
  done
  return 1
}
# x11_tray_up: the tray owns the system tray selection and its panel is viewable.
x11_tray_up() { [ "$(x11_tray_seen)" == up ]; }
# What a tray start shows: "up", or the selection's owner and the tray's windows' map states.
x11_tray_seen() {
  local owner id states=()
  owner=$(x11_selection_owner "_NET_SYSTEM_TRAY_S0")
  for id in $(xdotool search --pid "$tray_pid" 2>/dev/null); do
    states+=("$(x11_map_state "$(printf '0x%x' "$id")")")
  done
  if [ -n "$owner" ] && [[ " ${states[*]} " == *" IsViewable "* ]]; then
    echo up
  else
    echo "selection owner ${owner:-none}, windows: ${states[*]:-none}"
  fi
}
# x11_selection_owner NAME: the window (0x...) that owns the selection NAME, or nothing.
x11_selection_owner() {
  python3 - "$1" <<'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XGetSelectionOwner.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
if not d:
    sys.exit(2)
owner = x.XGetSelectionOwner(d, x.XInternAtom(d, sys.argv[1].encode(), 0))
x.XCloseDisplay(d)
if owner:
    print("0x%x" % owner)
PY
}

# Window queries. The atoms of a window's _NET_WM_STATE, sorted, one line, blank-separated.
x11_states() {
  xprop -id "$1" _NET_WM_STATE | sed -n 's/.*= //p' | tr -d ' ' | tr ',' '\n' | sort | tr '\n' ' ' | sed 's/ $//'
}
# A window's _NET_WM_DESKTOP, or "none".
x11_desktop() {
  local v
  v=$(xprop -id "$1" _NET_WM_DESKTOP | sed -n 's/.*= //p')
  echo "${v:-none}"
}
# x11_states_are WINDOW STATES DESKTOP: its state list and workspace are those.
x11_states_are() { [ "$(x11_states "$1")" == "$2" ] && [ "$(x11_desktop "$1")" == "$3" ]; }
x11_window_type() { xprop -id "$1" _NET_WM_WINDOW_TYPE 2>/dev/null | sed -n 's/.*= //p'; }
# x11_check_states WHEN WINDOW STATES DESKTOP [TYPE]: the window's state list, workspace (and type,
# _NET_WM_WINDOW_TYPE_TYPE) come to those and stay so for a second: a manager settles them after a
# map, in steps.
x11_check_states() {
  local wanted="$3; workspace $4"
  [ -n "${5:-}" ] && wanted+="; type _NET_WM_WINDOW_TYPE_$5"
  check_settles 30 1 "$1: state" "$wanted" x11_state_line "$2" "${5:+type}"
}
x11_state_line() {
  printf '%s; workspace %s' "$(x11_states "$1")" "$(x11_desktop "$1")"
  [ -n "$2" ] && printf '; type %s' "$(x11_window_type "$1")"
}
# "x y width height" of a window on the root.
x11_geometry() {
  xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
    /^ *Width:/{w=$NF} /^ *Height:/{h=$NF} END{print x, y, w, h}'
}
x11_screen_geometry() { xwininfo -root | awk '/^ *Width:/{w=$NF} /^ *Height:/{h=$NF} END{print 0, 0, w, h}'; }
x11_map_state() { xwininfo -id "$1" 2>/dev/null | awk '/Map State/{print $NF}'; }
x11_viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
x11_not_viewable() { ! x11_viewable "$1"; }
# "yes" when no manager manages the window (override-redirect); x11_is_unmanaged: the same as a status.
x11_unmanaged() { xwininfo -id "$1" 2>/dev/null | awk '/Override Redirect State/{print $NF}'; }
x11_is_unmanaged() { xwininfo -id "$1" 2>/dev/null | grep -q 'Override Redirect State: yes'; }
# x11_owned_by WINDOW PID: the window's _NET_WM_PID is PID.
x11_owned_by() { xprop -id "$1" _NET_WM_PID 2>/dev/null | grep -q "= $2\$"; }
# The lowest child of the root (xwininfo lists them from the top).
x11_bottom_child() { xwininfo -root -children | grep -o '^ *0x[0-9a-f]*' | tail -n1 | tr -d ' '; }
# x11_window_of TITLE: the id (0x...) of the viewable window of that title, or nothing.
x11_window_of() {
  local id
  id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
  [ -n "$id" ] && printf '0x%x\n' "$id"
}
# x11_start_xterm TITLE [GEOMETRY]: an ordinary window; sets xterm_id once it is viewable.
x11_start_xterm() {
  HOME=$support_home xterm -title "$1" ${2:+-geometry "$2"} -e sleep 600 >/dev/null 2>&1 &
  xterm_pid=$!
  started $xterm_pid
  support_xterm_up() { xterm_id=$(x11_window_of "$1") && [ -n "$xterm_id" ]; }
  wait_for 60 support_xterm_up "$1" || { xterm_id=0x0; fail "the xterm \"$1\" did not come on screen"; return 1; }
}
# x11_keyboard_grabbed: a client holds the keyboard (an open menu takes it): a grab of our own is refused.
x11_keyboard_grabbed() {
  python3 - <<'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XGrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
d = x.XOpenDisplay(None)
if not d:
    sys.exit(2)
result = x.XGrabKeyboard(d, x.XDefaultRootWindow(d), 0, 1, 1, 0)  # GrabModeAsync, CurrentTime
x.XUngrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XUngrabKeyboard(d, 0)
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
x.XCloseDisplay(d)
sys.exit(0 if result == 1 else 1)  # AlreadyGrabbed
PY
}

# x11_seen_from_workspace_1 WHAT WINDOW MAP_STATE: the window's map state once the manager has
# gone to workspace 1 (MAP_STATE wanted there, held for a second), and IsViewable once back on 0.
x11_seen_from_workspace_1() {
  x11_on_workspace "$1: seen from workspace 1" "$2" 1 "$3"
  x11_on_workspace "$1: back on workspace 0" "$2" 0 IsViewable
}
x11_current_workspace() { xprop -root _NET_CURRENT_DESKTOP | sed -n 's/.*= //p'; }
x11_on_workspace() {
  local what=$1 window=$2 number=$3 want=$4
  # A manager that restarts itself (jwm does on every change of the monitors) drops a request
  # made meanwhile: it is made again every 2 s until the manager has gone there.
  support_asked=0
  support_gone_to() {
    [ "$(x11_current_workspace)" == "$1" ] && return 0
    support_before $support_asked && return 1
    wmctrl -s "$1"
    support_deadline support_asked 2
    return 1
  }
  wait_for 60 support_gone_to "$number"
  check "$what: the manager's workspace" "$number" "$(x11_current_workspace)"
  # The manager maps and unmaps after it says the workspace changed: the state must settle on the
  # wanted one and stay there.
  check_settles 60 1 "$what" "$want" x11_map_state "$window"
}

# x11_screenshot FILE: the root window's picture.
x11_screenshot() { import -window root "$1" 2>/dev/null; }
