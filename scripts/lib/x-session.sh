# A private X display for scripts: Xvfb with openbox, stopped when the script exits.
# Sourced; sets DISPLAY, and a private XDG_CONFIG_HOME and XDG_RUNTIME_DIR under $1. Every wait
# gives up within seconds and says on stderr what it was waiting for.

# Waits up to $1 seconds for the command after the description $2 to succeed.
wait_until() {
  local seconds="$1" what="$2"
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "gave up after $seconds s waiting for $what" >&2
      return 1
    fi
    sleep 0.05
  done
}

start_x_session() {
  local scratch="$1"
  export XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/runtime"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  # The server takes the first free display number and writes it once it accepts connections: two
  # sessions started at once never share a display, and nothing connects before it is up.
  Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
  X_SESSION_PIDS="$!"
  if ! wait_until 10 "Xvfb to accept connections" grep -q . "$scratch/display"; then
    cat "$scratch/xvfb.log" >&2
    return 1
  fi
  DISPLAY=":$(head -1 "$scratch/display")"
  export DISPLAY
  # openbox announces itself on the root window some 30 to 60 ms before it has started: a window
  # mapped in between stays unmapped for good. It runs the startup command once it has started.
  openbox --sm-disable --startup "touch $scratch/openbox-started" >"$scratch/openbox.log" 2>&1 &
  X_SESSION_PIDS="$X_SESSION_PIDS $!"
  if ! wait_until 10 "openbox to finish starting" test -e "$scratch/openbox-started"; then
    cat "$scratch/openbox.log" >&2
    return 1
  fi
}

stop_x_session() {
  # shellcheck disable=SC2086
  kill $X_SESSION_PIDS 2>/dev/null || true
}

# The id of the visible window with exactly the title $1, waiting up to $2 seconds (default 20)
# for it to appear.
wait_for_window() {
  local title="$1" seconds="${2:-20}"
  local deadline=$((SECONDS + seconds)) id
  while :; do
    id=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | tail -1 || true)
    [ -n "$id" ] && echo "$id" && return 0
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "gave up after $seconds s waiting for a window titled \"$title\"" >&2
      return 1
    fi
    sleep 0.02
  done
}

# Waits up to $2 seconds for the window $1 to be the active one, the one that keys go to.
wait_for_active() {
  local window="$1" seconds="$2"
  local deadline=$((SECONDS + seconds))
  until [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ]; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "gave up after $seconds s waiting for window $window to be active" >&2
      return 1
    fi
    xdotool windowactivate "$window" >/dev/null 2>&1 || true
    sleep 0.05
  done
}
