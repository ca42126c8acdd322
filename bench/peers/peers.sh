#!/usr/bin/env bash
# Measures the player beside mpg123, mpv and gst-launch playbin. Starts its own
# display and sound server, makes a 10-minute VBR MP3 once, and prints medians.
#   bash bench/peers/peers.sh [build dir] [peers.py options, e.g. --rounds 5 --play 60]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build}" && pwd)"
shift || true
for tool in Xvfb pulseaudio parec xdotool sox lame mpg123 mpv gst-launch-1.0 python3; do
  command -v "$tool" >/dev/null || { echo "peers: $tool is missing (bash scripts/setup.sh)"; exit 1; }
done
[ -x "$build/app/zorvak" ] && [ -x "$build/bench/peers/peers_window_mapped" ] ||
  { echo "peers: build zorvak and peers_window_mapped in $build first"; exit 1; }

work="$(mktemp -d /tmp/zv-peers-XXXXXX)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mp3="${ZORVAK_PEERS_MP3:-/tmp/zv-peers-10min-vbr.mp3}"
if [ ! -s "$mp3" ]; then
  echo "peers: making $mp3"
  sox -n -r 44100 -c 2 -b 16 "$work/src.wav" synth 600 sine 440 pinknoise tremolo 0.5 80 gain -6
  lame --quiet -V 4 "$work/src.wav" "$mp3"
  rm -f "$work/src.wav"
fi

# The sound server: a null sink, and a silent source that peers.py loops into
# it to keep it running in short blocks (the busy sink) or not (the idle one).
mkdir -p "$work/pulse/runtime"
cat > "$work/pulse/server.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$work/pulse/native
load-module module-null-sink sink_name=null rate=44100 channels=2
load-module module-null-source source_name=null_silence rate=44100 channels=2
set-default-sink null
PA
HOME="$work/pulse" XDG_CONFIG_HOME="$work/pulse" XDG_RUNTIME_DIR="$work/pulse/runtime" \
  PULSE_RUNTIME_PATH="$work/pulse/runtime" \
  pulseaudio -n --daemonize=no --system=false --exit-idle-time=-1 --disallow-exit=true \
  --use-pid-file=false --log-target=stderr -F "$work/pulse/server.pa" 2>"$work/pulse.log" &
pids+=($!)
server_pid=$!
server="unix:$work/pulse/native"
for _ in $(seq 100); do pactl --server="$server" info >/dev/null 2>&1 && break; sleep 0.1; done
sleep 2  # the null sink's first long block

display=":$((80 + RANDOM % 100))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp 2>"$work/xvfb.log" &
pids+=($!)
x_pid=$!
export DISPLAY="$display"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

export XDG_RUNTIME_DIR="$work/xdg"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
python3 "$here/peers.py" --program "$build/app/zorvak" --window-mapped "$build/bench/peers/peers_window_mapped" \
  --mp3 "$mp3" --server "$server" --server-pid "$server_pid" --x-pid "$x_pid" "$@"
