#!/usr/bin/env bash
# Hostile files where the wallpaper expects small regular ones, as a user could leave them: a FIFO
# as the bundle's Info.txt (--version answers at once), a FIFO as the settings file (the start goes
# on, SIGTERM quits with status 0, the FIFO is set aside), FIFOs as the clock's font, the status
# item's icon and the application icon (each said, the start goes on) and a sparse 40 GB texture
# (a fatal stop, status 70, naming the texture). Under a private Xvfb; exits 77 (skipped) without one.
#   wallpaper_files.sh <veltora-wallpaper> <bundle folder>
set -u
app=$1
bundle=$2
support=$(dirname "$0")/../../support
. "$support/x11.sh"
. "$support/app.sh"

# A bundle of links to the built one, in which single files are replaced.
copy_bundle() {
  mkdir -p "$1"
  cp -rs "$bundle/." "$1/"
}

info=$work/info-bundle
copy_bundle "$info"
rm "$info/Info.txt"
mkfifo "$info/Info.txt"
app_start version env -u DISPLAY -u WAYLAND_DISPLAY "$app" --bundle "$info" --version
app_wait_end 30
check "--version with a FIFO as Info.txt ends with status 0" 0 "$status"
grep -q "Info.txt (it is a FIFO, not a regular file)" "$app_err" ||
  fail "--version does not name the FIFO: $(cat "$app_err")"
grep -q '^Veltora ' "$app_out" || fail "--version wrote no version line"

x11_start_xvfb 640x480

settings=$XDG_CONFIG_HOME/veltora
mkdir -p "$settings"
mkfifo "$settings/defaults.json"
app_start fifo "$app"
wait_while_alive "$app_pid" 60 grep -q 'defaults.json" (it is a FIFO' "$app_err"
grep -q 'defaults.json" (it is a FIFO' "$app_err" || fail "a FIFO as the settings file is not reported"
app_stop 30
check "SIGTERM after a FIFO settings file ends it" 0 "$status"
[ "$status" == 0 ] || cat "$app_err"
check "FIFOs set aside beside the settings file" 1 "$(find "$settings" -name 'defaults.json.bad-*' -type p | wc -l)"

fifos=$work/fifo-bundle
copy_bundle "$fifos"
for file in fonts/Comfortaa-Bold.ttf MenuBarIcon.png icons/hicolor/64x64/apps/veltora.png; do
  rm "$fifos/$file"
  mkfifo "$fifos/$file"
done
echo '{"clockEnabled": true, "clockFont": "Baloo"}' >"$settings/defaults.json"
app_start fifo-files "$app" --bundle "$fifos"
for said in "the font file $fifos/fonts/Comfortaa-Bold.ttf: it is a FIFO, not a regular file" \
  "the icon file $fifos/MenuBarIcon.png: it is a FIFO, not a regular file" \
  "the icon file $fifos/icons/hicolor/64x64/apps/veltora.png: it is a FIFO, not a regular file"; do
  wait_while_alive "$app_pid" 60 grep -qF "$said" "$app_err"
  grep -qF "$said" "$app_err" || fail "not said: $said"
done
app_wait_running || fail "the wallpaper with FIFOs as its font and icons does not run"
app_stop 30
check "SIGTERM with FIFOs as the font and icons ends it" 0 "$status"
[ "$status" == 0 ] || app_show_err
rm -f "$settings/defaults.json"

huge=$work/huge-bundle
copy_bundle "$huge"
texture=$huge/veltora/textures/dust.astc
rm "$texture"
truncate -s 40G "$texture"
app_start huge "$app" --bundle "$huge"
app_wait_end 120
check "a 40 GB texture ends the wallpaper with status 70" 70 "$status"
grep -q 'Fatal error: Cannot load texture dust (Invalid resource .*dust.astc: file has 42949672960 bytes' "$app_err" ||
  fail "the stop does not name the texture: $(head -c 2000 "$app_err")"

finish "wallpaper files"
