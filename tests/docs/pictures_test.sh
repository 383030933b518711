#!/usr/bin/env bash
# Fails when a picture of README.md or docs/ is no longer what the program draws: draws the same
# scenes as scripts/screenshots.sh, with `morvane` or with `morvane.exe` under Wine (second
# argument "windows"), and compares each with the committed one, pixel by pixel. What it drew stays
# in ./pictures-<platform> for a look.
set -euo pipefail
binary="$(realpath "$1")"
platform="${2:-linux}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$root/scripts/lib/x-session.sh"
source "$root/scripts/lib/wine-session.sh"
source "$root/scripts/lib/pictures.sh"
for font in "${PICTURE_FONTS[@]}"; do
  if [ ! -f "$font" ]; then
    echo "FAILED: the pictures are drawn with $font, which is missing: scripts/install-deps.sh installs it"
    exit 1
  fi
done

drawn="$PWD/pictures-$platform"
rm -rf "$drawn"
draw_pictures "$platform" "$binary" "$drawn"
failures=0
for name in $(picture_names "$platform"); do
  if [ ! -f "$root/docs/$name" ]; then
    echo "FAILED: docs/$name is missing"
    failures=$((failures + 1))
    continue
  fi
  # Pictures of different sizes are not compared: compare says so, and that is the difference.
  differing="$(compare -metric AE "$root/docs/$name" "$drawn/$name" null: 2>&1)" || true
  if [ "$differing" = 0 ]; then
    echo "ok: docs/$name"
  else
    echo "FAILED: docs/$name is no longer what morvane draws ($differing pixels differ); it draws $drawn/$name"
    failures=$((failures + 1))
  fi
done
if [ "$failures" -gt 0 ]; then
  echo "retake the pictures with scripts/screenshots.sh (or scripts/screenshots.sh $platform) and commit them"
  exit 1
fi
