#!/usr/bin/env bash
# Time from start to the window on the screen, and peak memory by then, of morvane against a bare
# window of the same size from the same toolkit, alternating in one run under Xvfb and openbox.
# `startup.sh` measures the Linux build; `startup.sh windows` measures morvane.exe under Wine.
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
  bare="$root/build/windows/bench/bare_win32_window.exe"
  ls -l "$program" | awk '{printf "morvane.exe: %d bytes (%.2f MiB)\n", $5, $5 / 1048576}'
else
  program="$root/build/bench/src/morvane"
  bare="$root/build/bench/bench/bare_qt_window"
fi
cp "$root/examples/c5ee.ini" "$work/"
cd "$work"

# Prints "milliseconds peak-kilobytes" for one start of the command until its window is visible.
measure() {
  local title="$1"
  shift
  local begin end pid
  begin=$(date +%s%N)
  $launcher "$@" >/dev/null 2>&1 &
  pid=$!
  wait_for_window "$title" >/dev/null
  end=$(date +%s%N)
  local peak
  peak=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ "$platform" = windows ] && wineserver -w
  echo "$(((end - begin) / 1000000)) ${peak:-0}"
}

read -r width height < <(echo 249 156)
for _ in $(seq "$rounds"); do
  echo "morvane $(measure Morvane "$program")" >>"$work/samples"
  echo "bare $(measure Bare "$bare" "$width" "$height")" >>"$work/samples"
done
python3 - "$work/samples" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
def median(name, column):
    return statistics.median(float(r[column]) for r in rows if r[0] == name)
ms, bare_ms = median("morvane", 1), median("bare", 1)
kb, bare_kb = median("morvane", 2), median("bare", 2)
print(f"start to visible window: morvane {ms:.0f} ms, bare window {bare_ms:.0f} ms, overhead {100 * (ms / bare_ms - 1):+.0f} %")
if kb and bare_kb:
    print(f"peak memory by then:     morvane {kb / 1024:.1f} MiB, bare window {bare_kb / 1024:.1f} MiB, overhead {100 * (kb / bare_kb - 1):+.0f} %")
PY
