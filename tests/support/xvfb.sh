# Sourced by test scripts: the parts of a desktop session a test starts itself,
# so that nothing depends on the caller's environment.

# start_xvfb WxHxD starts Xvfb on a free display number, sets DISPLAY and the
# variable xvfb to its pid; fails when none starts. Xvfb picks the number
# itself and names it once it serves: two tests starting displays at the same
# moment cannot end up on one, as with a number guessed beforehand.
start_xvfb() {
  local screen=$1 named n
  xvfb=""
  named=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$named" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do
    [ "$(wc -l <"$named")" -ge 1 ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.05
  done
  n=$(head -n 1 "$named")
  rm -f "$named"
  if [ -n "$n" ] && kill -0 "$xvfb" 2>/dev/null && xdpyinfo -display ":$n" >/dev/null 2>&1; then
    export DISPLAY=":$n"
    return 0
  fi
  kill "$xvfb" 2>/dev/null
  xvfb=""
  return 1
}

# start_session_bus DIR [PREFIX...] starts a private session bus listening in
# DIR, run through PREFIX (for example runuser -u nobody --) so that the user
# who runs the program owns it; sets DBUS_SESSION_BUS_ADDRESS and the variable
# bus to its pid. Without a bus the toolkit asks libdbus to find or launch one,
# and that path keeps a block LeakSanitizer reports. The bus offers no
# services: what the toolkit asks of one (accessibility, portals) it is told
# is not there, the same on every machine. Fails when the bus does not start.
start_session_bus() {
  local dir=$1
  shift
  bus=""
  cat >"$dir/bus.conf" <<CONF
<busconfig>
  <type>session</type>
  <listen>unix:path=$dir/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  : >"$dir/bus.address"
  chmod 644 "$dir/bus.conf"
  "$@" dbus-daemon --config-file="$dir/bus.conf" --nofork --nopidfile --print-address=3 \
    3>"$dir/bus.address" >"$dir/bus.log" 2>&1 &
  bus=$!
  for _ in $(seq 100); do [ -s "$dir/bus.address" ] && break; sleep 0.05; done
  if [ ! -s "$dir/bus.address" ]; then
    kill "$bus" 2>/dev/null
    bus=""
    return 1
  fi
  DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$dir/bus.address")
  export DBUS_SESSION_BUS_ADDRESS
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
