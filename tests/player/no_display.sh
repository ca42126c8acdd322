#!/usr/bin/env bash
# With no display to show its window on (none named, or the one named not
# running), the program writes one line on standard error, the same line in
# every case, and ends with status 1: no abort, no core dump.
# Usage: no_display.sh PROGRAM
set -uo pipefail
program=$(realpath "$1")
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"

# A display number nobody serves: no socket, no lock.
dead=""
for n in $(seq 990 -1 900); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then dead=":$n"; break; fi
done
[ -n "$dead" ] || fail "no free display number"

cases=(
  "nothing named|"
  "empty DISPLAY|DISPLAY="
  "DISPLAY not running|DISPLAY=$dead"
  "Wayland socket not there|WAYLAND_DISPLAY=wayland-zorvak-dead"
  "X platform asked for, display not running|QT_QPA_PLATFORM=xcb DISPLAY=$dead"
)
first=""
for c in "${cases[@]}"; do
  name=${c%%|*}
  read -r -a vars <<<"${c#*|}"
  (cd "$work" && ulimit -c 0 && exec env -i PATH=/usr/bin:/bin HOME="$work" XDG_RUNTIME_DIR="$work/runtime" \
    ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} ${UBSAN_OPTIONS:+UBSAN_OPTIONS="$UBSAN_OPTIONS"} \
    ${LSAN_OPTIONS:+LSAN_OPTIONS="$LSAN_OPTIONS"} "${vars[@]}" "$program") >"$work/out" 2>"$work/err"
  status=$?
  [ "$status" -eq 1 ] || fail "$name: exit status $status; it said: $(cat "$work/err")"
  [ ! -s "$work/out" ] || fail "$name: wrote on standard output: $(cat "$work/out")"
  lines=$(wc -l <"$work/err")
  [ "$lines" -eq 1 ] || fail "$name: $lines lines on standard error: $(cat "$work/err")"
  grep -q '^zorvak: no display' "$work/err" || fail "$name: said $(cat "$work/err")"
  [ -z "$first" ] && first=$(cat "$work/err")
  [ "$(cat "$work/err")" = "$first" ] || fail "$name: said $(cat "$work/err"), not $first"
  ls "$work"/core* >/dev/null 2>&1 && fail "$name: left a core file"
  echo "ok: $name"
done
echo "PASS"
