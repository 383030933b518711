#!/usr/bin/env bash
# Retakes every picture of README.md and docs/ from the current sources: builds the release morvane
# and the x86_64 morvane.exe, draws their scenes (scripts/lib/pictures.sh) and puts into docs/ each
# picture whose pixels changed. `screenshots.sh linux` or `screenshots.sh windows` retakes one
# platform's. The test run's linux_pictures and windows_pictures fail until this has been run
# after a change that shows.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
platforms=("$@")
[ $# -gt 0 ] || platforms=(linux windows)
scripts/install-deps.sh

source scripts/lib/x-session.sh
source scripts/lib/wine-session.sh
source scripts/lib/pictures.sh
drawn="$(mktemp -d)"
trap 'rm -rf "$drawn"' EXIT
for platform in "${platforms[@]}"; do
  case "$platform" in
    linux) preset=release binary=build/release/src/morvane ;;
    windows) preset=windows binary=build/windows/src/morvane.exe ;;
    *) echo "usage: $0 [linux|windows]..." >&2; exit 2 ;;
  esac
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target morvane
  echo "== the $platform pictures"
  draw_pictures "$platform" "$root/$binary" "$drawn"
  for name in $(picture_names "$platform"); do
    if [ -f "docs/$name" ] && [ "$(compare -metric AE "docs/$name" "$drawn/$name" null: 2>&1)" = 0 ]; then
      echo "unchanged: docs/$name"
    else
      cp "$drawn/$name" "docs/$name"
      echo "retaken:   docs/$name"
    fi
  done
done
