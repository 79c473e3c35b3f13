#!/bin/sh
# A 2 TiB FAT32 image (sparse: 32 KiB clusters, a 256 MiB FAT, 200 files) listed by tallygap and
# by mtools' mdir: median wall time and peak memory of each run.
#
# Usage: bench/fat_2tib_bench.sh [BUILD_DIR] [WORK_DIR]
#   BUILD_DIR  the build folder holding tallygap and tallygap-host (default: build)
#   WORK_DIR   where the image is made, or found from an earlier run (default:
#              /tmp/tallygap-fat2t); its file system must hold sparse files of 2 TiB. The image
#              takes about 520 MB of disk: mkfs.fat writes both FATs.
# Environment: ROUNDS (default 5); BASELINE, a build folder of an older tallygap measured
# beside it.
# Needs mkfs.fat, mcopy, mdir and GNU time.
set -eu

build=${1:-build}
work=${2:-/tmp/tallygap-fat2t}
rounds=${ROUNDS:-5}
baseline=${BASELINE:-}

[ -x "$build/tallygap" ] && [ -x "$build/tallygap-host" ] ||
  { echo "no programs in $build: build first" >&2; exit 1; }
export MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null TZ=UTC
mkdir -p "$work"
image=$work/fat32-2tib.img
if [ ! -f "$image" ]; then
  echo "making the 2 TiB FAT32 image $image ..."
  rm -rf "$image.part" "$work/files"
  # 2 TiB less 1 KiB: the most sectors of 512 bytes a FAT32 boot sector can count.
  mkfs.fat -C -F 32 -s 64 -i 2026ABCD -n BIGDISK "$image.part" 2147483647 > /dev/null
  mkdir -p "$work/files"
  for folder in 1 2 3 4 5 6 7 8 9 10; do
    mkdir "$work/files/Folder $folder"
    for file in $(seq 1 20); do
      # A third with long names; sizes of 0 to 95 KB.
      if [ $((file % 3)) -eq 0 ]; then name="Photo number $file.jpeg"; else name="F$file.DAT"; fi
      head -c $(((folder * 37 + file * 4099) % 97000)) /dev/zero > "$work/files/Folder $folder/$name"
    done
  done
  mcopy -s -m -i "$image.part" "$work/files"/* ::/
  rm -rf "$work/files"
  mv "$image.part" "$image"
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/c"
export TALLYGAP_DRIVE_C="$scratch/c" TALLYGAP_DRIVE_F="$image"

measure() {  # label, then the command: the median wall time and peak memory of ROUNDS runs
  label=$1
  shift
  : > "$scratch/runs"
  for _ in $(seq 1 "$rounds"); do
    /usr/bin/time -f "%e %M" -o "$scratch/time" "$@" > /dev/null 2> "$scratch/err" ||
      { cat "$scratch/err" >&2; exit 1; }
    cat "$scratch/time" >> "$scratch/runs"
  done
  seconds=$(cut -d' ' -f1 "$scratch/runs" | sort -n | sed -n "$(((rounds + 1) / 2))p")
  kilobytes=$(cut -d' ' -f2 "$scratch/runs" | sort -n | sed -n "$(((rounds + 1) / 2))p")
  printf '%-44s %6s s  %8s KB peak\n' "$label" "$seconds" "$kilobytes"
}

for program in "$build" ${baseline:+"$baseline"}; do
  "$program/tallygap-host" 'CHKDSK F:' > /dev/null  # the FAT in the page cache
done
measure "mdir -/ -a (mtools)" mdir -/ -a -i "$image" ::
for program in "$build" ${baseline:+"$baseline"}; do
  name=tallygap
  [ "$program" = "$build" ] || name=baseline
  measure "$name F:\\ /4096" "$program/tallygap" 'F:\' /4096
  measure "$name F:\\ (cluster size detected)" "$program/tallygap" 'F:\'
  measure "$name-host 'DIR F:\\ /S /A'" "$program/tallygap-host" 'DIR F:\ /S /A'
  measure "$name-host 'CHKDSK F:'" "$program/tallygap-host" 'CHKDSK F:'
done
# Against the older build: the same listing and the same report.
if [ -n "$baseline" ]; then
  for command in 'DIR F:\ /S /A' 'CHKDSK F:'; do
    "$build/tallygap-host" "$command" > "$scratch/new"
    "$baseline/tallygap-host" "$command" > "$scratch/old"
    cmp -s "$scratch/new" "$scratch/old" || { echo "$command differs from the baseline's" >&2; exit 1; }
  done
  echo "the same listing and report as the baseline's"
fi
