#!/usr/bin/env bash
# Builds Morvane and runs every test: the debug build, the AddressSanitizer+UBSan build, the
# Windows build under Wine, the fuzz targets for a bounded time, and the packages once installed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

scripts/check-format.sh

for preset in debug asan; do
  echo "== $preset build and tests"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j "$(nproc)"
done

echo "== windows build and tests under Wine"
scripts/test-windows.sh

echo "== fuzzing, 15 seconds per target"
scripts/fuzz.sh 15

echo "== packages, installed and started as a user gets them"
scripts/test-packages.sh
