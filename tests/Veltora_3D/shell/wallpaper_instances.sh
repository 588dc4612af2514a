#!/usr/bin/env bash
# One wallpaper per user and display: with the same user and runtime folder, a start on a second
# display runs a wallpaper of its own, while a second start on the first display hands over to
# the one running there and ends. Of starts made at the same moment on one display exactly one
# runs and the others hand over, also without a usable runtime folder (none, or a folder where
# the socket goes). Private Xvfbs and session folders; exits 77 (skipped) when Xvfb is missing or
# does not start; every wait is bounded.
set -u
app=$1
. "$(dirname "$0")/private_session.sh"
start_xvfb first
start_xvfb second
w=$session_work

fail=0
start_app "$first" "$w/a.out" "$w/a.err" "$app"
a=$app_pid
wait_running "$a" "$w/a.out" || { echo "FAIL: the wallpaper on $first did not start"; cat "$w/a.err"; exit 1; }

start_app "$second" "$w/b.out" "$w/b.err" "$app"
b=$app_pid
if ! wait_running "$b" "$w/b.out"; then
  echo "FAIL: the start on $second did not run a wallpaper of its own"; cat "$w/b.err"; fail=1
fi

start_app "$first" "$w/c.out" "$w/c.err" "$app"
wait_exit "$app_pid" 30
[ "$status" = "0" ] || { echo "FAIL: the second start on $first ended with status '$status'"; fail=1; }
grep -q 'is already running' "$w/c.err" || { echo "FAIL: the second start on $first was not handed over"; cat "$w/c.err"; fail=1; }

for pid in "$a" "$b"; do
  kill -TERM "$pid" 2>/dev/null
  wait_exit "$pid" 20
  [ "$status" = "0" ] || { echo "FAIL: SIGTERM ended $pid with status '$status'"; fail=1; }
done

# together N WHAT [ENV...]: N starts at once on the first display, with ENV changed for them.
together() {
  local n=$1 what=$2 pids=() i running=() said
  shift 2
  for i in $(seq "$n"); do
    start_app "$first" "$w/t$i.out" "$w/t$i.err" env "$@" "$app"
    pids+=("$app_pid")
  done
  # All but one end by themselves, or the ones left after 30 s run.
  for _ in $(seq 300); do
    local alive=0
    for i in $(seq "$n"); do kill -0 "${pids[i - 1]}" 2>/dev/null && alive=$((alive + 1)); done
    [ $alive -le 1 ] && break
    sleep 0.1
  done
  for i in $(seq "$n"); do
    wait_exit "${pids[i - 1]}" 1
    if [ "$status" = "still running" ]; then
      running+=("$i")
    elif [ "$status" != 0 ] || ! grep -q 'is already running' "$w/t$i.err"; then
      echo "FAIL: $what: a start ended with status '$status' and did not hand over"; cat "$w/t$i.err"; fail=1
    fi
  done
  if [ ${#running[@]} != 1 ]; then
    echo "FAIL: $what: ${#running[@]} of $n starts at once run a wallpaper"; fail=1
  elif wait_running "${pids[running[0] - 1]}" "$w/t${running[0]}.out"; then
    echo "ok: $what: one wallpaper runs, $((n - 1)) handed over"
  else
    echo "FAIL: $what: the start that stayed runs no wallpaper"; cat "$w/t${running[0]}.err"; fail=1
  fi
  for i in "${running[@]}"; do
    kill -TERM "${pids[i - 1]}"
    wait_exit "${pids[i - 1]}" 20
    [ "$status" = 0 ] || { echo "FAIL: $what: SIGTERM ended it with status '$status'"; fail=1; }
  done
  said=$(find "$w" -type s)
  [ -z "$said" ] || { echo "FAIL: $what: sockets left: $said"; fail=1; }
}
user=${USER:-$(id -u)}
together 2 "a pair at once"
together 4 "four at once"
together 2 "a pair without XDG_RUNTIME_DIR" -u XDG_RUNTIME_DIR
mkdir "$w/runtime/veltora-$user-x$first"
together 2 "a pair with a folder where the socket goes"
rmdir "$w/runtime/veltora-$user-x$first"
[ $fail -eq 0 ] && echo "wallpaper instances: passed"
exit $fail
