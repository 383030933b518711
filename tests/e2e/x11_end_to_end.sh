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

# Runs morvane in the directory, plays the keys, and checks the exit code.
play() {
  local name="$1" dir="$2"
  shift 2
  (cd "$dir" && exec $launcher "$binary" >"$work/$name.log" 2>&1) &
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
}

check_file() {
  printf '%s' "$3" >"$work/expected.ini"
  check "$1 byte for byte" "$(cmp "$2" "$work/expected.ini" && echo same)" same
}

# Runs morvane in a fresh directory holding `before`, plays the keys, and checks file and exit code.
scenario() {
  local name="$1" expected="$2"
  shift 2
  local dir="$work/$name"
  mkdir -p "$dir" && printf '%s' "$before" >"$dir/c5ee.ini"
  play "$name" "$dir" "$@"
  check_file "$name: c5ee.ini" "$dir/c5ee.ini" "$expected"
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

# What save_typed makes of a file's text $1, into the variable named $2.
saved() {
  local text="${1/xpos=10/xpos=-12}"
  printf -v "$2" '%s' "${text/ypos=20/ypos=21}"
}
saved "$before" after_save
scenario save "$after_save" save_typed
scenario escape "$before" escape_after_typing
checks=4

if [ "$launcher" = wine ]; then
  # The IDE under Program Files, where Windows gives the old IDE a VirtualStore copy of c5ee.ini:
  # the copy's values are shown and saved, and the original keeps its bytes.
  ide="$(winepath -u 'C:\Program Files\Morvane IDE')"
  store="$(winepath -u "$(wine cmd /c echo %LOCALAPPDATA% | tr -d '\r')")/VirtualStore/Program Files/Morvane IDE"
  mkdir -p "$ide" "$store"
  printf '%s' "$before" >"$ide/c5ee.ini"
  copy="${before/width=300/width=333}"
  printf '%s' "$copy" >"$store/c5ee.ini"
  play virtual-store "$ide" save_typed
  saved "$copy" copy_after_save
  check_file "virtual-store: the copy" "$store/c5ee.ini" "$copy_after_save"
  check_file "virtual-store: the original" "$ide/c5ee.ini" "$before"
  checks=$((checks + 3))

  # Without a copy, an original that refuses the save for lack of access (an immutable folder and
  # file, which even root may not change) is saved as a new copy, made from the original.
  rm -rf "$store"
  if chattr +i "$ide/c5ee.ini" "$ide" 2>/dev/null; then
    trap 'chattr -i "$ide" "$ide/c5ee.ini"; stop_wine_session; stop_x_session; rm -rf "$work"' EXIT
    play access-denied "$ide" save_typed
    chattr -i "$ide" "$ide/c5ee.ini"
    check_file "access-denied: the new copy" "$store/c5ee.ini" "$after_save"
    check_file "access-denied: the original" "$ide/c5ee.ini" "$before"
    checks=$((checks + 3))
  else
    echo "skipped: access-denied (no immutable files on this file system)"
  fi
fi
echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
