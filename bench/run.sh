#!/usr/bin/env bash
# Runs the profile benchmarks and reports each store operation against its floor, measured in the
# same run, and the peak memory against the file's size.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/install-deps.sh
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
build/bench/bench/morvane_profile_bench --benchmark_min_time=0.5 --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$out"
python3 - "$out" <<'PY'
import json, sys
runs = {b["run_name"]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("aggregate_name") == "median"}
for size in (1, 10, 50):
    read = runs[f"StoreRead/{size}"] / runs[f"FloorPlainRead/{size}"]
    write = runs[f"StoreWrite/{size}"] / runs[f"FloorDurableReplace/{size}"]
    print(f"{size:>3} MB: Read {runs[f'StoreRead/{size}']:7.2f} ms = {read:4.2f}x the plain read, "
          f"Write {runs[f'StoreWrite/{size}']:7.2f} ms = {write:4.2f}x the durable replacement")
PY
for size in 1 10 50; do build/bench/bench/morvane_peak_memory "$size"; done
