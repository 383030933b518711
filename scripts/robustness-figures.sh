#!/usr/bin/env bash
# Runs the crash, fault, hostile-file and fuzz harnesses and writes what they report into the
# figures of docs/robustness.md. `scripts/robustness-figures.sh 600` fuzzes 10 minutes per target.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
cd "$root"
cmake --preset debug >/dev/null
cmake --build --preset debug --target morvane_core_tests >/dev/null
figures="$(mktemp)"
trap 'rm -f "$figures"' EXIT
build/debug/tests/morvane_core_tests --gtest_filter='WriteFaults.*:HostileFiles.*' |
  sed -n 's/^\[ figures  \] /- /p' >"$figures"
scripts/fuzz.sh "$seconds" | sed -n 's/^fuzz \(.*\)/- fuzz target \1/p' >>"$figures"
python3 - "$figures" "$(date -u +%Y-%m-%d)" <<'PY'
import re, sys
lines = open(sys.argv[1]).read().strip()
section = f"<!-- robustness figures -->\nFrom the run of {sys.argv[2]} (`scripts/robustness-figures.sh`):\n\n{lines}\n<!-- end -->"
readme = open("docs/robustness.md").read()
readme = re.sub(r"<!-- robustness figures -->.*?<!-- end -->", lambda m: section, readme, flags=re.S)
open("docs/robustness.md", "w").write(readme)
PY
sed -n '/<!-- robustness figures -->/,/<!-- end -->/p' docs/robustness.md
