#!/usr/bin/env bash
# Runs a test program under a private Xvfb and session folders. Exits 77 (skipped) when Xvfb is
# missing; every wait is bounded.
set -u
program=$1
shift
. "$(dirname "$0")/../../../support/x11.sh"
x11_start_xvfb 800x600
export QT_QPA_PLATFORM=xcb
timeout 60 "$program" "$@"
