#!/usr/bin/env bash
# ./run.sh with a display: the screenshot options, which only its no-display run takes, are refused
# by run.sh itself with a line that names the option and the way to take the screenshot, before it
# installs or builds anything.
#   run_sh_display_options.sh <source dir>
set -u
source=$1
. "$(dirname "$0")/../support/core.sh"
# Arguments, then the option the line must name.
cases=("--shot out.png|--shot" "--wait 3|--wait" "--size 800x600|--size" "--size=800x600|--size"
       "--layer bottom --shot out.png|--shot")
for c in "${cases[@]}"; do
  args=${c%|*} option=${c#*|}
  out=$(cd /tmp && DISPLAY=:9999 timeout 60 "$source/run.sh" $args 2>&1 >/dev/null)
  status=$?
  [ "$status" -eq 2 ] || fail "run.sh $args with a display ended with $status, not 2: $out"
  case "$out" in
    "run.sh: $option applies only without a display"*"DISPLAY= ./run.sh $args") ;;
    *) fail "run.sh $args with a display said: $out" ;;
  esac
done
finish "run.sh with a display"
