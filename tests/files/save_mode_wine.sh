#!/usr/bin/env bash
# Under Wine, a save keeps the file's mode as the host sees it: Wine would give a replaced file
# mode bits of its own, so the program saves such a file in place. Files of each mode are made and
# checked from the host; $1 is morvane_save_child.exe, run under the Wine session of
# scripts/test-windows.sh.
set -uo pipefail
child="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
for mode in 600 640 644 664; do
  mkdir "$work/$mode" && cd "$work/$mode"
  printf '[Fieldbox]\r\nxpos=123456789\r\n' >c5ee.ini
  chmod "$mode" c5ee.ini
  inode="$(stat -c %i c5ee.ini)"
  wine "$child" 0 ide-own-choice >/dev/null 2>&1
  if grep -q '^xpos=123456789' c5ee.ini; then
    echo "FAILED: the file of mode $mode was not saved" >&2
    failed=1
  fi
  if [ "$(stat -c %a c5ee.ini)" != "$mode" ] || [ "$(stat -c %i c5ee.ini)" != "$inode" ]; then
    echo "FAILED: mode $mode became $(stat -c %a c5ee.ini) (inode $inode, now $(stat -c %i c5ee.ini))" >&2
    failed=1
  fi
  if [ "$(ls -A)" != c5ee.ini ]; then
    echo "FAILED: left beside the file of mode $mode: $(ls -A | tr '\n' ' ')" >&2
    failed=1
  fi
done
exit "$failed"
