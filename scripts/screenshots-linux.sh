#!/usr/bin/env bash
# Takes the README's screenshots of the Linux front-end under Xvfb and openbox: the window and
# each of its messages, into docs/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
binary="$(realpath "${1:-$root/build/release/src/morvane}")"
out="$root/docs"
work="$(mktemp -d)"
display=":$((RANDOM % 400 + 100))"

Xvfb "$display" -noreset -screen 0 1024x768x24 >"$work/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
export DISPLAY="$display" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >"$work/openbox.log" 2>&1 &
# A window mapped while the window manager is still starting may never be shown.
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.1; done

# Starts morvane in a directory of its own and waits for a window with the given title.
start() {
  local dir="$work/$1" title="$2"
  mkdir -p "$dir"
  [ -n "${3:-}" ] && cp "$3" "$dir/c5ee.ini"
  (cd "$dir" && "$binary" >"$dir/out.log" 2>&1) &
  app=$!
  xdotool search --sync --onlyvisible --name "^$title\$" >/dev/null
  sleep 0.5
}
# The window with the frame that the window manager put around it.
shoot() {
  local id
  id=$(xdotool search --onlyvisible --name "^$1\$" | tail -1)
  import -frame -window "$id" "$out/$2"
}

start window Morvane "$root/examples/c5ee.ini"
shoot Morvane linux-window.png
xdotool type --delay 40 -- "-12"
xdotool key Tab Tab Tab Tab Tab space
xdotool search --sync --onlyvisible --name "^INI file updated\$" >/dev/null; sleep 0.5
shoot "INI file updated" linux-written.png
xdotool key Return; wait "$app"

start readonly Morvane "$root/examples/c5ee.ini"
chmod 444 "$work/readonly/c5ee.ini"
xdotool key Tab Tab Tab Tab Tab space
xdotool search --sync --onlyvisible --name "^Morvane - INI file not updated\$" >/dev/null; sleep 0.5
shoot "Morvane - INI file not updated" linux-not-written.png
xdotool key Return; sleep 0.3; xdotool key Escape; wait "$app"

start empty "Morvane - No values retrieved"
shoot "Morvane - No values retrieved" linux-no-values.png
xdotool key Return; wait "$app"
echo "screenshots in $out"
