#!/usr/bin/env bash
# End to end on a real X server: the morvane binary (morvane.exe under Wine when the second
# argument is "wine"), real X keystrokes, the file and the exit code.
set -euo pipefail
binary="$(realpath "$1")"
launcher="${2:-}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
source "$root/scripts/lib/x-session.sh"
start_x_session "$work"
trap 'stop_x_session; rm -rf "$work"' EXIT
if [ "$launcher" = wine ]; then
  source "$root/scripts/lib/wine-session.sh"
  start_wine_session "$work"
  trap 'stop_wine_session; stop_x_session; rm -rf "$work"' EXIT
fi

before=$'[Editor]\r\nFont=Courier\r\n[Fieldbox]\r\nxpos=10\r\nypos=20\r\nwidth=300\r\nheight=400\r\n'
failures=0
check() {
  if [ "$2" = "$3" ]; then echo "ok: $1"; else echo "FAILED: $1: got [$2] want [$3]"; failures=$((failures + 1)); fi
}

# Runs morvane in a fresh directory holding `before`, plays the keys, and checks file and exit code.
scenario() {
  local name="$1" expected="$2"
  shift 2
  local dir="$work/$name"
  mkdir -p "$dir" && printf '%s' "$before" >"$dir/c5ee.ini"
  (cd "$dir" && exec $launcher "$binary" >"$dir/out.log" 2>&1) &
  local app=$!
  local window
  window="$(wait_for_window Morvane)"
  # Keys go to the active window: wait until it is ours, and Wine until it has settled.
  for _ in $(seq 100); do
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ] && break
    xdotool windowactivate "$window" >/dev/null 2>&1 || true
    sleep 0.05
  done
  sleep 0.5
  "$@"
  local status=0
  wait "$app" || status=$?
  check "$name: exit code" "$status" 0
  printf '%s' "$expected" >"$dir/expected.ini"
  check "$name: c5ee.ini byte for byte" "$(cmp "$dir/c5ee.ini" "$dir/expected.ini" && echo same)" same
}

save_typed() {
  xdotool type --delay 30 -- "-12"
  xdotool key Tab Up Tab Tab Tab Tab space
  wait_for_window "INI file updated" >/dev/null
  sleep 0.3
  xdotool key Return
}
escape_after_typing() {
  xdotool type --delay 30 -- "999"
  xdotool key Escape
}

saved="${before/xpos=10/xpos=-12}"
scenario save "${saved/ypos=20/ypos=21}" save_typed
scenario escape "$before" escape_after_typing
echo "$((2 * 2 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
