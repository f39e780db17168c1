#!/bin/bash
# A run of HIRESGEN.COM on the sample directory in each emulator it is
# tested in: Debian's DOSBox 0.74, and the emulators package's DOSBox-X and
# DOSBox under node (tests/dos/emulators/run.js). Each run is the whole of
# what a test pays: the emulator starts, DOS boots, the program runs on a
# fresh copy of the sample, and the emulator stops. Prints the medians and
# each one's ratio to DOSBox 0.74's.
#
#   bench/emulators.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-10}
. "$(dirname "$0")/setup.sh"
tree=$(cd "$(dirname "$0")/.." && pwd)
package="$build/tests/dos/emulators/emulators/package"
for need in dosbox node; do
  command -v "$need" >/dev/null || { echo "$(basename "$0") needs $need (see the README's install line)" >&2; exit 1; }
done
[ -f "$build/hiresgen.com" ] && [ -f "$package/package.json" ] ||
  { echo "build the project first: $build/hiresgen.com or the emulators package is missing" >&2; exit 1; }

# The commands are shell lines: the build's and the tree's paths are
# quoted in them, as they may hold spaces. DOSBox 0.74 gets the program on
# D: as the tests give it, away from the directory it runs on.
mkdir "$scratch/tool"
cp "$build/hiresgen.com" "$scratch/tool/HIRESGEN.COM"
cp "$tree/tests/dos/dosbox.conf" "$scratch/tool/"
q() { printf '%q' "$1"; }
fresh="rm -rf $scratch/run && mkdir $scratch/run && cd $(q "$build/sample") && cp EGAHIRES.DRV setup.exe egahires.grb egahires.lgo $scratch/run/"
dosbox="cd $scratch/run && HOME=$scratch/tool SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy dosbox -conf $scratch/tool/dosbox.conf -c 'mount c $scratch/run' -c 'mount d $scratch/tool' -c c: -c 'D:\\HIRESGEN.COM > D:\\OUT.TXT' -c exit >/dev/null 2>&1"
emulator() {
  echo "cd $scratch/run && HIRESGEN_EMULATOR=$1 node $(q "$tree/tests/dos/emulators/run.js") $(q "$package") $(q "$build/hiresgen.com") >/dev/null"
}

# Each command must make the outputs, or its time says nothing.
for command in "$dosbox" "$(emulator dosbox-x)" "$(emulator dosbox)"; do
  sh -c "$fresh" && sh -c "$command"
  [ -f "$scratch/run/VGAHIRES.DRV" ] || { echo "no outputs from: $command" >&2; exit 1; }
done

hyperfine --warmup 1 --runs "$runs" --prepare "$fresh" --export-json "$scratch/times.json" \
  --command-name "DOSBox 0.74" "$dosbox" \
  --command-name "DOSBox-X (emulators)" "$(emulator dosbox-x)" \
  --command-name "DOSBox (emulators)" "$(emulator dosbox)" >"$scratch/hyperfine.txt"
cat "$scratch/hyperfine.txt"

python3 - "$scratch/times.json" <<'PY'
import json, sys
results = [(r["command"], r["median"]) for r in json.load(open(sys.argv[1]))["results"]]
base = results[0][1]
for name, median in results:
    print(f"{name}: median {median:.2f} s, {median / base:.1f} x DOSBox 0.74's")
PY
