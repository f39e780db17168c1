#!/bin/bash
# The companion copies at size: a whole run whose egahires.grb is large
# (200 MB by default) against cp making the same two copies. Prints both
# medians and their ratio.
#
#   bench/large_copy.sh [BUILD_DIR] [MEGABYTES] [RUNS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
megabytes=${2:-200}
runs=${3:-10}
. "$(dirname "$0")/setup.sh"
for f in EGAHIRES.DRV setup.exe egahires.lgo; do cp "$build/sample/$f" "$scratch/run/"; done
head -c "${megabytes}M" /dev/urandom >"$scratch/run/egahires.grb"

cd "$scratch/run"
hyperfine -N --warmup 2 --runs "$runs" --export-json "$scratch/times.json" \
  --command-name hiresgen "$build/hiresgen" \
  --command-name "cp twice" "sh -c 'cp egahires.grb $scratch/copy/a.grb && cp egahires.grb $scratch/copy/b.grb'" \
  >"$scratch/hyperfine.txt"
cat "$scratch/hyperfine.txt"

python3 - "$scratch/times.json" "$megabytes" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
run, floor = results["hiresgen"]["median"], results["cp twice"]["median"]
print(f"{sys.argv[2]} MB companion, medians: hiresgen {run * 1e3:.0f} ms   cp twice {floor * 1e3:.0f} ms   "
      f"ratio {run / floor:.2f} (target 2.0 or less)")
PY
