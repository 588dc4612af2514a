#!/usr/bin/env bash
# The program's code writes standard error in one place (sys::sayLine, which puts the program's
# name first, read in that one place too) and keeps its never-destroyed statics in one holder (sys::NeverDestroyed): no stream
# or stdio call on standard error and no static pointer to a `new` object anywhere else. The
# tools and the tests are programs of their own and are not read.
#   one_writer.sh <source folder>
set -u
root=$1
cd "$root" || exit 1
folders=(engine veltora arctic brutalism example Veltora_3D platform)
the_writer=platform/system/process/UserLine.cpp
failures=0
# find WHAT PATTERN: every line of the program's code outside the writer that matches PATTERN.
find_lines() {
  local what=$1 found
  found=$(grep -rnE --include='*.cpp' --include='*.h' "$2" "${folders[@]}" | grep -v "^$the_writer:")
  if [ -n "$found" ]; then
    echo "FAIL: $what outside $the_writer:"
    echo "$found"
    failures=$((failures + 1))
  else
    echo "ok: no $what outside $the_writer"
  fi
}
find_lines "second source of the program's name" 'program_invocation_(short_)?name'
find_lines "standard error stream" 'std::(cerr|clog)\b'
find_lines "stdio call on standard error" '[(,][[:space:]]*stderr[[:space:]]*[,)]'
find_lines "hand-made never-destroyed static" \
  'static[^;=(]*(\*[[:space:]]*[A-Za-z_][A-Za-z0-9_]*[[:space:]]*=[[:space:]]*new\b|&[[:space:]]*[A-Za-z_][A-Za-z0-9_]*[[:space:]]*=[[:space:]]*\*[[:space:]]*new\b)'
[ $failures -eq 0 ] && echo "one writer: passed"
[ $failures -eq 0 ]
