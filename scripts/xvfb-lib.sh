# Sourced by scripts/test and scripts/with-xvfb: start and stop a private Xvfb by its own PID.
# xvfb_start [SCREEN] (default 1280x1024x24) sets DISPLAY and XVFB_PID, and names the server in QV_TEST_DISPLAY
# (with-xvfb runs a command on no other server); xvfb_stop ends exactly that server.
#
# The server picks its display number itself (-displayfd): it takes the first number whose socket it can
# bind, which no other server can hold at the same time, and writes the number once it accepts clients.
# Choosing a free number here and then starting a server on it would race with other runs on the machine:
# two runs starting together both saw the number free, one server failed, and both runs then used the
# other's server.
xvfb_start() {
  local screen=${1:-1280x1024x24} attempt numfile i n
  for attempt in 1 2 3; do
    numfile=$(mktemp "${TMPDIR:-/tmp}/xvfb-display.XXXXXX") || return 1
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$numfile" >/dev/null 2>&1 &
    XVFB_PID=$!
    n=""
    # Up to 30 s: a server starts in well under a second, unless the machine is very busy.
    for i in $(seq 1 600); do
      n=$(tr -dc '0-9' <"$numfile")
      [ -n "$n" ] && break
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.05
    done
    rm -f "$numfile"
    if [ -n "$n" ] && kill -0 "$XVFB_PID" 2>/dev/null && DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
      export DISPLAY=":$n" QV_TEST_DISPLAY=":$n"
      return 0
    fi
    kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=""
  done
  return 1
}

xvfb_stop() {
  [ -n "${XVFB_PID:-}" ] || return 0
  kill "$XVFB_PID" 2>/dev/null
  wait "$XVFB_PID" 2>/dev/null
  XVFB_PID=""
}
