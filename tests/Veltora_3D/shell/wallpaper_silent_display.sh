#!/usr/bin/env bash
# A DISPLAY whose socket takes the connection and never answers neither holds the wallpaper's
# start nor lets it pass silently: it ends with status 1 and one line on standard error naming the
# display and saying that it does not answer. Private session folders; every wait is bounded.
set -u
app=$1
here=$(dirname "$0")
. "$here/private_session.sh"
w=$session_work

python3 "$here/fake_display.py" silent "$w/number" &
session_servers+=($!)
for _ in $(seq 100); do [ -s "$w/number" ] && break; sleep 0.1; done
[ -s "$w/number" ] || { echo "FAIL: the silent display did not start"; exit 1; }
display=:$(cat "$w/number")

fail=0
start_app "$display" "$w/out" "$w/err" "$app"
wait_exit "$app_pid" 60
said=$(cat "$w/err")
if [ "$status" != 1 ] || [ "$(grep -c . <<<"$said")" != 1 ] || ! grep -qF "'$display'" <<<"$said" ||
   ! grep -q 'does not answer' <<<"$said"; then
  echo "FAIL: a silent display ended the start with status '$status', saying:"; printf '%s\n' "$said"
  [ "$status" = "still running" ] && kill -9 "$app_pid" 2>/dev/null
  fail=1
else
  echo "ok: $said"
fi
[ $fail -eq 0 ] && echo "wallpaper silent display: passed"
exit $fail
