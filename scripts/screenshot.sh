#!/usr/bin/env bash
# Takes a picture of the player's window under Xvfb: scripts/screenshot.sh [out.png] [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/window.png}
build=${2:-build}
display=":$((100 + RANDOM % 800))"
Xvfb "$display" -screen 0 1366x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $player $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
DISPLAY=$display ZORVAK_AUDIO_SINK="fakesink sync=true" "$build/app/zorvak" &
player=$!
for _ in $(seq 100); do
  DISPLAY=$display xdotool search --onlyvisible --name 'Zorvak' >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 0.5
window=$(DISPLAY=$display xdotool search --onlyvisible --name 'Zorvak' | head -n 1)
DISPLAY=$display import -window "$window" "$out"
echo "screenshot: $out"
