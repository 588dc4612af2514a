#!/usr/bin/env bash
# Hostile files where the wallpaper expects small regular ones, as a user could leave them: a FIFO
# as the bundle's Info.txt (--version answers at once), a FIFO as the settings file (the start goes
# on, SIGTERM quits with status 0, the FIFO is set aside) and a sparse 40 GB texture (a fatal stop,
# status 70, naming the texture). Under a private Xvfb; exits 77 (skipped) without one.
#   wallpaper_files.sh <veltora-wallpaper> <bundle folder>
set -u
app=$1
bundle=$2
. "$(dirname "$0")/private_session.sh"
fail=0
say_fail() { echo "FAIL: $1"; fail=1; }

# A bundle of links to the built one, in which single files are replaced.
copy_bundle() {
  mkdir -p "$1"
  cp -rs "$bundle/." "$1/"
}

info=$session_work/info-bundle
copy_bundle "$info"
rm "$info/Info.txt"
mkfifo "$info/Info.txt"
timeout -k 5 30 env -u DISPLAY -u WAYLAND_DISPLAY "$app" --bundle "$info" --version >"$session_work/version.out" 2>"$session_work/version.err" </dev/null
status=$?
[ "$status" = 0 ] || say_fail "--version with a FIFO as Info.txt ended with status $status"
grep -q "Info.txt (it is a FIFO, not a regular file)" "$session_work/version.err" ||
  say_fail "--version does not name the FIFO: $(cat "$session_work/version.err")"
grep -q '^Veltora ' "$session_work/version.out" || say_fail "--version wrote no version line"

start_xvfb display

settings=$session_work/config/veltora
mkdir -p "$settings"
mkfifo "$settings/defaults.json"
start_app "$display" "$session_work/fifo.out" "$session_work/fifo.err" "$app"
for _ in $(seq 600); do
  grep -q 'defaults.json" (it is a FIFO' "$session_work/fifo.err" 2>/dev/null && break
  sleep 0.1
done
grep -q 'defaults.json" (it is a FIFO' "$session_work/fifo.err" || say_fail "a FIFO as the settings file is not reported"
kill -TERM "$app_pid" 2>/dev/null
wait_exit "$app_pid" 30
[ "$status" = 0 ] || { say_fail "SIGTERM after a FIFO settings file ended it with status '$status'"; cat "$session_work/fifo.err"; }
aside=$(find "$settings" -name 'defaults.json.bad-*' -type p | wc -l)
[ "$aside" = 1 ] || say_fail "the FIFO is not set aside ($aside FIFOs beside the settings file)"

huge=$session_work/huge-bundle
copy_bundle "$huge"
texture=$huge/veltora/textures/dust.astc
rm "$texture"
truncate -s 40G "$texture"
start_app "$display" "$session_work/huge.out" "$session_work/huge.err" "$app" --bundle "$huge"
wait_exit "$app_pid" 120
[ "$status" = 70 ] || say_fail "a 40 GB texture ended the wallpaper with status '$status', not 70"
grep -q 'Fatal error: Cannot load texture dust (Invalid resource .*dust.astc: file has 42949672960 bytes' "$session_work/huge.err" ||
  say_fail "the stop does not name the texture: $(head -c 2000 "$session_work/huge.err")"

[ $fail -eq 0 ] && echo "wallpaper files: passed"
exit $fail
