#!/bin/sh
# The whole Command Mode run `tallygap D:\ /4096` on a tree of a million files, against
# `du -s --apparent-size -B1` on the same tree: wall times, their ratio and peak memory.
#
# Usage: bench/command_mode_bench.sh [BUILD_DIR] [TREE_DIR]
#   BUILD_DIR  the build folder holding tallygap (default: build)
#   TREE_DIR   the tree; made with make-tree.py when it is absent (default: /tmp/tallygap-t1m)
# Environment: FILES (default 1000000), SEED (default 1), MAKE_TREE (the generator script).
set -eu

build=${1:-build}
tree=${2:-/tmp/tallygap-t1m}
files=${FILES:-1000000}
seed=${SEED:-1}
here=$(cd "$(dirname "$0")" && pwd)
make_tree=${MAKE_TREE:-$here/make-tree.py}
program=$build/tallygap

[ -x "$program" ] || { echo "no program at $program: build first" >&2; exit 1; }
if [ ! -d "$tree" ]; then
  echo "making a tree of $files files in $tree ..."
  python3 "$make_tree" --files "$files" --seed "$seed" --out "$tree"
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Warm the cache once, so both runs read the same metadata from memory.
du -s --apparent-size -B1 "$tree" > /dev/null

seconds() {  # wall seconds of the command, through GNU time's report
  sed -n 's/^\tElapsed (wall clock) time (h:mm:ss or m:ss): //p' "$1" |
    awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }'
}

/usr/bin/time -v -o "$scratch/du.time" du -s --apparent-size -B1 "$tree" > "$scratch/du.out"
TALLYGAP_DRIVE_C=$scratch/c TALLYGAP_DRIVE_D=$tree TZ=UTC \
  sh -c 'mkdir -p "$TALLYGAP_DRIVE_C" && exec /usr/bin/time -v -o "$0" "$1" "D:\\" /4096' \
  "$scratch/tallygap.time" "$program" > "$scratch/tallygap.out"

du_s=$(seconds "$scratch/du.time")
tg_s=$(seconds "$scratch/tallygap.time")
rss_kb=$(sed -n 's/^\tMaximum resident set size (kbytes): //p' "$scratch/tallygap.time")

echo "du:       $(cut -f1 "$scratch/du.out") bytes in ${du_s} s"
echo "tallygap: ${tg_s} s, peak RSS ${rss_kb} kB"
tr '\r' '\n' < "$scratch/tallygap.out" | sed -n '/All files/p'
awk -v t="$tg_s" -v d="$du_s" -v r="$rss_kb" 'BEGIN {
  ratio = (d > 0) ? t / d : 0
  printf "ratio:    %.2f x du (goal <= 1.5)\n", ratio
  printf "memory:   %.1f MB (goal < 32)\n", r / 1024
}'
