#!/usr/bin/env bash
# `cmake --install` into a temporary prefix: the program, its bundle under share/<id>, the
# launcher (desktop-file-validate clean where installed), the icon theme and the licence; then the
# installed program finds its own bundle from its location (its --version reads the installed
# Info.txt, changed here) and starts under a private Xvfb (wallpaper_smoke.sh).
#   install_smoke.sh <cmake> <build dir> <wallpaper_smoke.sh>
set -u
cmake=$1
build=$2
smoke=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
fail=0
check() { # check DESCRIPTION TEST-COMMAND...
  local what=$1
  shift
  "$@" || { echo "FAIL: $what"; fail=1; }
}

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; echo "FAIL: install"; exit 1; }

check "the program" test -x "$prefix/bin/veltora-wallpaper"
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
check "launcher starts the installed program" grep -qx "Exec=$prefix/bin/veltora-wallpaper" "$desktop"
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
