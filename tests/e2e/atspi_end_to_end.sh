#!/usr/bin/env bash
# The Linux program through the accessibility bus, as a screen reader meets it: on a private
# session bus and X display, the field's text, value, label and actions, the buttons' focus, and
# the events of typing and Up (tests/e2e/atspi_probe.py). Bounded in time throughout.
set -euo pipefail
if [ -z "${MORVANE_PRIVATE_BUS:-}" ]; then
  # The accessibility bus keeps its socket under XDG_RUNTIME_DIR: a private one from the start, so
  # that no other run's end removes it.
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  mkdir -m 700 "$work/runtime"
  status=0
  XDG_RUNTIME_DIR="$work/runtime" MORVANE_PRIVATE_BUS="$work" dbus-run-session -- bash "$0" "$@" ||
    status=$?
  exit "$status"
fi
work="$MORVANE_PRIVATE_BUS"
binary="$(realpath "$1")"
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$root/scripts/lib/x-session.sh"
trap 'kill "${app:-}" 2>/dev/null || true; stop_x_session' EXIT
start_x_session "$work"

printf '[Fieldbox]\r\nxpos=10\r\nypos=20\r\nwidth=300\r\nheight=400\r\n' >"$work/c5ee.ini"
# Qt's bridge to the bus starts as a screen reader's start would turn it on.
(cd "$work" && QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 exec "$binary" >"$work/out.log" 2>&1) &
app=$!
window="$(wait_for_window Morvane 30)" || { echo "FAILED: no window"; exit 1; }
wait_for_active "$window" 10 || { echo "FAILED: the window never became active"; exit 1; }

status=0
timeout 60 /usr/bin/python3 "$root/tests/e2e/atspi_probe.py" || status=$?
xdotool key Escape
wait_until 15 "morvane to end after Escape" sh -c "! kill -0 $app" || status=1
[ "$status" -eq 0 ] || sed 's/^/  morvane: /' "$work/out.log"
echo "$([ "$status" -eq 0 ] && echo 0 || echo "$status") failed"
exit "$status"
