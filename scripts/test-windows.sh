#!/usr/bin/env bash
# Cross-builds the Windows tests for both architectures, x86_64 and i686, and runs each build's
# suites under Wine in one fresh prefix (it runs 64- and 32-bit programs alike), on Xvfb and openbox.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/install-deps.sh
for preset in windows-tests windows-tests-i686; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done

work="$(mktemp -d)"
source scripts/lib/x-session.sh
source scripts/lib/wine-session.sh
start_x_session "$work"
start_wine_session "$work"
trap 'stop_wine_session; stop_x_session; rm -rf "$work"' EXIT
# One after the other: both suites use the prefix's one Windows directory.
for preset in windows windows-i686; do
  echo "== $preset tests under Wine"
  ctest --preset "$preset"
done
