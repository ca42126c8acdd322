#!/usr/bin/env bash
# Runs a test program on a private Xvfb display with the toolkit's X platform.
set -uo pipefail
xvfb=""
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; wait 2>/dev/null' EXIT
# shellcheck source=/dev/null
source "$(dirname "$0")/../support/xvfb.sh"
start_xvfb 1366x768x24 || { echo "FAIL: no Xvfb display could be started" >&2; exit 1; }
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
"$@"
