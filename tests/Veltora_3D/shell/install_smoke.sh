#!/usr/bin/env bash
# `cmake --install --strip` into a temporary prefix whose path holds a space, as the README's
# install line does: the stripped program, its bundle under share/<id>, the launcher
# (desktop-file-validate clean where installed), the icon theme (once, under share/icons) and the
# licence; then the installed program finds its own bundle from its location (its --version reads
# the installed Info.txt, changed here), starts under a private Xvfb (wallpaper_smoke.sh), and the
# launcher starts it there too (through dex, where installed), with its icon from share/icons.
# The manifest lists every installed file, and README's uninstall leaves nothing of the install.
#   install_smoke.sh <cmake> <build dir> <wallpaper_smoke.sh>
set -u
cmake=$1
build=$2
smoke=$3
support=$(dirname "$0")/../../support
. "$support/x11.sh"
. "$support/app.sh"
prefix="$work/the prefix"
# expect DESCRIPTION TEST-COMMAND...
expect() { local what=$1; shift; check "$what" yes "$(holds "$@")"; }

"$cmake" --install "$build" --prefix "$prefix" --strip >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; echo "FAIL: install"; exit 1; }
# The manifest as README's uninstall reads it, from a source folder of its own (the build tree's
# is written again by the next install).
mkdir -p "$work/source/build/release"
cp "$build/install_manifest.txt" "$work/source/build/release/"
find "$prefix" ! -type d | LC_ALL=C sort >"$work/installed"
LC_ALL=C sort "$work/source/build/release/install_manifest.txt" >"$work/listed"
expect "the manifest lists every installed file, and only those: $(comm -3 "$work/installed" "$work/listed" | head -5)" \
  cmp -s "$work/installed" "$work/listed"

program="$prefix/bin/veltora-wallpaper"
expect "the program" test -x "$program"
readelf -S --wide "$program" >"$work/sections" 2>&1
expect "the program is stripped: $(grep -o '\.symtab\|\.debug_[a-z]*' "$work/sections" | tr '\n' ' ')" \
  test -z "$(grep -o '\.symtab\|\.debug_[a-z]*' "$work/sections")"
echo "installed program: $(stat -c %s "$program") bytes"
expect "one copy of the icon theme: none in the bundle" test ! -e "$prefix/share/veltora/icons"
for f in veltora shaders fonts models; do expect "bundle folder $f" test -d "$prefix/share/veltora/$f"; done
for f in Info.txt MenuBarIcon.png MenuBarIcon-disabled.png AboutIcon.png; do expect "bundle file $f" test -s "$prefix/share/veltora/$f"; done
for size in 16 22 24 32 48 64 128 256; do
  expect "icon ${size}x$size" test -s "$prefix/share/icons/hicolor/${size}x$size/apps/veltora.png"
done
expect "scalable icon" test -s "$prefix/share/icons/hicolor/scalable/apps/veltora.svg"
expect "symbolic icon" test -s "$prefix/share/icons/hicolor/symbolic/apps/veltora-symbolic.svg"
expect "licence" test -s "$prefix/share/doc/veltora/LICENSE"
expect "the faces' copyright files" test "$(ls "$prefix/share/doc/veltora/fonts" | wc -l)" -ge 10
desktop="$prefix/share/applications/veltora.desktop"
expect "launcher" test -s "$desktop"
expect "launcher names the installed program, quoted: $(grep ^Exec= "$desktop")" grep -qxF "Exec=\"$program\"" "$desktop"
expect "launcher's icon" grep -qx "Icon=veltora" "$desktop"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" >"$work/validate" 2>&1
  expect "desktop-file-validate reports nothing: $(cat "$work/validate")" test ! -s "$work/validate"
else
  echo "desktop-file-validate is not installed: the launcher's syntax is not checked"
fi

# Its own bundle, not the build tree's: the installed Info.txt is what --version reports.
sed -i 's/^CFBundleVersion=.*/CFBundleVersion=installed-copy/' "$prefix/share/veltora/Info.txt"
version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/veltora-wallpaper" --version 2>&1)
expect "the installed program reads its installed bundle (said: $version)" test "$version" = "Veltora 1.0 (installed-copy)"

# The launcher as a desktop starts it. dex says nothing in its status when the command is not
# found, so the test waits for the program's window.
if command -v dex >/dev/null && command -v xprop >/dev/null; then
  x11_start_xvfb 640x480
  app_start dex dex "$desktop"
  # The private display has no other client: a window there with a pid is the launched program's.
  # Qt gives a window its pid and icon when it makes it.
  windows() { xwininfo -root -children 2>/dev/null | awk '/^ +0x/ { print $1 }'; }
  launched() {
    local w
    for w in $(windows); do
      pid=$(xprop -id "$w" _NET_WM_PID 2>/dev/null | awk '/= [0-9]+$/ { print $3 }')
      [ -n "$pid" ] && return 0
    done
    return 1
  }
  pid=""
  wait_for 60 launched
  icon=""
  # Its desktop window is made a moment after its first window: the icon is waited for.
  with_icon() {
    local w
    for w in $(windows); do
      xprop -id "$w" _NET_WM_ICON 2>/dev/null | grep -q 'Icon (' && icon=$w
    done
    [ -n "$icon" ]
  }
  [ -n "$pid" ] && wait_for 30 with_icon
  if [ -z "$pid" ]; then
    fail "the launcher did not start the installed program: $(cat "$app_err")"
  else
    # Not this script's child: ended at exit all the same.
    started "$pid"
    expect "the launcher started the installed program ($(readlink "/proc/$pid/exe"))" test "$(readlink "/proc/$pid/exe")" = "$program"
    expect "the launched program's window carries its icon from share/icons" test -n "$icon"
    kill -TERM "$pid"
    expect "the launched program ends on SIGTERM" wait_end "$pid" 30
  fi
else
  echo "dex or xprop is not installed: the launcher is not started"
fi

# Moved elsewhere, the prefix still works: the bundle is found from the program's location.
mv "$prefix" "$work/moved"
prefix="$work/moved"
version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/veltora-wallpaper" --version 2>&1)
expect "a moved prefix still finds its bundle (said: $version)" test "$version" = "Veltora 1.0 (installed-copy)"

"$smoke" "$prefix/bin/veltora-wallpaper" >"$work/smoke" 2>&1
status=$?
if [ $status -eq 77 ]; then
  cat "$work/smoke"
  [ $failures -eq 0 ] || exit 1
  exit 77
fi
[ $status -eq 0 ] || { cat "$work/smoke"; fail "the installed program under Xvfb"; }
grep -q 'No bundle\|no bundle' "$work/smoke" && fail "the installed program found no bundle"

# README's uninstall, word for word, run where README runs it. A file of another program in two
# of the folders it shares keeps those folders; every other file and folder of the install goes,
# and once the other files are gone too, the same recipe leaves nothing.
mv "$prefix" "$work/the prefix"
prefix="$work/the prefix"
readme=$(dirname "$0")/../../../README.md
awk '/^- To uninstall:/ { on = 1 } on && /^  ```sh$/ { code = 1; next } code && /^  ```$/ { exit } code' "$readme" |
  sed 's/^  //' >"$work/uninstall.sh"
expect "README has an uninstall recipe" test -s "$work/uninstall.sh"
others=("$prefix/share/applications/other.desktop" "$prefix/share/icons/hicolor/48x48/apps/other.png")
touch "${others[@]}"
uninstall() { (cd "$work/source" && bash -e "$work/uninstall.sh") >"$work/uninstall.log" 2>&1; }
left() { find "$prefix" 2>/dev/null | LC_ALL=C sort | tr '\n' ' '; }
uninstall
expect "README's uninstall runs without a complaint: $(cat "$work/uninstall.log")" test ! -s "$work/uninstall.log"
check "what is left beside another program's files" \
  "$prefix $prefix/share $prefix/share/applications ${others[0]} $prefix/share/icons $prefix/share/icons/hicolor \
$prefix/share/icons/hicolor/48x48 $prefix/share/icons/hicolor/48x48/apps ${others[1]} " "$(left)"
rm -f "${others[@]}"
uninstall
expect "README's uninstall runs again without a complaint: $(cat "$work/uninstall.log")" test ! -s "$work/uninstall.log"
check "what is left of the install alone" "" "$(left)"

finish "install"
