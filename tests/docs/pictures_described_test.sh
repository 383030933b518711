#!/usr/bin/env bash
# Fails when a picture of README.md or docs/ has no alternative text, or is not one that
# scripts/screenshots.sh retakes, or when a picture in docs/ is shown nowhere.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
source scripts/lib/pictures.sh
read -r -a taken <<<"$(picture_names linux) $(picture_names windows)"
failures=0
fail() {
  echo "FAILED: $1"
  failures=$((failures + 1))
}

shown=()
while IFS= read -r line; do
  file="${line%%:*}" rest="${line#*:}"
  alt="${rest#*'!['}" alt="${alt%%']('*}"
  target="${rest#*']('}" target="${target%')'}"
  picture="$(basename "$target")"
  shown+=("$picture")
  [ -n "${alt//[[:space:]]/}" ] || fail "$file: the picture $target has no alternative text"
  [ -f "$(dirname "$file")/$target" ] || fail "$file: the picture $target does not exist"
  [[ " ${taken[*]} " == *" $picture "* ]] ||
    fail "$file: scripts/screenshots.sh does not retake the picture $target"
done < <(grep -o '!\[[^]]*\]([^)]*)' README.md docs/*.md)

for picture in docs/*.png; do
  [[ " ${shown[*]} " == *" $(basename "$picture") "* ]] || fail "$picture is shown in no document"
done
[ "$failures" -eq 0 ] && echo "ok: ${#shown[@]} pictures, each described and retaken by scripts/screenshots.sh"
[ "$failures" -eq 0 ]
