#!/usr/bin/env bash
# Builds Morvane's release build and starts it in the directory this script is called from.
set -euo pipefail
here="$(pwd)"
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" --run-only
cmake -S "$root" --preset release >/dev/null
cmake --build "$root/build/release" --target morvane
cd "$here"
exec "$root/build/release/src/morvane"
