#!/bin/sh
# DIR /S and the whole Command Mode run on a FAT32 or an exFAT image of 100,000 files, against
# the same files as a folder: wall times and peak memory.
#
# Usage: bench/image_bench.sh fat32|exfat [BUILD_DIR] [WORK_DIR]
#   BUILD_DIR  the build folder holding tallygap and tallygap-host (default: build)
#   WORK_DIR   where the folder and the image are made, or found from an earlier run
#              (default: /tmp/tallygap-fat100k, /tmp/tallygap-exfat100k)
# Environment: FILES (default 100000), FOLDERS (default 500).
# Needs python3; for FAT32 mkfs.fat and mcopy, for exFAT mkfs.exfat, exfat-fuse, a loop device
# and root. The image is filled once (a few minutes).
set -eu

format=${1:-}
case $format in
  fat32) name=FAT32 ;;
  exfat) name=exFAT ;;
  *) echo "usage: bench/image_bench.sh fat32|exfat [BUILD_DIR] [WORK_DIR]" >&2; exit 2 ;;
esac
build=${2:-build}
work=${3:-/tmp/tallygap-${format%32}100k}
files=${FILES:-100000}
folders=${FOLDERS:-500}

[ -x "$build/tallygap" ] && [ -x "$build/tallygap-host" ] ||
  { echo "no programs in $build: build first" >&2; exit 1; }
mkdir -p "$work"
tree=$work/tree
image=$work/$format.img
if [ ! -d "$tree" ]; then
  echo "making $files files in $folders folders in $tree ..."
  python3 - "$tree" "$files" "$folders" <<'PY'
import os, random, sys
root, files, folders = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
random.seed(1)
os.makedirs(root)
for f in range(folders):
    # Half of the folders with long names, some nested one level.
    name = "Folder number %d" % f if f % 2 else "DIR%05d" % f
    parent = root if f < folders // 4 else os.path.join(root, "DIR%05d" % (f % (folders // 4) * 2))
    os.makedirs(os.path.join(parent, name), exist_ok=True)
all_folders = [d for d, _, _ in os.walk(root)]
for i in range(files):
    folder = all_folders[i % len(all_folders)]
    name = ("File with a long name %d.txt" % i) if i % 3 == 0 else ("F%07d.DAT" % i)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(b"x" * random.randint(0, 1500))
PY
fi
if [ ! -f "$image" ]; then
  echo "making the $name image $image ..."
  rm -f "$image.part"
  if [ "$format" = fat32 ]; then
    mkfs.fat -C -F 32 -s 1 "$image.part" 512000 > /dev/null
    MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null mcopy -s -m -i "$image.part" "$tree"/* ::/
  else
    truncate -s 1G "$image.part"
    mkfs.exfat -c 4K "$image.part" > /dev/null
    mount=$(mktemp -d)
    loop=$(losetup -f --show "$image.part")
    mount.exfat-fuse "$loop" "$mount"
    cp -r "$tree"/. "$mount"/
    umount "$mount"
    losetup -d "$loop"
    rmdir "$mount"
  fi
  mv "$image.part" "$image"
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/c"

measure() {  # label, then the command: best wall time of 5 runs and the peak memory
  label=$1
  shift
  best=""
  for run in 1 2 3 4 5; do
    /usr/bin/time -f "%e %M" -o "$scratch/time" "$@" > /dev/null 2> "$scratch/err" ||
      { cat "$scratch/err" >&2; exit 1; }
    read -r seconds kilobytes < "$scratch/time"
    if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$seconds
    fi
  done
  printf '%-34s %6s s  %6s KB peak\n' "$label" "$best" "$kilobytes"
}

export TALLYGAP_DRIVE_C="$scratch/c" TALLYGAP_DRIVE_E="$tree" TALLYGAP_DRIVE_F="$image" TZ=UTC
cat "$image" > /dev/null  # both from a warm cache
du -s "$tree" > /dev/null
measure "DIR E:\\ /S /A (folder)" "$build/tallygap-host" 'DIR E:\ /S /A'
measure "DIR F:\\ /S /A ($name image)" "$build/tallygap-host" 'DIR F:\ /S /A'
measure "tallygap E:\\ /4096 (folder)" "$build/tallygap" 'E:\' /4096
measure "tallygap F:\\ /4096 ($name image)" "$build/tallygap" 'F:\' /4096
# The same files either way: DIR's totals of files and bytes agree. (The results tables may
# differ in the last digits of the wasted bytes: their single-precision sums add the files in
# each listing's own order.)
"$build/tallygap-host" 'DIR E:\ /S /A' | grep -A1 'Total files listed' | tail -1 > "$scratch/folder.total"
"$build/tallygap-host" 'DIR F:\ /S /A' | grep -A1 'Total files listed' | tail -1 > "$scratch/image.total"
cmp -s "$scratch/folder.total" "$scratch/image.total" ||
  { echo "the listings differ:" >&2; cat "$scratch/folder.total" "$scratch/image.total" >&2; exit 1; }
echo "same files listed:$(tr -d '\r' < "$scratch/image.total")"
