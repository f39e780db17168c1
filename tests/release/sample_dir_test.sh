#!/bin/sh
# build/sample holds the four synthetic inputs, and at most what a run makes
# of them: nothing of the build's, for users copy it whole.
#
#   sample_dir_test.sh SAMPLE_DIR
set -eu
for f in EGAHIRES.DRV setup.exe egahires.grb egahires.lgo; do
  [ -f "$1/$f" ] || { echo "sample: $1 has no $f" >&2; exit 1; }
done
others=$(ls -A "$1" | grep -vixE 'egahires\.(drv|grb|lgo)|setup\.exe|(vgahires|vesa800)\.(drv|exe|grb|lgo)|vgasetup\.exe' || true)
[ -z "$others" ] || { echo "sample: $1 holds more than the inputs and a run's outputs:" $others >&2; exit 1; }
