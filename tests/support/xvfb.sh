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

# escape_and_wait WINDOW PID presses Esc in WINDOW and waits up to 10 s for
# PID to end; sets status to its exit status. Fails when it does not end.
escape_and_wait() {
  local window=$1 pid=$2
  # No window manager: give the window the focus, then press the key through XTEST.
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key Escape
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && return 1
  wait "$pid" && status=0 || status=$?
}
