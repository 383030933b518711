#!/usr/bin/env bash
# Time from start to the window on the screen, and peak memory by then, of morvane against its peer:
# the same window made of the toolkit's own controls in the same font, alternating in one run under
# Xvfb and openbox. `startup.sh` measures the Linux build; `startup.sh windows` measures morvane.exe
# under Wine. SHOTS=dir keeps a screenshot of each window there.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
platform="${1:-linux}"
rounds="${ROUNDS:-7}"
work="$(mktemp -d)"
source "$root/scripts/lib/x-session.sh"
start_x_session "$work"
trap 'stop_x_session; rm -rf "$work"' EXIT
launcher=""
if [ "$platform" = windows ]; then
  source "$root/scripts/lib/wine-session.sh"
  start_wine_session "$work"
  trap 'stop_wine_session; stop_x_session; rm -rf "$work"' EXIT
  launcher=wine
  program="$root/build/windows/src/morvane.exe"
  peer="$root/build/windows/bench/bare_win32_window.exe"
  ls -l "$program" | awk '{printf "morvane.exe: %d bytes (%.2f MiB)\n", $5, $5 / 1048576}'
else
  program="$root/build/bench/src/morvane"
  peer="$root/build/bench/bench/bare_qt_window"
fi
cp "$root/examples/c5ee.ini" "$work/"
cd "$work"

command_line() { tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null | sed 's/ *$//'; }

# Prints "milliseconds peak-kilobytes" for one start of the command until its window is visible.
# The memory is that of the process that owns the window: under Wine the process started here is
# only the launcher, and the program runs in a process of its own.
measure() {
  local title="$1"
  shift
  local begin end pid window owner peak
  begin=$(date +%s%N)
  $launcher "$@" >/dev/null 2>&1 &
  pid=$!
  window=$(wait_for_window "$title")
  end=$(date +%s%N)
  owner=$(xdotool getwindowpid "$window")
  peak=$(awk '/VmHWM/ {print $2}' "/proc/$owner/status" 2>/dev/null || echo 0)
  if [ -n "${SHOTS:-}" ]; then
    mkdir -p "$SHOTS"
    sleep 1  # the window is on the screen before it has painted itself
    import -frame -window "$window" "$SHOTS/$platform-$title.png"
  fi
  echo "$title: measured $(command_line "$owner"), started as $(command_line "$pid")" >>"$work/owners"
  kill "$owner" "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ "$platform" = windows ] && wineserver -w
  echo "$(((end - begin) / 1000000)) ${peak:-0}"
}

for _ in $(seq "$rounds"); do
  echo "morvane $(measure Morvane "$program")" >>"$work/samples"
  echo "peer $(measure Bare "$peer")" >>"$work/samples"
done
sort -u "$work/owners"
python3 - "$work/samples" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
def median(name, column):
    return statistics.median(float(r[column]) for r in rows if r[0] == name)
ms, peer_ms = median("morvane", 1), median("peer", 1)
kb, peer_kb = median("morvane", 2), median("peer", 2)
print(f"start to visible window: morvane {ms:.0f} ms, peer {peer_ms:.0f} ms, {ms / peer_ms:.2f}x")
if kb and peer_kb:
    print(f"peak memory by then:     morvane {kb / 1024:.1f} MiB, peer {peer_kb / 1024:.1f} MiB, {kb / peer_kb:.2f}x")
PY
