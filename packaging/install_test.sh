#!/usr/bin/env bash
# Installs the build into a fresh prefix, checks what lands there, and runs the
# installed program as a user who is not root under an Xvfb of its own: the
# window must appear, and Esc (real X input) must end it with status 0.
# Usage: install_test.sh BUILD_DIR
set -uo pipefail
build=$(realpath "$1")
fail() { echo "FAIL: $*" >&2; exit 1; }

xvfb=""
bus=""
player=""
prefix=$(mktemp -d)
cleanup() {
  [ -n "$player" ] && kill "$player" 2>/dev/null
  [ -n "$bus" ] && kill "$bus" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$prefix"
}
trap cleanup EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"

program="$prefix/bin/zorvak"
icon="$prefix/share/icons/hicolor/scalable/apps/zorvak.svg"
entry="$prefix/share/applications/zorvak.desktop"
[ -x "$program" ] || fail "no program at $program"
[ -s "$icon" ] || fail "no icon at $icon"
[ -s "$entry" ] || fail "no menu entry at $entry"

# The entry must name what was installed, in the categories of an audio player.
grep -qx 'Exec=zorvak' "$entry" || fail "the entry does not start zorvak: $(grep '^Exec=' "$entry")"
grep -qx 'Icon=zorvak' "$entry" || fail "the entry's icon is not the installed one: $(grep '^Icon=' "$entry")"
categories=$(sed -n 's/^Categories=//p' "$entry")
for c in AudioVideo Audio Player; do
  tr ';' '\n' <<<"$categories" | grep -qx "$c" || fail "category $c missing from [$categories]"
done
if command -v desktop-file-validate >/dev/null; then
  out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $out"
  [ -z "$out" ] || fail "desktop-file-validate: $out"
fi
if command -v xmllint >/dev/null; then
  xmllint --noout "$icon" || fail "the icon is not well-formed SVG"
fi
grep -q '<svg' "$icon" || fail "the icon is not an SVG image"

# Whoever runs the test, the program runs as someone who is not root.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  command -v runuser >/dev/null || fail "running as root without runuser"
  as_user=(runuser -u nobody --)
  chmod 755 "$prefix"
fi

# shellcheck source=/dev/null
source "$(dirname "$0")/../tests/support/xvfb.sh"
start_xvfb 1024x768x24 || fail "no Xvfb display could be started"

home=$(mktemp -d -p "$prefix")
chmod 777 "$home"
log="$home/log"
# The user's session: a bus and a runtime folder of their own, as a desktop
# login gives them; nothing of the caller's environment.
start_session_bus "$home" "${as_user[@]}" || fail "no session bus could be started: $(cat "$home/bus.log")"
"${as_user[@]}" mkdir -m 700 "$home/runtime" || fail "cannot make the runtime folder"
"${as_user[@]}" env -i PATH=/usr/bin:/bin DISPLAY="$DISPLAY" HOME="$home" LANG=C.UTF-8 \
  XDG_RUNTIME_DIR="$home/runtime" DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" \
  ZORVAK_AUDIO_SINK="fakesink sync=true" \
  ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} ${UBSAN_OPTIONS:+UBSAN_OPTIONS="$UBSAN_OPTIONS"} \
  ${LSAN_OPTIONS:+LSAN_OPTIONS="$LSAN_OPTIONS"} \
  "$program" >"$log" 2>&1 &
player=$!

window=""
for _ in $(seq 150); do
  kill -0 "$player" 2>/dev/null || break
  window=$(xdotool search --onlyvisible --name 'Zorvak' 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no window appeared; the program said: $(cat "$log")"
pid=$(pgrep -f -- "^$program" | head -n 1)
user=$(ps -o user= -p "${pid:-0}")
[ -n "$user" ] || fail "the program's process cannot be found"
[ "$user" != root ] || fail "the program runs as root"

escape_and_wait "$window" "$player" || fail "Esc did not end the program"
player=""
[ "$status" -eq 0 ] || fail "exit status $status; the program said: $(cat "$log")"
echo "PASS"
