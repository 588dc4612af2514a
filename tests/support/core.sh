# The core of every test script that starts the program or a server: a private work folder (the
# XDG configuration, cache, runtime and temporary folders the program sees, and a HOME for the managers),
# one stack of started processes and cleanup steps that one EXIT trap unwinds, bounded waits for
# conditions, one check and one tally.
# - Nothing sets a trap by hand: `started` and `on_exit` push onto the stack, unwound in reverse.
# - Every wait polls a condition against the clock, never a count of polls: a poll may itself be
#   slow on a loaded machine. A check that waits keeps each value it saw with the time it came, and
#   a failure shows them: what a loaded machine went through is in the log, not only its end.
# - A process that outlives its SIGTERM is shown (its threads' stacks) before it is killed.
[ -n "${support_core_sourced:-}" ] && return 0
support_core_sourced=1
support_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Short: the program's socket paths (at most 107 bytes) name the folder, and the compositor's.
work=$(mktemp -d "${TMPDIR:-/tmp}/vt.XXXXXX")
mkdir -p "$work/config" "$work/tmp" "$work/home"
mkdir -m 700 "$work/runtime"
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache XDG_RUNTIME_DIR=$work/runtime TMPDIR=$work/tmp
support_home=$work/home
failures=0
status=""

# Entries "pid N" or "run COMMAND", unwound from the top at exit; an ended process's entry is blanked.
support_stack=()
support_main=$BASHPID
support_unwind() {
  # A child signalled before its exec still runs this trap: only the script itself unwinds.
  [ "$BASHPID" == "$support_main" ] || return 0
  end_since 0
  rm -rf "$work"
}
trap support_unwind EXIT

# started PID: ends PID at exit (SIGTERM, then SIGKILL after 10 s).
declare -A support_children=()
started() { support_stack+=("pid $1"); support_children[$1]=1; }
# on_exit COMMAND: runs COMMAND at exit, before whatever was started until now is ended.
on_exit() { support_stack+=("run $1"); }
# stack_mark / end_since MARK: ends in reverse order what was started after the mark.
stack_mark() { echo "${#support_stack[@]}"; }
end_since() {
  local i entry
  for ((i = ${#support_stack[@]} - 1; i >= $1; i--)); do
    entry=${support_stack[i]}
    support_stack[i]=""
    case $entry in
      pid\ *) end_quietly "${entry#pid }" 10 ;;
      run\ *) eval "${entry#run }" ;;
    esac
  done
  support_stack=("${support_stack[@]:0:$1}")
}
support_forget() {
  local i
  for i in "${!support_stack[@]}"; do [ "${support_stack[i]}" == "pid $1" ] && support_stack[i]=""; done
}

# skip MESSAGE: the test cannot run here (status 77, which ctest reports as skipped).
skip() { echo "skipped: $*"; exit 77; }
# require_tools TOOL...: skips the test when one of them is not installed.
require_tools() {
  local tool
  for tool in "$@"; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done
}

# The clock in microseconds, without a subshell. support_micros VAR SECONDS: SECONDS (0.5 too) in
# microseconds.
support_micros() {
  local whole=${2%.*} fraction=0
  [[ $2 == *.* ]] && fraction=${2#*.}000000
  printf -v "$1" '%s' $((10#${whole:-0} * 1000000 + 10#${fraction:0:6}))
}
support_before() { local now=${EPOCHREALTIME/./}; [ "$now" -lt "$1" ]; }
support_deadline() { local now=${EPOCHREALTIME/./} span; support_micros span "$2"; printf -v "$1" '%s' $((now + span)); }
# wait_for SECONDS COMMAND...: polls COMMAND until it holds; false when it did not within SECONDS.
wait_for() { wait_while_alive "" "$@"; }
# wait_while_alive PID SECONDS COMMAND...: the same, false at once when PID has ended first.
# (The locals of the functions that run a caller's command are prefixed: bash's scoping is
# dynamic, and the command may set globals of the same names.)
wait_while_alive() {
  local wait_pid_=$1 wait_deadline_
  support_deadline wait_deadline_ "$2"
  shift 2
  while :; do
    "$@" && return 0
    [ -n "$wait_pid_" ] && gone "$wait_pid_" && return 1
    support_before $wait_deadline_ || return 1
    sleep 0.1
  done
}

# check WHAT WANTED ACTUAL: one "ok:" or "FAIL:" line; a failure counts in the tally (and is false).
check() {
  if [ "$2" == "$3" ]; then
    echo "ok: $1: $3"
  else
    echo "FAIL: $1: wanted '$2', got '$3'"
    failures=$((failures + 1))
    return 1
  fi
}
# check_that WHAT COMMAND...: one "ok:" or "FAIL:" line by COMMAND's status, which it returns.
check_that() {
  local that_what_=$1
  shift
  if "$@"; then echo "ok: $that_what_"; return 0; fi
  fail "$that_what_"
  return 1
}
# fail MESSAGE: a failure that is no comparison.
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# holds COMMAND...: "yes" or "no", for a check of a condition.
holds() { "$@" && echo yes || echo no; }
# Watches: COMMAND's output polled against the clock. watch_value is the last output, watch_since
# the moment it came, watch_seen each value taken ("+SECONDS 'VALUE'"), for show_seen.
watch_seen=()
support_watch_start() { watch_seen=() watch_start=${EPOCHREALTIME/./}; }
support_poll() {
  local poll_out_
  poll_out_=$("$@")
  watch_now=${EPOCHREALTIME/./}
  if [ ${#watch_seen[@]} -eq 0 ] || [ "$poll_out_" != "$watch_value" ]; then
    watch_value=$poll_out_ watch_since=$watch_now
    support_seen_add $((watch_now - watch_start)) "$poll_out_"
  fi
}
support_seen_add() {
  local value=${2//$'\n'/ | }
  [ ${#value} -gt 200 ] && value="${value:0:200}..."
  printf -v value "+%d.%ds '%s'" $(($1 / 1000000)) $(($1 / 100000 % 10)) "$value"
  watch_seen+=("$value")
}
# show_seen: what the last watch saw, a line a value (of many, the first and the last ones).
show_seen() {
  local n=${#watch_seen[@]} i
  echo "  seen, from the start of the wait:"
  for ((i = 0; i < n; i++)); do
    if [ $n -gt 14 ] && [ $i -ge 4 ] && [ $i -lt $((n - 10)) ]; then
      [ $i -eq 4 ] && echo "    ... $((n - 14)) values more ..."
      continue
    fi
    echo "    ${watch_seen[i]}"
  done
}
# support_settle ANY WANTED HOLD SECONDS PID COMMAND...: polls until the output has been WANTED (any
# one value, when ANY is set) throughout HOLD seconds; false when it was not within SECONDS, or at
# once when PID (if not empty) has ended. A hold begun within SECONDS runs to its end.
support_settle() {
  local settle_any_=$1 settle_wanted_=$2 settle_hold_ settle_deadline_ settle_pid_=$5
  support_micros settle_hold_ "$3"
  support_deadline settle_deadline_ "$4"
  shift 5
  support_watch_start
  while :; do
    support_poll "$@"
    [ -n "$settle_pid_" ] && gone "$settle_pid_" && return 1
    if [ -n "$settle_any_" ] || [ "$watch_value" == "$settle_wanted_" ]; then
      [ $((watch_now - watch_since)) -ge $settle_hold_ ] && return 0
      [ $watch_since -le $settle_deadline_ ] || return 1
    else
      [ $watch_now -lt $settle_deadline_ ] || return 1
    fi
    sleep 0.1
  done
}
# wait_steady SECONDS HOLD COMMAND...: waits until COMMAND's output has not changed throughout HOLD
# seconds (watch_value is it); false when it kept changing for SECONDS.
wait_steady() { support_settle any "" "$2" "$1" "" "${@:3}"; }
# check_within SECONDS WHAT WANTED COMMAND...: waits for COMMAND's output to be WANTED, then checks it.
check_within() { check_settles "$1" 0 "${@:2}"; }
# check_settles SECONDS HOLD WHAT WANTED COMMAND...: within SECONDS COMMAND's output comes to WANTED
# and stays so throughout HOLD seconds (it may change on the way: a manager settles a window in
# steps); one check.
check_settles() {
  local settles_what_=$3 settles_wanted_=$4
  support_settle "" "$4" "$2" "$1" "" "${@:5}"
  support_check_seen "$settles_what_" "$settles_wanted_"
}
# check_holds SECONDS WHAT WANTED COMMAND...: COMMAND's output stays WANTED throughout SECONDS.
check_holds() {
  local holds_deadline_ holds_what_=$2 holds_wanted_=$3
  support_deadline holds_deadline_ "$1"
  shift 3
  support_watch_start
  while :; do
    support_poll "$@"
    [ "$watch_value" == "$holds_wanted_" ] || break
    [ $watch_now -lt $holds_deadline_ ] || break
    sleep 0.1
  done
  support_check_seen "$holds_what_" "$holds_wanted_"
}
# support_check_seen WHAT WANTED: the check of the last watch's value; a failure shows what it saw.
support_check_seen() {
  check "$1" "$2" "$watch_value" && return 0
  show_seen
  return 1
}
# finish NAME: "NAME: passed" when nothing failed; the exit status says the same.
finish() {
  [ $failures -eq 0 ] && { echo "$1: passed"; exit 0; }
  exit 1
}

# gone PID: it has ended (a zombie that its parent has not reaped yet counts as ended).
gone() {
  local stat
  [ -e "/proc/$1" ] || return 0
  read -r stat <"/proc/$1/stat" 2>/dev/null || return 0
  stat=${stat##*) }
  [ "${stat%% *}" == Z ]
}
# wait_end PID SECONDS: waits for PID to end; status is its exit status ("ended" when it is not
# this shell's child), or "still running". False when it still runs.
wait_end() {
  status="still running"
  wait_for "$2" gone "$1" || return 1
  # Bash reaps its children as they end and keeps their status for `wait`.
  if [ -n "${support_children[$1]:-}" ]; then
    wait "$1" 2>/dev/null
    status=$?
    unset "support_children[$1]"
  else
    status=ended
  fi
  support_forget "$1"
  return 0
}
# stacks PID: every thread's stack (gdb, else eu-stack, else each thread's wait channel and state).
stacks() {
  if command -v gdb >/dev/null; then
    timeout 60 gdb -p "$1" -batch -ex "thread apply all bt 20" 2>/dev/null | grep -E '^(Thread|#)'
  elif command -v eu-stack >/dev/null; then
    timeout 60 eu-stack -p "$1" 2>&1
  else
    local task
    for task in /proc/"$1"/task/*; do
      echo "thread ${task##*/} ($(cat "$task/comm" 2>/dev/null)): waits in $(cat "$task/wchan" 2>/dev/null), state $(awk '{print $3}' "$task/stat" 2>/dev/null)"
    done
  fi
}
# wait_end_shown PID SECONDS [WHAT]: wait_end, and on a hang the threads' stacks are shown and it
# is killed; status stays "still running" then, and it is false.
wait_end_shown() {
  wait_end "$1" "$2" && return 0
  echo "${3:-process $1} still runs after $2 s; its threads:"
  stacks "$1"
  kill -KILL "$1" 2>/dev/null
  wait_end "$1" 10
  status="still running"
  return 1
}
# end_process PID SECONDS [WHAT]: SIGTERM and wait_end_shown.
end_process() {
  kill -TERM "$1" 2>/dev/null
  wait_end_shown "$@"
}
# end_quietly PID SECONDS: the same for helpers (servers, managers), without the stacks.
end_quietly() {
  kill -TERM "$1" 2>/dev/null
  wait_end "$1" "$2" && return 0
  kill -KILL "$1" 2>/dev/null
  wait_end "$1" 10
}

# busy_loops: one busy loop per core until busy_loops_stop (or the end).
busy_pids=()
busy_loops() {
  local _
  for _ in $(seq "$(nproc)"); do
    (while :; do :; done) &
    busy_pids+=($!)
    started $!
  done
}
busy_loops_stop() {
  local pid
  for pid in "${busy_pids[@]}"; do end_quietly "$pid" 10; done
  busy_pids=()
}
