#!/usr/bin/env bash
# Installs what is missing, builds the player and starts it; the player itself
# says when there is no display to show its window on.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${ZORVAK_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target zorvak
exec "$build/app/zorvak" "$@"
