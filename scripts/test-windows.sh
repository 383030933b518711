#!/usr/bin/env bash
# Cross-builds the Windows tests (and the 32-bit program) and runs them under Wine in a fresh prefix,
# on Xvfb and openbox.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/install-deps.sh
cmake --preset windows-tests >/dev/null
cmake --build --preset windows-tests
cmake --preset windows-i686 >/dev/null
cmake --build --preset windows-i686 --target morvane

work="$(mktemp -d)"
source scripts/lib/x-session.sh
source scripts/lib/wine-session.sh
start_x_session "$work"
start_wine_session "$work"
trap 'stop_wine_session; stop_x_session; rm -rf "$work"' EXIT
ctest --preset windows
