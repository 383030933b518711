#!/usr/bin/env bash
# Takes the README's screenshots under Xvfb and openbox, the window, each of its messages and a
# marked field, into docs/: `screenshots.sh linux [morvane]` of the Qt front-end,
# `screenshots.sh windows [morvane.exe]` of the Win32 front-end under Wine, which also takes the
# window at 192 DPI.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
platform="${1:-linux}"
launcher=""
if [ "$platform" = windows ]; then
  binary="$(realpath "${2:-$root/build/windows/src/morvane.exe}")"
  launcher=wine
else
  binary="$(realpath "${2:-$root/build/release/src/morvane}")"
fi
out="$root/docs"
work="$(mktemp -d)"
source "$root/scripts/lib/x-session.sh"
start_x_session "$work"
trap 'stop_x_session; rm -rf "$work"' EXIT
if [ "$platform" = windows ]; then
  source "$root/scripts/lib/wine-session.sh"
  start_wine_session "$work"
  trap 'stop_wine_session; stop_x_session; rm -rf "$work"' EXIT
fi

# Starts morvane in a directory of its own and waits for a window with the given title.
start() {
  local dir="$work/$1" title="$2"
  mkdir -p "$dir"
  [ -n "${3:-}" ] && cp "$3" "$dir/c5ee.ini"
  (cd "$dir" && exec $launcher "$binary" >"$dir/out.log" 2>&1) &
  app=$!
  wait_for_window "$title" >/dev/null
  sleep 0.5
}
# The window with the frame that the window manager put around it.
shoot() {
  import -frame -window "$(wait_for_window "$1")" "$out/$platform-$2"
}

start window Morvane "$root/examples/c5ee.ini"
shoot Morvane window.png
xdotool type --delay 40 -- "-12"
xdotool key Tab Tab Tab Tab Tab space
wait_for_window "INI file updated" >/dev/null; sleep 0.5
shoot "INI file updated" written.png
xdotool key Return; wait "$app"

start readonly Morvane "$root/examples/c5ee.ini"
chmod 444 "$work/readonly/c5ee.ini"
xdotool key Tab Tab Tab Tab Tab space
wait_for_window "Morvane - INI file not updated" >/dev/null; sleep 0.5
shoot "Morvane - INI file not updated" not-written.png
xdotool key Return; sleep 0.3; xdotool key Escape; wait "$app"

start empty "Morvane - No values retrieved"
shoot "Morvane - No values retrieved" no-values.png
xdotool key Return; wait "$app"

# A marked field with its tool tip: the toolbox stored while the IDE was minimized. The pointer
# rests on the ypos field (dialog units x 91 to 151, y 27 to 37: about 170, 52 at 96 DPI) until the
# tip shows; the picture takes the screen around the window, since the tip reaches past it.
printf '[Fieldbox]\r\nxpos=100\r\nypos=-32000\r\nwidth=120\r\nheight=480\r\n' >"$work/minimized.ini"
start marked Morvane "$work/minimized.ini"
marked="$(wait_for_window Morvane)"
xdotool mousemove --window "$marked" 170 52
sleep 2
eval "$(xdotool getwindowgeometry --shell "$marked")"
import -window root -crop "$((WIDTH + 340))x$((HEIGHT + 90))+$((X - 10))+$((Y - 40))" +repage \
  "$out/$platform-marked.png"
xdotool key Escape; wait "$app"

if [ "$platform" = windows ]; then
  # The window on a screen of 192 DPI (twice the usual scale): Wine's DPI, set before the start.
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f >/dev/null 2>&1
  start dpi192 Morvane "$root/examples/c5ee.ini"
  shoot Morvane window-192dpi.png
  xdotool key Escape; wait "$app"
fi
echo "screenshots in $out"
