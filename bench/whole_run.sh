#!/bin/bash
# The whole run against its floor: build/hiresgen on the sample directory
# versus cp copying the same input files into a scratch directory, paired,
# many runs each. Prints both medians, which load swings far less than means,
# and their ratio, then the patching's
# share of the run from the patcher benchmark.
#
#   bench/whole_run.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-2000}
. "$(dirname "$0")/setup.sh"
inputs="EGAHIRES.DRV setup.exe egahires.grb egahires.lgo"
for f in $inputs; do cp "$build/sample/$f" "$scratch/run/"; done

# -N runs each command without a shell, so neither pays for one.
cd "$scratch/run"
hyperfine -N --warmup 50 --runs "$runs" --export-json "$scratch/times.json" \
  --command-name hiresgen "$build/hiresgen" \
  --command-name cp "cp $inputs $scratch/copy/" >"$scratch/hyperfine.txt"
cat "$scratch/hyperfine.txt"

patch_ns=$("$build/bench/patcher_bench" --benchmark_filter=sample_run_patching --benchmark_format=csv 2>/dev/null |
  awk -F, '/sample_run_patching/ {print $3}')

python3 - "$scratch/times.json" "$patch_ns" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
run, floor = results["hiresgen"]["median"], results["cp"]["median"]
print(f"medians: hiresgen {run * 1e6:.0f} us   cp floor: {floor * 1e6:.0f} us   ratio: {run / floor:.2f} (target 1.20 or less)")
patch = float(sys.argv[2]) * 1e-9
print(f"patching the three sample images: {patch * 1e6:.1f} us = {patch / run:.1%} of the whole run (target under 10%)")
PY
