#!/usr/bin/env bash
# Runs a test program on a private Xvfb display with the toolkit's X platform,
# a private session bus and runtime folder: nothing of the caller's session.
set -uo pipefail
xvfb=""
bus=""
work=$(mktemp -d)
trap '[ -n "$bus" ] && kill "$bus" 2>/dev/null; [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
# shellcheck source=/dev/null
source "$(dirname "$0")/../support/xvfb.sh"
start_xvfb 1366x768x24 || { echo "FAIL: no Xvfb display could be started" >&2; exit 1; }
start_session_bus "$work" || { echo "FAIL: no session bus could be started" >&2; exit 1; }
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
"$@"
