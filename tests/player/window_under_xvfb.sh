#!/usr/bin/env bash
# The whole program under Xvfb at 1366x768 with no window manager: one window,
# its exact title and place, not resizable; Esc ends it with status 0.
set -uo pipefail
program=$(realpath "$1")
fail() { echo "FAIL: $*" >&2; exit 1; }

xvfb=""
bus=""
player=""
workdir=$(mktemp -d)
cleanup() {
  [ -n "$player" ] && kill "$player" 2>/dev/null
  [ -n "$bus" ] && kill "$bus" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$workdir"
}
trap cleanup EXIT

# shellcheck source=/dev/null
source "$(dirname "$0")/../support/xvfb.sh"
start_xvfb 1366x768x24 || fail "no Xvfb display could be started"
start_session_bus "$workdir" || fail "no session bus could be started: $(cat "$workdir/bus.log")"
mkdir -m 700 "$workdir/runtime"

# The program sees only the session the test made, whatever the caller's is.
(cd "$workdir" && exec env -i PATH=/usr/bin:/bin HOME="$workdir" LANG=C.UTF-8 DISPLAY="$DISPLAY" \
  XDG_RUNTIME_DIR="$workdir/runtime" DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" \
  ZORVAK_AUDIO_SINK="fakesink sync=true" \
  ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} ${UBSAN_OPTIONS:+UBSAN_OPTIONS="$UBSAN_OPTIONS"} \
  ${LSAN_OPTIONS:+LSAN_OPTIONS="$LSAN_OPTIONS"} "$program") &
player=$!

window=""
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name 'Zorvak' 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no window appeared"
sleep 0.3

count=$(xdotool search --onlyvisible --pid "$player" 2>/dev/null | wc -l)
[ "$count" -eq 1 ] || fail "expected one visible top-level window, found $count"

expected_title="$(printf '%31s' '')Zorvak.播.放.器"
title=$(xdotool getwindowname "$window")
[ "$title" = "$expected_title" ] || fail "title is [$title]"

geometry=$(xwininfo -id "$window")
x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$geometry")
y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$geometry")
w=$(awk '/Width:/ {print $2}' <<<"$geometry")
h=$(awk '/Height:/ {print $2}' <<<"$geometry")
[ "$x,$y ${w}x$h" = "493,259 380x250" ] || fail "geometry is $x,$y ${w}x$h"

hints=$(xprop -id "$window" WM_NORMAL_HINTS)
grep -q "minimum size: 380 by 250" <<<"$hints" || fail "no fixed minimum size: $hints"
grep -q "maximum size: 380 by 250" <<<"$hints" || fail "no fixed maximum size: $hints"

escape_and_wait "$window" "$player" || fail "Esc did not end the program"
player=""
[ "$status" -eq 0 ] || fail "exit status $status"
echo "PASS"
