#!/usr/bin/env bash
# Runs the profile benchmarks and reports each store operation against its floors, measured in the
# same run, with the absolute times beside the ratios, the cost per MB across sizes, and the peak
# memory of a whole save against the file.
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
        runs[re.sub(r"/min_time:.*", "", b["run_name"])] = b["real_time"]  # microseconds
def t(us):
    return f"{us:.0f} µs" if us < 1000 else f"{us / 1000:.1f} ms"
sizes = ("4K", "64K", "1M", "10M", "50M", "200M")
label = {"4K": "4 KB", "64K": "64 KB", "1M": "1 MB", "10M": "10 MB", "50M": "50 MB", "200M": "200 MB"}
print("Read beside its floors: one read() into fresh memory, into reused memory, and a mapping with one pass")
print()
print("| File | Read | read() fresh | read() reused | mapped pass | Read vs. mapped pass |")
print("|---|---|---|---|---|---|")
cases = [(form, size) for form in ("CRLF", "LF", "CR") for size in sizes] + [("UTF-16", "50M")]
for form, size in cases:
    tag = f"{form}/{size}"
    read, mapped = runs[f"StoreRead/{tag}"], runs[f"FloorMappedRead/{tag}"]
    print(f"| {label[size]} {form} | {t(read)} | {t(runs[f'FloorRead/{tag}'])} "
          f"| {t(runs[f'FloorReusedRead/{tag}'])} | {t(mapped)} | {read / mapped:.2f}x |")
print()
print("Write beside its floors: the durable replacement from a mapping, and the kernel-only copy")
print()
print("| File | Write | durable replacement | vs. it | kernel copy | vs. it |")
print("|---|---|---|---|---|---|")
for form, size in cases:
    tag = f"{form}/{size}"
    write, durable, kernel = (runs[f"{n}/{tag}"] for n in ("StoreWrite", "FloorDurable", "FloorKernelCopy"))
    print(f"| {label[size]} {form} | {t(write)} | {t(durable)} | {write / durable:.2f}x "
          f"| {t(kernel)} | {write / kernel:.2f}x |")
print()
print("Cost per MB (ms), 1 / 10 / 50 / 200 MB, and the growth from 10 to 200 MB:")
big = (("1M", 1), ("10M", 10), ("50M", 50), ("200M", 200))
for form in ("CRLF", "LF", "CR"):
    for op in ("StoreRead", "StoreWrite"):
        per = [runs[f"{op}/{form}/{s}"] / 1000 / mb for s, mb in big]
        growth = (runs[f"{op}/{form}/200M"] - runs[f"{op}/{form}/10M"]) / 1000 / 190
        print(f"  {op:10} {form:4}: " + " / ".join(f"{p:.3f}" for p in per) +
              f"; {growth:.3f} ms per added MB ({per[3] / per[1]:.2f}x the 10 MB cost per MB)")
print()
print("CR-only against CRLF:")
for op in ("StoreRead", "StoreWrite"):
    print(f"  {op:10}: " + ", ".join(
        f"{label[s]} {runs[f'{op}/CR/{s}'] / runs[f'{op}/CRLF/{s}']:.2f}x" for s in sizes))
own = runs["SettingsLoadStore/own"]
floor = runs["FloorMappedRead/own"] + runs["FloorDurable/own"]
print(f"\nmorvane.INI, 10 000 entries among a million lines: load and store {t(own)} = "
      f"{own / floor:.2f}x a mapped pass plus one durable replacement ({t(floor)})")
PY
echo
for size in 1 10 50 200; do build/bench/bench/morvane_peak_memory "$size" CRLF; done
build/bench/bench/morvane_peak_memory 50 CR
build/bench/bench/morvane_peak_memory 50 UTF-16
build/bench/bench/morvane_peak_memory 50 CRLF in-place
