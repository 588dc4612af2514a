#!/usr/bin/env bash
# One wallpaper per user and display: with the same user and runtime folder, a start on a second
# display runs a wallpaper of its own, while a second start on the first display hands over to
# the one running there and ends, whatever USER says. A client holding 1100 connections on the
# instance's socket leaves later starts handed over, while it holds them and after, and so does
# the socket's removal. Of starts made
# at the same moment on one display exactly one runs and the others hand over, also without a
# usable runtime folder (none, or a folder where the socket goes), with every private folder name
# in TMPDIR taken by another user, and with a TMPDIR too long for a socket's path. Private Xvfbs
# and session folders; exits 77 (skipped) when Xvfb or python3 is missing or Xvfb does not start;
# every wait is bounded.
set -u
app=$1
support=$(dirname "$0")/../../support
. "$support/x11.sh"
. "$support/app.sh"
require_tools python3
# The user's cache folder, where the instance goes without a runtime folder, is the session's too.
export XDG_CACHE_HOME=$work/cache
uid=$(id -u)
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

# hand_over WHAT [ENV...]: a start on the first display with ENV changed hands over and ends.
hand_over() {
  local what=$1
  shift
  app_start handover env "$@" "$app"
  app_wait_end 30
  check "$what: the start ends" 0 "$status"
  grep -q 'is already running' "$app_err" || { fail "$what: the start was not handed over"; app_show_err; }
}
# The instance is the user's, by the user id: USER changes nothing.
hand_over "another USER" USER=somebody-else
hand_over "no USER" -u USER

# A client of the same user holding more connections than the wallpaper may have descriptors.
socket=$XDG_RUNTIME_DIR/veltora-$uid-x$first
python3 -c '
import resource, socket, sys, time
path, count = sys.argv[1], int(sys.argv[2])
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
if hard != resource.RLIM_INFINITY and hard < count + 64:
    print("the hard descriptor limit is", hard, flush=True)
    sys.exit(3)
resource.setrlimit(resource.RLIMIT_NOFILE, (count + 64, hard))
held = []
for _ in range(count):
    s = socket.socket(socket.AF_UNIX)
    s.connect(path)
    held.append(s)
print("held", len(held), flush=True)
time.sleep(3600)
' "$socket" 1100 >"$work/holder.out" 2>&1 &
holder=$!
started $holder
if wait_while_alive "$holder" 60 grep -q '^held 1100' "$work/holder.out"; then
  hand_over "1100 connections held"
  end_quietly "$holder" 10
  before=${EPOCHREALTIME/./}
  hand_over "1100 connections let go"
  echo "ok: the start after them ended in $(( (${EPOCHREALTIME/./} - before) / 1000 )) ms"
else
  fail "the client could not hold 1100 connections: $(cat "$work/holder.out")"
fi

# Its socket removed under it (a cleaner of old files): it is made again, and a start hands over.
rm "$socket"
wait_for 30 test -S "$socket"
hand_over "its socket removed"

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
together 2 "a pair at once"
together 4 "four at once"
together 2 "a pair without XDG_RUNTIME_DIR" -u XDG_RUNTIME_DIR
mkdir "$XDG_RUNTIME_DIR/veltora-$uid-x$first"
together 2 "a pair with a folder where the socket goes"
rmdir "$XDG_RUNTIME_DIR/veltora-$uid-x$first"

# Every private folder name in the temporary folder made first by another user, as anybody may in
# /tmp: the user's cache folder serves.
if [ "$uid" == 0 ] && id nobody >/dev/null 2>&1; then
  chmod 711 "$work"
  chmod 1777 "$TMPDIR"
  rm -rf "$TMPDIR"/veltora-*
  for n in "" $(seq 15); do
    setpriv --reuid=nobody --regid=nogroup --clear-groups mkdir -m 700 "$TMPDIR/veltora-$uid${n:+-$n}" ||
      fail "nobody could not make a folder in $TMPDIR"
  done
  rm -rf "$XDG_CACHE_HOME"
  together 2 "a pair without XDG_RUNTIME_DIR, every name in TMPDIR taken by nobody" -u XDG_RUNTIME_DIR
  rm -rf "$TMPDIR"/veltora-*
  chmod 700 "$work" "$TMPDIR"
else
  echo "ok: folders of another user need root to make; that case is not run"
fi
long=$TMPDIR/$(printf 'l%.0s' $(seq $((200 - ${#TMPDIR} - 1))))
mkdir "$long"
check "the long TMPDIR's length" 200 "${#long}"
together 2 "a pair without XDG_RUNTIME_DIR and with a 200-character TMPDIR" -u XDG_RUNTIME_DIR TMPDIR="$long"
finish "wallpaper instances"
