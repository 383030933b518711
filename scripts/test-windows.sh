#!/usr/bin/env bash
# Cross-builds the Windows preset and runs its tests under Wine in a fresh prefix, on Xvfb and openbox.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/install-deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows
cmake --preset windows-i686 -DMORVANE_TESTS=OFF >/dev/null
cmake --build --preset windows-i686 --target morvane

work="$(mktemp -d)"
source scripts/lib/x-session.sh
source scripts/lib/wine-session.sh
start_x_session "$work"
start_wine_session "$work"
trap 'stop_wine_session; stop_x_session; rm -rf "$work"' EXIT
ctest --preset windows
