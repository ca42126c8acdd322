# Sourced by test scripts: start_xvfb WxHxD starts Xvfb on a free display
# number, sets DISPLAY and the variable xvfb to its pid; fails when none starts.
start_xvfb() {
  local screen=$1 n
  xvfb=""
  # Another test may take a number at the same moment, so retry.
  for _ in $(seq 20); do
    n=$((200 + RANDOM % 700))
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 "$screen" -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 50); do xdpyinfo -display ":$n" >/dev/null 2>&1 && break; sleep 0.1; done
    if kill -0 "$xvfb" 2>/dev/null && xdpyinfo -display ":$n" >/dev/null 2>&1; then
      export DISPLAY=":$n"
      return 0
    fi
    xvfb=""
  done
  return 1
}
