#!/usr/bin/env bash
# Runs each libFuzzer target for a bounded time (seconds, default 20) from its seed corpus, and
# prints how many inputs each one tried. `scripts/fuzz.sh 3600` is a longer run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-20}"
cd "$root"
scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for target in value_text profile spin_box; do
  mkdir -p "$work/$target"
  log="$work/$target.log"
  if ! "build/fuzz/fuzz/${target}_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
      -artifact_prefix="$root/build/fuzz/" "$work/$target" "fuzz/corpus/$target" >"$log" 2>&1; then
    tail -40 "$log"
    echo "fuzz $target: FAILED, the input is kept in build/fuzz/"
    exit 1
  fi
  runs=$(grep -o 'Done [0-9]* runs' "$log" | awk '{print $2}')
  echo "fuzz $target: $runs executions in ${seconds} s, no failure"
done
