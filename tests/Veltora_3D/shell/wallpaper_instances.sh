#!/usr/bin/env bash
# One wallpaper per user and display: with the same user and runtime folder, a start on a second
# display runs a wallpaper of its own, while a second start on the first display hands over to
# the one running there and ends. Of starts made at the same moment on one display exactly one
# runs and the others hand over, also without a usable runtime folder (none, or a folder where
# the socket goes). Private Xvfbs and session folders; exits 77 (skipped) when Xvfb is missing or
# does not start; every wait is bounded.
set -u
app=$1
support=$(dirname "$0")/../../support
. "$support/x11.sh"
. "$support/app.sh"
x11_start_xvfb 640x480
second=$display
x11_start_xvfb 640x480
first=$display

app_start a "$app"
a=$app_pid a_err=$app_err
app_wait_running || { fail "the wallpaper on $first did not start"; app_show_err; exit 1; }

DISPLAY=$second app_start b "$app"
b=$app_pid
app_wait_running || { fail "the start on $second did not run a wallpaper of its own"; app_show_err; }

app_start c "$app"
app_wait_end 30
check "the second start on $first ends" 0 "$status"
grep -q 'is already running' "$app_err" || { fail "the second start on $first was not handed over"; app_show_err; }

for pid in "$a" "$b"; do
  end_process "$pid" 20 "the wallpaper"
  check "SIGTERM ends $pid" 0 "$status"
done

# together N WHAT [ENV...]: N starts at once on the first display, with ENV changed for them.
together() {
  local n=$1 what=$2 pids=() errs=() outs=() i running=() said
  shift 2
  for i in $(seq "$n"); do
    app_start "t$i" env "$@" "$app"
    pids+=("$app_pid") errs+=("$app_err") outs+=("$app_out")
  done
  # All but one end by themselves, or the ones left after 30 s run.
  at_most_one() {
    local alive=0 pid
    for pid in "${pids[@]}"; do gone "$pid" || alive=$((alive + 1)); done
    [ $alive -le 1 ]
  }
  wait_for 30 at_most_one
  for i in $(seq "$n"); do
    if ! gone "${pids[i - 1]}"; then
      running+=("$i")
      continue
    fi
    wait_end "${pids[i - 1]}" 10
    if [ "$status" != 0 ] || ! grep -q 'is already running' "${errs[i - 1]}"; then
      fail "$what: a start ended with status '$status' and did not hand over"; cat "${errs[i - 1]}"
    fi
  done
  if [ ${#running[@]} != 1 ]; then
    fail "$what: ${#running[@]} of $n starts at once run a wallpaper"
  elif app_pid=${pids[running[0] - 1]} app_out=${outs[running[0] - 1]} app_wait_running; then
    echo "ok: $what: one wallpaper runs, $((n - 1)) handed over"
  else
    fail "$what: the start that stayed runs no wallpaper"; cat "${errs[running[0] - 1]}"
  fi
  for i in "${running[@]}"; do
    end_process "${pids[i - 1]}" 20 "the wallpaper"
    check "$what: SIGTERM ends it" 0 "$status"
  done
  said=$(find "$work" -type s)
  check "$what: sockets left" "" "$said"
}
user=${USER:-$(id -u)}
together 2 "a pair at once"
together 4 "four at once"
together 2 "a pair without XDG_RUNTIME_DIR" -u XDG_RUNTIME_DIR
mkdir "$XDG_RUNTIME_DIR/veltora-$user-x$first"
together 2 "a pair with a folder where the socket goes"
rmdir "$XDG_RUNTIME_DIR/veltora-$user-x$first"
finish "wallpaper instances"
