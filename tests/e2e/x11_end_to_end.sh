#!/usr/bin/env bash
# End to end on a real X server: the morvane binary (morvane.exe under Wine when the second
# argument is "wine"), real X keystrokes, the window's place, the file and the exit code. Every wait
# gives up within seconds and says what it waited for.
set -euo pipefail
binary="$(realpath "$1")"
launcher="${2:-}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
source "$root/scripts/lib/x-session.sh"
trap 'stop_x_session; rm -rf "$work"' EXIT
start_x_session "$work"
if [ "$launcher" = wine ]; then
  source "$root/scripts/lib/wine-session.sh"
  start_wine_session "$work"
  trap 'stop_wine_session; stop_x_session; rm -rf "$work"' EXIT
fi

before=$'[Editor]\r\nFont=Courier\r\n[Fieldbox]\r\nxpos=10\r\nypos=20\r\nwidth=300\r\nheight=400\r\n'
failures=0
checks=0
check() {
  checks=$((checks + 1))
  if [ "$2" = "$3" ]; then echo "ok: $1"; else echo "FAILED: $1: got [$2] want [$3]"; failures=$((failures + 1)); fi
}

# Says why a scenario stopped, with what morvane printed, and ends the test.
give_up() {
  echo "FAILED: $1"
  [ -f "$dir/out.log" ] && sed 's/^/  morvane: /' "$dir/out.log"
  if kill -0 "$app" 2>/dev/null; then
    echo "  morvane is still running; windows on the display:"
    xdotool search --name . 2>/dev/null | while read -r w; do
      echo "    $w \"$(xdotool getwindowname "$w" 2>/dev/null)\" $(xwininfo -id "$w" | grep -o 'Map State: .*')"
    done
    if [ -n "${E2E_DEBUG:-}" ]; then
      echo "  openbox: $(pgrep -x openbox -P $$ >/dev/null && echo running || echo gone)"
      sed 's/^/  openbox: /' "$work/openbox.log"
      xwininfo -root -tree | sed 's/^/  tree: /' | head -30
      gdb "$binary" -p "$app" -batch -ex "thread apply all bt" 2>&1 | grep '^#' | head -60
    fi
  else
    echo "  morvane has exited"
  fi
  kill "$app" 2>/dev/null || true
  exit 1
}

# The window's outer rectangle, frame included, as "x y width height".
outer_rectangle() {
  local x y width height extents left right top bottom
  read -r x y width height < <(xwininfo -id "$1" | awk '
    /Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
    /Width:/ {w = $NF} /Height:/ {h = $NF} END {print x, y, w, h}')
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ' ')
  IFS=, read -r left right top bottom <<<"${extents:-0,0,0,0}"
  echo "$((x - left)) $((y - top)) $((width + left + right)) $((height + top + bottom))"
}

# Whether X's keyboard focus is on the window $1.
has_keyboard_focus() {
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]
}

# Whether the window's outer rectangle is centred on the 1024x768 screen.
centred() {
  local x y width height
  read -r x y width height < <(outer_rectangle "$1")
  [ "$x" -eq $(((1024 - width) / 2)) ] && [ "$y" -eq $(((768 - height) / 2)) ]
}

# Runs morvane in the directory, plays the keys, and checks the exit code.
play() {
  local name="$1"
  dir="$2"
  shift 2
  (cd "$dir" && exec $launcher "$binary" >"$dir/out.log" 2>&1) &
  app=$!
  local window
  window="$(wait_for_window Morvane 30)" || give_up "$name: no window titled Morvane"
  # Keys go to the active window: wait until it is ours.
  wait_for_active "$window" 10 || give_up "$name: the window never became active"
  if [ -n "$launcher" ]; then
    # Wine takes the keyboard a moment after the window manager made its window active, and
    # drops the keys that come in between.
    wait_until 10 "Wine to take the keyboard focus" has_keyboard_focus "$window" ||
      give_up "$name: the window never took the keyboard focus"
    sleep 0.3
  fi
  if [ -z "$launcher" ]; then
    wait_until 5 "the window to be centred by its outer size" centred "$window" ||
      give_up "$name: window at $(outer_rectangle "$window"), not centred on 1024x768"
    check "$name: centred by its outer size" yes yes
  fi
  "$@"
  wait_until 15 "morvane to exit after the keys of $name" sh -c "! kill -0 $app" ||
    give_up "$name: morvane still running 15 s after its last key"
  local status=0
  wait "$app" || status=$?
  check "$name: exit code" "$status" 0
}

check_file() {
  printf '%s' "$3" >"$work/expected.ini"
  check "$1 byte for byte" "$(cmp "$2" "$work/expected.ini" && echo same)" same
  cmp -s "$2" "$work/expected.ini" || diff <(cat -A "$2") <(cat -A "$work/expected.ini") | sed 's/^/  /'
}

# Runs morvane in a fresh directory holding `before`, plays the keys, and checks file and exit code.
scenario() {
  local name="$1" expected="$2"
  shift 2
  mkdir -p "$work/$name" && printf '%s' "$before" >"$work/$name/c5ee.ini"
  play "$name" "$work/$name" "$@"
  check_file "$name: c5ee.ini" "$work/$name/c5ee.ini" "$expected"
}

# Presses Return in the dialog titled $1 once it is up and has the keyboard.
dismiss() {
  local dialog
  dialog="$(wait_for_window "$1" 10)" || give_up "no dialog titled \"$1\""
  wait_for_active "$dialog" 10 || give_up "the dialog \"$1\" never became active"
  xdotool key Return
}

save_typed() {
  xdotool type --delay 30 -- "-12"
  xdotool key Tab Up Tab Tab Tab Tab space
  dismiss "INI file updated"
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

  # Without a copy, an original that refuses the save for lack of access (an immutable folder and
  # file, which even root may not change) is saved as a new copy, made from the original.
  rm -rf "$store"
  if chattr +i "$ide/c5ee.ini" "$ide" 2>/dev/null; then
    trap 'chattr -i "$ide" "$ide/c5ee.ini"; stop_wine_session; stop_x_session; rm -rf "$work"' EXIT
    play access-denied "$ide" save_typed
    chattr -i "$ide" "$ide/c5ee.ini"
    check_file "access-denied: the new copy" "$store/c5ee.ini" "$after_save"
    check_file "access-denied: the original" "$ide/c5ee.ini" "$before"
    else
    echo "skipped: access-denied (no immutable files on this file system)"
  fi
fi
echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
