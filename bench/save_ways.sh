#!/usr/bin/env bash
# Runs the benchmark of the two ways of saving and reports each against its floor, measured in the
# same run, and the way in place against the replacement. The runs of all twelve are interleaved at
# random, so that a spell of slow flushes on a shared disk falls on floors and saves alike.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
cmake --preset bench >/dev/null
cmake --build --preset bench --target morvane_save_ways_bench >/dev/null
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
build/bench/bench/morvane_save_ways_bench --benchmark_min_time=0.3 --benchmark_repetitions=5 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_format=json >"$out"
python3 - "$out" <<'PY'
import json, sys
runs = {b["run_name"]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("aggregate_name") == "median"}
for size in (1, 10, 50):
    replace, in_place = runs[f"SaveReplace/{size}"], runs[f"SaveInPlace/{size}"]
    print(f"{size:>3} MB: replace {replace:7.2f} ms = {replace / runs[f'FloorReplace/{size}']:4.2f}x "
          f"its floor, in place {in_place:7.2f} ms = {in_place / runs[f'FloorInPlace/{size}']:4.2f}x "
          f"its floor and {in_place / replace:4.2f}x the replacement")
PY
