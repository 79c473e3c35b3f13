#!/usr/bin/env bash
# TALLYGAP's Command Mode run `tallygap D:\ /4096` side by side with du, ncdu and gdu on four
# trees: median wall time, CPU time (user + system) and peak resident memory of each, as
# ratios to du.
#
# Usage: bench/compare.sh [TREES_DIR]
#   TREES_DIR  where the trees are kept, made when missing and reused when present
#              (default /tmp/tallygap-bench)
# Environment:
#   ROUNDS=5           runs of each program per tree (the median is shown)
#   FILES=1000000      files of the generated tree (make-tree.py, seed 1)
#   WIDE=200000        files of the one-folder tree
#   FLAT=1000000       files of the flat folder (half of them long names, one in seven not empty)
#   LEVELS=2000        folders of the chain, 4 files in each
#   TREES="generated wide flat deep"   the trees to measure
#   COLD=1             drop the page cache (as root) before every run; default warm
#   CPUS=0,1           run every program under `taskset -c CPUS`
#   BUILD_DIR=...      the Release build folder (default build-release in the repository)
#   TALLYGAP=...       measure this program instead of building one
#   BASELINE=...       also measure this build of tallygap (an older one), as "baseline"
#   PEERS="du ncdu gdu"   the peers to run (du always runs: it is the measure)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
trees=${1:-/tmp/tallygap-bench}
rounds=${ROUNDS:-5}
files=${FILES:-1000000}
wide=${WIDE:-200000}
flat=${FLAT:-1000000}
levels=${LEVELS:-2000}
which_trees=${TREES:-generated wide flat deep}
peers=${PEERS:-du ncdu gdu}
cold=${COLD:-0}
build=${BUILD_DIR:-$repo/build-release}

die() { echo "compare.sh: $*" >&2; exit 1; }

[ "$rounds" -ge 1 ] 2>/dev/null || die "ROUNDS must be a number of at least 1"
if [ "$cold" = 1 ]; then
  [ "$(id -u)" -eq 0 ] || die "COLD=1 drops the page cache and needs root"
fi

# The peers and GNU time, from Debian, when missing.
need=()
command -v du >/dev/null || need+=(coreutils)
[ -x /usr/bin/time ] || need+=(time)
case " $peers " in *" ncdu "*) command -v ncdu >/dev/null || need+=(ncdu) ;; esac
case " $peers " in *" gdu "*) command -v gdu >/dev/null || need+=(gdu) ;; esac
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "installing ${need[*]} ..."
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}" >/dev/null
fi

if [ -n "${TALLYGAP:-}" ]; then
  program=$TALLYGAP
else
  echo "building Release in $build ..."
  mkdir -p "$build"
  if ! { cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release &&
         cmake --build "$build" -j6 --target tallygap; } >"$build/compare-build.log" 2>&1; then
    tail -20 "$build/compare-build.log" >&2
    die "the build failed (see $build/compare-build.log)"
  fi
  program=$build/tallygap
fi
[ -x "$program" ] || die "no program at $program"
[ -z "${BASELINE:-}" ] || [ -x "$BASELINE" ] || die "no program at $BASELINE"

mkdir -p "$trees"
trees=$(cd "$trees" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM HUP

# A tree is made under a temporary name and renamed when whole, so a cut run leaves none half
# made under the real name.
make_tree() {  # NAME COMMAND...
  local dir=$trees/$1
  shift
  [ -d "$dir" ] && return 0
  rm -rf "$dir.part"
  echo "making $dir ..." >&2
  "$@" --out "$dir.part" >/dev/null
  mv "$dir.part" "$dir"
}

tree_dir() {  # KIND -> the folder, made when missing
  case $1 in
    generated)
      make_tree "files-$files-seed-1" python3 "$here/make-tree.py" --files "$files" --seed 1
      echo "$trees/files-$files-seed-1" ;;
    wide)
      make_tree "wide-$wide" python3 "$here/make-shape.py" wide "$wide"
      echo "$trees/wide-$wide" ;;
    flat)
      make_tree "flat-$flat" python3 "$here/make-shape.py" flat "$flat"
      echo "$trees/flat-$flat" ;;
    deep)
      make_tree "deep-${levels}x4" python3 "$here/make-shape.py" deep "$levels" 4
      echo "$trees/deep-${levels}x4" ;;
    *) die "unknown tree $1 (generated, wide, flat, deep)" ;;
  esac
}

runner=()
[ -n "${CPUS:-}" ] && runner=(taskset -c "$CPUS")

# Runs one program once: appends "wall cpu rss_kb" to $scratch/NAME.
measure() {  # NAME TREE
  local name=$1 tree=$2 report=$scratch/time
  if [ "$cold" = 1 ]; then
    sync
    echo 3 > /proc/sys/vm/drop_caches
  fi
  local -a command
  case $name in
    du) command=(du -sx --apparent-size -B1 "$tree") ;;
    ncdu) command=(ncdu -0 -x -o- "$tree") ;;
    gdu) command=(gdu -n -p -x -a --no-prefix "$tree") ;;
    tallygap | baseline)
      rm -rf "$scratch/c"
      mkdir "$scratch/c"
      local build_used=$program
      if [ "$name" = baseline ]; then build_used=$BASELINE; fi
      command=(env TALLYGAP_DRIVE_C="$scratch/c" TALLYGAP_DRIVE_D="$tree" TZ=UTC
               "$build_used" 'D:\' /4096) ;;
  esac
  local start=$EPOCHREALTIME
  if ! /usr/bin/time -f '%U %S %M' -o "$report" "${runner[@]}" "${command[@]}" \
      </dev/null >"$scratch/out" 2>"$scratch/err"; then
    cat "$scratch/err" >&2
    die "$name failed on $tree"
  fi
  local end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" '{ printf "%.4f %.2f %s\n", e - s, $1 + $2, $3 }' "$report" \
    >> "$scratch/$name"
}

median() {  # FILE COLUMN
  cut -d' ' -f"$2" "$1" | sort -g | awk '{ v[NR] = $1 } END {
    if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), $rounds rounds," \
  "$([ "$cold" = 1 ] && echo "cold cache" || echo "warm cache")${CPUS:+, cpus $CPUS}"
programs="du"
for p in $peers; do [ "$p" = du ] || programs="$programs $p"; done
if [ -n "${BASELINE:-}" ]; then programs="$programs baseline"; fi
programs="$programs tallygap"

for kind in $which_trees; do
  tree=$(tree_dir "$kind")
  for p in $programs; do : > "$scratch/$p"; done
  [ "$cold" = 1 ] || du -sx --apparent-size "$tree" >/dev/null  # warm the cache
  # Rounds take the programs in turn, so a change of load on the machine meets all of them.
  for ((round = 1; round <= rounds; round++)); do
    for p in $programs; do measure "$p" "$tree"; done
  done
  du_wall=$(median "$scratch/du" 1)
  du_cpu=$(median "$scratch/du" 2)
  echo
  echo "$kind: $tree (load $(cut -d' ' -f1 /proc/loadavg))"
  printf '%-10s %9s %7s %9s %7s %9s\n' program wall 'x du' cpu 'x du' 'peak RSS'
  for p in $programs; do
    wall=$(median "$scratch/$p" 1)
    cpu=$(median "$scratch/$p" 2)
    rss=$(median "$scratch/$p" 3)
    awk -v p="$p" -v w="$wall" -v c="$cpu" -v r="$rss" -v dw="$du_wall" -v dc="$du_cpu" 'BEGIN {
      printf "%-10s %8.3fs %6s %8.2fs %6s %7.1fMB\n", p, w, ratio(w, dw), c, ratio(c, dc),
             r / 1024 }
      function ratio(a, b) { return b > 0 ? sprintf("%.2fx", a / b) : "-" }'
  done
done
