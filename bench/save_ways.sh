#!/usr/bin/env bash
# Runs the benchmark of the two ways of saving and reports each against its floor, measured in the
# same run, with the absolute times beside the ratios, and the way in place against the replacement.
# The runs of all of them are interleaved at random, so that a spell of slow flushes on a shared
# disk falls on floors and saves alike.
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
        if b.get("aggregate_name") == "median"}  # microseconds
def t(us):
    return f"{us:.0f} µs" if us < 1000 else f"{us / 1000:.1f} ms"
print(f"one small write flushed: {t(runs['Flush'])}")
print()
print("| File | replace | its floor | vs. it | in place | its floor | vs. it | in place vs. replace |")
print("|---|---|---|---|---|---|---|---|")
for label, size in (("4 KB", 4 << 10), ("64 KB", 64 << 10), ("1 MB", 1 << 20), ("10 MB", 10 << 20),
                    ("50 MB", 50 << 20), ("200 MB", 200 << 20)):
    replace, in_place = runs[f"SaveReplace/{size}"], runs[f"SaveInPlace/{size}"]
    floor_r, floor_i = runs[f"FloorReplace/{size}"], runs[f"FloorInPlace/{size}"]
    print(f"| {label} | {t(replace)} | {t(floor_r)} | {replace / floor_r:.2f}x | {t(in_place)} "
          f"| {t(floor_i)} | {in_place / floor_i:.2f}x | {in_place / replace:.2f}x |")
PY
