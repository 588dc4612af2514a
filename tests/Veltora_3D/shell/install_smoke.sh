#!/usr/bin/env bash
# `cmake --install --strip` into a temporary prefix whose path holds a space, as the README's
# install line does: the stripped program, its bundle under share/<id>, the launcher
# (desktop-file-validate clean where installed), the icon theme (once, under share/icons) and the
# licence; then the installed program finds its own bundle from its location (its --version reads
# the installed Info.txt, changed here), starts under a private Xvfb (wallpaper_smoke.sh), and the
# launcher starts it there too (through dex, where installed), with its icon from share/icons.
#   install_smoke.sh <cmake> <build dir> <wallpaper_smoke.sh>
set -u
cmake=$1
build=$2
smoke=$3
. "$(dirname "$0")/private_session.sh"
work=$session_work
prefix="$work/the prefix"
fail=0
check() { # check DESCRIPTION TEST-COMMAND...
  local what=$1
  shift
  "$@" || { echo "FAIL: $what"; fail=1; }
}

"$cmake" --install "$build" --prefix "$prefix" --strip >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; echo "FAIL: install"; exit 1; }

program="$prefix/bin/veltora-wallpaper"
check "the program" test -x "$program"
readelf -S --wide "$program" >"$work/sections" 2>&1
check "the program is stripped: $(grep -o '\.symtab\|\.debug_[a-z]*' "$work/sections" | tr '\n' ' ')" \
  test -z "$(grep -o '\.symtab\|\.debug_[a-z]*' "$work/sections")"
echo "installed program: $(stat -c %s "$program") bytes"
check "one copy of the icon theme: none in the bundle" test ! -e "$prefix/share/veltora/icons"
for f in veltora shaders fonts models; do check "bundle folder $f" test -d "$prefix/share/veltora/$f"; done
for f in Info.txt MenuBarIcon.png MenuBarIcon-disabled.png AboutIcon.png; do check "bundle file $f" test -s "$prefix/share/veltora/$f"; done
for size in 16 22 24 32 48 64 128 256; do
  check "icon ${size}x$size" test -s "$prefix/share/icons/hicolor/${size}x$size/apps/veltora.png"
done
check "scalable icon" test -s "$prefix/share/icons/hicolor/scalable/apps/veltora.svg"
check "symbolic icon" test -s "$prefix/share/icons/hicolor/symbolic/apps/veltora-symbolic.svg"
check "licence" test -s "$prefix/share/doc/veltora/LICENSE"
check "the faces' copyright files" test "$(ls "$prefix/share/doc/veltora/fonts" | wc -l)" -ge 10
desktop="$prefix/share/applications/veltora.desktop"
check "launcher" test -s "$desktop"
check "launcher names the installed program, quoted: $(grep ^Exec= "$desktop")" grep -qxF "Exec=\"$program\"" "$desktop"
check "launcher's icon" grep -qx "Icon=veltora" "$desktop"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" >"$work/validate" 2>&1
  check "desktop-file-validate reports nothing: $(cat "$work/validate")" test ! -s "$work/validate"
else
  echo "desktop-file-validate is not installed: the launcher's syntax is not checked"
fi

# Its own bundle, not the build tree's: the installed Info.txt is what --version reports.
sed -i 's/^CFBundleVersion=.*/CFBundleVersion=installed-copy/' "$prefix/share/veltora/Info.txt"
version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/veltora-wallpaper" --version 2>&1)
check "the installed program reads its installed bundle (said: $version)" test "$version" = "Veltora 1.0 (installed-copy)"

# The launcher as a desktop starts it. dex says nothing in its status when the command is not
# found, so the test waits for the program's window.
if command -v dex >/dev/null && command -v xprop >/dev/null; then
  start_xvfb display
  start_app "$display" "$work/dex.out" "$work/dex.err" dex "$desktop"
  # The private display has no other client: a window there with a pid is the launched program's.
  # Qt gives a window its pid and icon when it makes it.
  windows() { DISPLAY=$display xwininfo -root -children 2>/dev/null | awk '/^ +0x/ { print $1 }'; }
  pid=""
  deadline=$((SECONDS + 60))
  while [ -z "$pid" ] && [ $SECONDS -lt $deadline ]; do
    for w in $(windows); do
      pid=$(DISPLAY=$display xprop -id "$w" _NET_WM_PID 2>/dev/null | awk '/= [0-9]+$/ { print $3 }')
      [ -n "$pid" ] && break
    done
    [ -n "$pid" ] || sleep 0.2
  done
  icon=""
  for w in $(windows); do
    DISPLAY=$display xprop -id "$w" _NET_WM_ICON 2>/dev/null | grep -q 'Icon (' && icon=$w
  done
  if [ -z "$pid" ]; then
    echo "FAIL: the launcher did not start the installed program: $(cat "$work/dex.err")"; fail=1
  else
    session_apps+=("$pid")
    check "the launcher started the installed program ($(readlink "/proc/$pid/exe"))" test "$(readlink "/proc/$pid/exe")" = "$program"
    check "the launched program's window carries its icon from share/icons" test -n "$icon"
    # Not this script's child: ended once gone or a zombie its new parent has not reaped yet.
    ended() { [ ! -e "/proc/$1" ] || [ "$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)" = Z ]; }
    kill -TERM "$pid"
    for _ in $(seq 100); do ended "$pid" && break; sleep 0.1; done
    check "the launched program ends on SIGTERM" ended "$pid"
  fi
else
  echo "dex or xprop is not installed: the launcher is not started"
fi

# Moved elsewhere, the prefix still works: the bundle is found from the program's location.
mv "$prefix" "$work/moved"
prefix="$work/moved"
version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/veltora-wallpaper" --version 2>&1)
check "a moved prefix still finds its bundle (said: $version)" test "$version" = "Veltora 1.0 (installed-copy)"

"$smoke" "$prefix/bin/veltora-wallpaper" >"$work/smoke" 2>&1
status=$?
if [ $status -eq 77 ]; then
  cat "$work/smoke"
  [ $fail -eq 0 ] || exit 1
  exit 77
fi
[ $status -eq 0 ] || { cat "$work/smoke"; echo "FAIL: the installed program under Xvfb"; fail=1; }
grep -q 'No bundle\|no bundle' "$work/smoke" && { echo "FAIL: the installed program found no bundle"; fail=1; }

[ $fail -eq 0 ] && echo "install: passed"
exit $fail
