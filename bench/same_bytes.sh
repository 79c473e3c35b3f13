#!/usr/bin/env bash
# Whether two builds of TALLYGAP put out the same bytes on the same trees: the listing
# `tallygap-host 'DIR E:\ /S /A'` and the Command Mode table `tallygap 'E:\' /4096`, with each
# tree (a folder or a FAT image) as E:, on one thread and on the default number of threads.
#
# Usage: bench/same_bytes.sh OLD_BUILD NEW_BUILD TREE...
#   OLD_BUILD, NEW_BUILD  build folders holding tallygap and tallygap-host
#   TREE                  a folder or a FAT image; made beforehand (make-tree.py, make-shape.py)
# Environment:
#   THREADS="1 default"   the thread counts to compare at ("default": TALLYGAP_THREADS unset)
#   KEEP=DIR              keep the outputs in DIR instead of a temporary folder
#
# The free space in DIR's last lines is the disk's at the moment of the run, so its figure is
# masked before the comparison; every other byte is compared with cmp. Ends with status 0 when
# every pair is the same, 1 when one differs, 2 on a usage error or a failed run.
set -u

die() { echo "same_bytes.sh: $*" >&2; exit 2; }

[ $# -ge 3 ] || die "usage: same_bytes.sh OLD_BUILD NEW_BUILD TREE..."
old=$1
new=$2
shift 2
for build in "$old" "$new"; do
  for program in tallygap tallygap-host; do
    [ -x "$build/$program" ] || die "no $program in $build"
  done
done
threads=${THREADS:-1 default}

if [ -n "${KEEP:-}" ]; then
  outputs=$KEEP
  mkdir -p "$outputs"
else
  outputs=$(mktemp -d)
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"; [ -n "${KEEP:-}" ] || rm -rf "$outputs"' EXIT

# Runs one build on one tree: the listing and the table, each with its exit status.
run() {  # BUILD TREE COUNT OUT
  local build=$1 tree=$2 count=$3 out=$4
  local -a env_threads=(-u TALLYGAP_THREADS)
  [ "$count" = default ] || env_threads=(TALLYGAP_THREADS="$count")
  rm -rf "$scratch/c"
  mkdir "$scratch/c"
  env "${env_threads[@]}" TZ=UTC TALLYGAP_DRIVE_C="$scratch/c" TALLYGAP_DRIVE_E="$tree" \
    "$build/tallygap-host" 'DIR E:\ /S /A' </dev/null >"$out.dir" 2>&1
  echo "status $?" >>"$out.dir"
  sed -i -E 's/[0-9,]+ bytes free/<free> bytes free/' "$out.dir"
  rm -rf "$scratch/c"
  mkdir "$scratch/c"
  env "${env_threads[@]}" TZ=UTC TALLYGAP_DRIVE_C="$scratch/c" TALLYGAP_DRIVE_E="$tree" \
    "$build/tallygap" 'E:\' /4096 </dev/null >"$out.table" 2>&1
  echo "status $?" >>"$out.table"
}

differ=0
for tree in "$@"; do
  [ -e "$tree" ] || die "no tree at $tree"
  name=$(basename "$tree")
  for count in $threads; do
    run "$old" "$tree" "$count" "$outputs/$name.$count.old"
    run "$new" "$tree" "$count" "$outputs/$name.$count.new"
    for kind in dir table; do
      a=$outputs/$name.$count.old.$kind
      b=$outputs/$name.$count.new.$kind
      if cmp -s "$a" "$b"; then
        printf 'same     %-28s %-7s threads %-7s %10d bytes\n' "$name" "$kind" "$count" \
          "$(stat -c %s "$a")"
      else
        printf 'DIFFER   %-28s %-7s threads %-7s %s\n' "$name" "$kind" "$count" \
          "$(cmp "$a" "$b" 2>&1 | head -1)"
        differ=1
      fi
    done
  done
done
exit $differ
