#!/bin/sh
# Takes doc/pictures/dos-run.png: DOSBox, on a virtual X display, runs the
# DOS kit's HIRESGEN from floppy A: in a fresh sample directory on C:,
# with a directory listing before and after, and the screen is captured.
# Needs a built tree (the DOS kit and the sample's generator), dosbox, Xvfb
# and ImageMagick.
#
#   doc/pictures/dos_run.sh [BUILD_DIR]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
image=$(ls "$build"/dist/hiresgen-*-dos.img 2>/dev/null) ||
  { echo "build the DOS kit first: cmake --build $build --target dos-kit" >&2; exit 1; }
for tool in dosbox Xvfb import convert; do
  command -v $tool >/dev/null || { echo "dos_run.sh needs $tool" >&2; exit 1; }
done
scratch=$(mktemp -d)
xvfb= dosbox=
trap 'for p in $dosbox $xvfb; do kill "$p" 2>/dev/null || true; done; rm -rf "$scratch"' EXIT

mkdir -p "$scratch/disk"
"$build/sample-maker/make_sample" "$scratch/disk/ENV"  # a fresh sample: the inputs alone
cp "$here/../../tests/dos/dosbox.conf" "$scratch/dosbox.conf"

# Xvfb writes the number of the display it took once it is ready.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb=$!
i=0
until [ -s "$scratch/display" ]; do
  i=$((i + 1)); [ $i -lt 100 ] || { cat "$scratch/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
DISPLAY=:$(head -1 "$scratch/display")
export DISPLAY

(cd "$scratch" && HOME=$scratch SDL_AUDIODRIVER=dummy exec dosbox -conf dosbox.conf \
  -c "mount c $scratch/disk" -c "imgmount a $image -t floppy" -c "c:" -c "cls" \
  -c "cd \\env" -c "dir /w" -c "a:\\hiresgen > hiresgen.log" -c "dir /w") >"$scratch/dosbox.log" 2>&1 &
dosbox=$!
# vesa800.lgo is the run's last file; then the listing needs a moment.
i=0
until [ -f "$scratch/disk/ENV/VESA800.LGO" ]; do
  i=$((i + 1)); [ $i -lt 300 ] || { cat "$scratch/dosbox.log" >&2; exit 1; }
  sleep 0.1
done
sleep 2
import -window root "$scratch/screen.png"
convert "$scratch/screen.png" -trim +repage -bordercolor black -border 16 "$here/dos-run.png"
echo "wrote $here/dos-run.png"
