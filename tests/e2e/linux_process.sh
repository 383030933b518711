#!/usr/bin/env bash
# The Linux program as a process: --help and --version without a display, a refused command line
# with status 2, one line and status 1 when there is no display, and SIGTERM, SIGHUP or SIGINT
# with the window open closing it as Cancel does.
set -euo pipefail
binary="$(realpath "$1")"
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
source "$root/scripts/lib/x-session.sh"
trap 'stop_x_session; rm -rf "$work"' EXIT

ini=$'[Fieldbox]\r\nxpos=10\r\nypos=20\r\nwidth=300\r\nheight=400\r\n'
failures=0
check() {
  if [ "$2" = "$3" ]; then echo "ok: $1"; else echo "FAILED: $1: got [$2] want [$3]"; failures=$((failures + 1)); fi
}
# Whether the file holds exactly the settings it started with.
untouched() {
  printf '%s' "$ini" | cmp -s - "$1" && echo untouched || echo changed
}
check_match() {
  if [[ "$2" =~ $3 ]]; then echo "ok: $1"; else echo "FAILED: $1: got [$2], not like [$3]"; failures=$((failures + 1)); fi
}

# Runs morvane without any display in a directory of its own; sets status, out and err.
run_without_display() {
  local dir="$work/$1"
  shift
  mkdir -p "$dir/config" && printf '%s' "$ini" >"$dir/c5ee.ini"
  status=0
  (cd "$dir" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$dir/config" \
    timeout 20 "$binary" "$@" >"$dir/out" 2>"$dir/err") || status=$?
  out="$(cat "$dir/out")"
  err="$(cat "$dir/err")"
}

run_without_display help --help
check "--help: status" "$status" 0
check_match "--help: usage on stdout" "$out" '^Usage: morvane'
check "--help: nothing on stderr" "$err" ""

run_without_display version --version extra
check "--version: status" "$status" 0
check_match "--version: the version, the copyright and the licence" "$out" \
  '^morvane [0-9]+\.[0-9]+\.[0-9]+
Copyright \(c\) 2026 The Morvane developers
License MIT: <https://opensource\.org/licenses/MIT>\.
'
check "--version: the copyright as the licence has it" "$(sed -n 2p <<<"$out")" \
  "$(grep -m1 '^Copyright' "$root/LICENSE")"

# Answers that cannot be written are said, with a status that is not 0.
for option in --help --version; do
  status=0
  err="$("$binary" "$option" 2>&1 >/dev/full)" || status=$?
  check "$option into a full device: status" "$status" 1
  check "$option into a full device: said" "$err" "morvane: write error: No space left on device"
done

# What GNU programs refuse, refused before any display is needed and without touching a file.
while IFS='|' read -r name arguments said; do
  # shellcheck disable=SC2086
  run_without_display "refused-$name" $arguments
  check "$name: status" "$status" 2
  check "$name: nothing on stdout" "$out" ""
  check "$name: stderr" "$err" "$said"$'\n'"Try 'morvane --help' for more information."
  check "$name: c5ee.ini" "$(untouched "$work/refused-$name/c5ee.ini")" untouched
  check "$name: nothing in the config directory" "$(ls -A "$work/refused-$name/config")" ""
done <<'EOF_CASES'
unknown-long|--bogus|morvane: unrecognized option '--bogus'
unknown-short|-x|morvane: invalid option -- 'x'
operand|c5ee.ini|morvane: extra operand 'c5ee.ini'
operand-after-an-option-end|-- --help|morvane: extra operand '--help'
unknown-before-help|--bogus --help|morvane: unrecognized option '--bogus'
argument-to-help|--help=all|morvane: option '--help' doesn't allow an argument
EOF_CASES

run_without_display abbreviated --he
check_match "a prefix of an option names it" "$out" '^Usage: morvane'

run_without_display no-display
check "no display: status" "$status" 1
check "no display: nothing on stdout" "$out" ""
check_match "no display: one line on stderr" "$err" '^morvane: cannot open the display: [^'$'\n'']+$'
check "no display: c5ee.ini" "$(untouched "$work/no-display/c5ee.ini")" untouched


start_x_session "$work"
# A display named that no server serves.
mkdir -p "$work/dead" && printf '%s' "$ini" >"$work/dead/c5ee.ini"
status=0
(cd "$work/dead" && env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:4095 timeout 20 "$binary" \
  >/dev/null 2>"$work/dead/err") || status=$?
check "a display without a server: status" "$status" 1
check_match "a display without a server: one line" "$(cat "$work/dead/err")" \
  '^morvane: cannot open the display: [^'$'\n'']+$'

# Starts morvane in a directory of its own holding $ini, with the arguments of env before it, and
# types into its window; sets dir and app.
start_with_an_edit() {
  local name="$1"
  shift
  dir="$work/$name"
  mkdir -p "$dir/config" && printf '%s' "$ini" >"$dir/c5ee.ini"
  (cd "$dir" && XDG_CONFIG_HOME="$dir/config" exec env "$@" "$binary" >"$dir/out" 2>"$dir/err") &
  app=$!
  window="$(wait_for_window Morvane 30)" || { echo "FAILED: $name: no window"; exit 1; }
  wait_for_active "$window" 10 || { echo "FAILED: $name: window never active"; exit 1; }
  xdotool type --delay 30 -- "999"
}

# Waits for morvane to end and checks that it ended as Cancel does: c5ee.ini kept, the own settings
# written, status 0.
ended_as_cancel() {
  local name="$1"
  wait_until 15 "morvane to end after $name" sh -c "! kill -0 $app" ||
    { echo "FAILED: $name: still running"; kill -9 "$app"; exit 1; }
  status=0
  wait "$app" || status=$?
  check "$name: status" "$status" 0
  check "$name: c5ee.ini" "$(untouched "$dir/c5ee.ini")" untouched
  check "$name: morvane.INI written" "$(tr -d '\r' <"$dir/config/morvane.INI" 2>/dev/null)" \
    $'[__Dont_Touch_Me__]\nSectors=0'
}

# The window open with an edit in it, then the end of the session or Ctrl+C. A shell's background
# job starts with SIGINT ignored, so SIGINT is given its default first.
for signal in TERM HUP INT; do
  start_with_an_edit "SIG$signal" --default-signal=INT
  kill -s "$signal" "$app"
  ended_as_cancel "SIG$signal"
  check "SIG$signal: nothing said" "$(grep -c '^morvane:' "$dir/err")" 0
done

# SIGINT ignored from the start, as under nohup or in a background job, stays ignored.
start_with_an_edit ignored-SIGINT --ignore-signal=INT
kill -s INT "$app"
sleep 0.5
check "an ignored SIGINT: still running" "$(kill -0 "$app" && echo running)" running
kill -s TERM "$app"
ended_as_cancel "an ignored SIGINT, then SIGTERM"

# The X server goes away under the window: the program ends as Cancel does, in one line. This ends
# the display, so it comes last.
start_with_an_edit lost-display
kill "${X_SESSION_PIDS%% *}"
ended_as_cancel "a lost display"
check_match "a lost display: one line on stderr" "$(cat "$dir/err")" \
  '^morvane: lost the display: the connection to :[0-9]+ broke$'

echo "$failures failed"
[ "$failures" -eq 0 ]
