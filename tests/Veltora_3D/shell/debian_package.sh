#!/usr/bin/env bash
# The Debian package as a user meets it: cpack makes it from the build under test (its install
# rules are the release build's; it is stripped as the release package is), lintian finds no error
# in it, apt installs it into the machine's own /usr, the program, its launcher and bundle are
# there, the launcher's command starts it under a private Xvfb and it draws (the screenshot stays
# in the working folder: debian-package.png), and apt's remove leaves nothing of it.
# It changes the real /usr: it runs only as root (else 77, skipped), never beside another run of
# itself (a lock file, as ctest's lock covers one ctest only), not over a veltora package already
# installed here, and removes what it installed at its exit, also when it fails.
#   debian_package.sh <cpack> <build dir>
set -u
cpack=$1
build=$2
support=$(dirname "$0")/../../support
. "$support/x11.sh"
. "$support/app.sh"
[ "$(id -u)" -eq 0 ] || skip "not root: the package would be installed into /usr"
require_tools apt-get dpkg-deb dpkg-shlibdeps file lintian flock convert
# expect DESCRIPTION TEST-COMMAND...
expect() { local what=$1; shift; check "$what" yes "$(holds "$@")"; }
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -q "$@"; }
state() { dpkg-query -W -f='${db:Status-Abbrev}' veltora 2>/dev/null | tr -d ' '; }

exec 9>/run/lock/veltora-debian-package-test
flock -w 900 9 || { fail "another run of this test held its lock for 15 minutes"; exit 1; }
case $(state) in
  "" | un) ;;
  *) skip "a veltora package is installed here already; this test would replace and remove it" ;;
esac

"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack made no package"; exit 1; }
debs=("$work"/package/veltora_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { cat "$work/cpack.log"; fail "not one veltora_*.deb: ${debs[*]}"; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for p in libc6 libqt6widgets6 libepoxy0 libwebp7 libegl1 libgl1-mesa-dri; do
  expect "it depends on $p" grep -q "\(^\|, \)$p\( \|,\|$\)" <<<"$depends"
done
lintian --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1
echo "--- lintian"; cat "$work/lintian"
check "lintian's errors" "" "$(grep '^E: ' "$work/lintian")"

on_exit "[ -z \"\$(state)\" ] || [ \"\$(state)\" = un ] || apt_get purge veltora >/dev/null 2>&1 || dpkg --purge veltora"
apt_get install --no-install-recommends "$deb" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "apt did not install the package"; exit 1; }
check "the package's state after the install" ii "$(state)"
dpkg -L veltora >"$work/files"
program=/usr/bin/veltora-wallpaper
desktop=/usr/share/applications/veltora.desktop
expect "the program" test -x "$program"
expect "the launcher" test -s "$desktop"
for f in veltora shaders fonts models; do expect "bundle folder $f" test -d "/usr/share/veltora/$f"; done
expect "the bundle's Info.txt" test -s /usr/share/veltora/Info.txt
expect "the icons" test -s /usr/share/icons/hicolor/256x256/apps/veltora.png
expect "the licences" test -s /usr/share/doc/veltora/copyright -a -s /usr/share/doc/veltora/LICENSE

# The launcher's command, as a desktop runs it.
command=$(sed -n 's/^Exec=//p' "$desktop")
check "the launcher's command" "$program" "$command"
x11_start_xvfb 640x480
app_start wallpaper "$command"
app_wait_started 120 || { fail "the installed program did not start"; app_show_err; }
shot=$PWD/debian-package.png
drawn() { x11_screenshot "$shot" && [ "$(convert "$shot" -format %k info:)" -gt 100 ]; }
wait_while_alive "$app_pid" 60 drawn || fail "the installed program drew no scene on the screen"
app_stop 20
check "SIGTERM ends it" 0 "$status"
grep -qi 'no bundle' "$app_err" && fail "the installed program found no bundle: $(cat "$app_err")"

apt_get remove veltora >"$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail "apt did not remove the package"; }
check "the package's state after the remove" "" "$(state | sed 's/^un$//')"
# What is left of its files: nothing but folders that hold other files or are other packages'.
left=$(while IFS= read -r path; do
  [ -e "$path" ] || [ -L "$path" ] || continue
  [ -d "$path" ] && { [ -n "$(ls -A "$path")" ] || dpkg-query -S "$path" >/dev/null 2>&1; } && continue
  echo "$path"
done <"$work/files")
check "what the remove left of the package" "" "$left"
finish "Debian package"
