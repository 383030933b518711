# A private X display for scripts: Xvfb with openbox, stopped when the script exits.
# Sourced; sets DISPLAY, and a private XDG_CONFIG_HOME and XDG_RUNTIME_DIR under $1.
start_x_session() {
  local scratch="$1"
  DISPLAY=":$((RANDOM % 400 + 100))"
  export DISPLAY XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/runtime"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  Xvfb "$DISPLAY" -noreset -screen 0 1024x768x24 >"$scratch/xvfb.log" 2>&1 &
  X_SESSION_PIDS="$!"
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  openbox >"$scratch/openbox.log" 2>&1 &
  X_SESSION_PIDS="$X_SESSION_PIDS $!"
  # A window mapped while the window manager is still starting may never be shown.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
}

stop_x_session() {
  # shellcheck disable=SC2086
  kill $X_SESSION_PIDS 2>/dev/null || true
}

# The id of the visible window with exactly this title, waiting for it to appear.
wait_for_window() {
  local id
  for _ in $(seq 4000); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -1 || true)
    [ -n "$id" ] && echo "$id" && return 0
    sleep 0.01
  done
  return 1
}
