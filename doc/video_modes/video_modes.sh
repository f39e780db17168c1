#!/bin/sh
# Which DOSBox machine types give the VESA driver its BIOS mode 6Ah (and the
# VGA driver its mode 12h): builds VIDEOMOD.COM from video_modes.S, runs it
# in DOSBox, headless, once per machine type, and prints what each gives.
# The manuals' list of machine types comes from this script's output.
# Needs dosbox and a compiler that makes 16-bit x86 code.
#
#   doc/video_modes/video_modes.sh [CXX [OBJCOPY]]
#
# Its results for DOSBox 0.74-3, which the README, the man page and
# HIRESGEN.TXT list:
#
#   machine=       mode 12h (VGA driver)    mode 6Ah (VESA driver)
#   svga_s3        kept, 640 wide           kept, 800 wide
#   vesa_nolfb     kept, 640 wide           kept, 800 wide
#   vesa_oldvbe    kept, 640 wide           kept, 800 wide
#   svga_et4000    kept, 640 wide           kept, 800 wide
#   svga_et3000    kept, 640 wide           refused, mode 12h stays
#   svga_paradise  kept, 640 wide           refused, mode 12h stays
#   vgaonly        kept, 640 wide           kept, 800 wide
#   ega            refused, mode 03h stays  refused, mode 03h stays
set -eu
here=$(cd "$(dirname "$0")" && pwd)
cxx=${1:-g++}
objcopy=${2:-objcopy}
command -v dosbox >/dev/null || { echo "video_modes.sh needs dosbox" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$cxx" -m16 -nostdlib -static -no-pie -Wl,--build-id=none -Wl,-Ttext=0x100 -Wl,-e,_start \
  -o "$scratch/videomod.elf" "$here/video_modes.S"
"$objcopy" -O binary -j .text "$scratch/videomod.elf" "$scratch/VIDEOMOD.COM"

width() { case $1 in 4F) echo 640 ;; 63) echo 800 ;; *) echo "?" ;; esac; }
# MODE_READ CRTC01 WANTED: the mode read back is the one set, or it is not.
result() {
  if [ "$1" = "$3" ]; then echo "kept, $(width "$2") wide"; else echo "refused, mode $1h stays"; fi
}
printf '%-14s %-24s %s\n' machine= "mode 12h (VGA driver)" "mode 6Ah (VESA driver)"
for machine in svga_s3 vesa_nolfb vesa_oldvbe svga_et4000 svga_et3000 svga_paradise vgaonly ega; do
  sed "s/^machine=.*/machine=$machine/" "$here/../../tests/dos/dosbox.conf" >"$scratch/dosbox.conf"
  rm -f "$scratch/OUT.TXT"
  (cd "$scratch" && HOME=$scratch SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 \
    dosbox -conf dosbox.conf -c "mount d $scratch" -c "d:" -c "VIDEOMOD > OUT.TXT" -c exit >dosbox.log 2>&1) ||
    { cat "$scratch/dosbox.log" >&2; exit 1; }
  # shellcheck disable=SC2046  # the four fields, split on purpose
  set -- $(tr -d '\r' <"$scratch/OUT.TXT")
  [ $# -eq 4 ] || { echo "$machine: VIDEOMOD.COM printed '$*'" >&2; exit 1; }
  printf '%-14s %-24s %s\n' "$machine" "$(result "$1" "$2" 12)" "$(result "$3" "$4" 6A)"
done
