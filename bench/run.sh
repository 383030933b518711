#!/usr/bin/env bash
# Runs the profile benchmarks and reports each store operation against its floors, measured in the
# same run, the cost per MB across sizes, and the peak memory of a whole save against the file.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/install-deps.sh
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
build/bench/bench/morvane_profile_bench --benchmark_format=json >"$out"
python3 - "$out" <<'PY'
import json, re, sys
runs = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        runs[re.sub(r"/min_time:.*", "", b["run_name"])] = b["real_time"]
sizes = (1, 10, 50, 200)
print("| File | Read | vs. one read() | Write | vs. durable replacement | vs. kernel copy |")
print("|---|---|---|---|---|---|")
cases = [(form, size) for form in ("CRLF", "LF", "CR") for size in sizes] + [("UTF-16", 50)]
for form, size in cases:
    tag = f"{form}/{size}"
    read, write = runs[f"StoreRead/{tag}"], runs[f"StoreWrite/{tag}"]
    print(f"| {size} MB {form} | {read:.1f} ms | {read / runs[f'FloorRead/{tag}']:.2f}x "
          f"| {write:.1f} ms | {write / runs[f'FloorDurable/{tag}']:.2f}x "
          f"| {write / runs[f'FloorKernelCopy/{tag}']:.2f}x |")
print()
print("Cost per MB (ms), 1 / 10 / 50 / 200 MB, and the growth from 10 to 200 MB:")
for form in ("CRLF", "LF", "CR"):
    for op in ("StoreRead", "StoreWrite"):
        per = [runs[f"{op}/{form}/{s}"] / s for s in sizes]
        growth = (runs[f"{op}/{form}/200"] - runs[f"{op}/{form}/10"]) / 190
        print(f"  {op:10} {form:4}: " + " / ".join(f"{p:.3f}" for p in per) +
              f"; {growth:.3f} ms per added MB ({per[3] / per[1]:.2f}x the 10 MB cost per MB)")
print()
print("CR-only against CRLF:")
for op in ("StoreRead", "StoreWrite"):
    print(f"  {op:10}: " + ", ".join(
        f"{s} MB {runs[f'{op}/CR/{s}'] / runs[f'{op}/CRLF/{s}']:.2f}x" for s in sizes))
own = runs["SettingsLoadStore/own"]
floor = runs["FloorRead/own"] + runs["FloorDurable/own"]
print(f"\nmorvane.INI, 10 000 entries among a million lines: load and store {own:.1f} ms = "
      f"{own / floor:.2f}x one read() plus one durable replacement ({floor:.1f} ms)")
PY
echo
for size in 1 10 50 200; do build/bench/bench/morvane_peak_memory "$size" CRLF; done
build/bench/bench/morvane_peak_memory 50 CR
build/bench/bench/morvane_peak_memory 50 UTF-16
build/bench/bench/morvane_peak_memory 50 CRLF in-place
