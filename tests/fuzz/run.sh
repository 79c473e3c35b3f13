#!/usr/bin/env bash
# Builds the fuzz targets into build-fuzz (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for the given number of seconds, several at once.
# Fails when any target finds a crash, a sanitizer report or a broken invariant; the input
# that did it is kept in build-fuzz/findings/.
#
# Usage: tests/fuzz/run.sh [seconds per target, default 30] [target ...]
#        FUZZ_JOBS=n runs at most n targets at a time (default 6).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-30}
[ $# -gt 0 ] && shift
jobs=${FUZZ_JOBS:-6}
all=(command_tail compare_options dos_path exfat_volume fat_volume key_decoder listing menu_keys number_reading reports short_names)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")

"$here/scripts/install-deps"
build="$here/build-fuzz"
cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DTALLYGAP_FUZZ=ON \
  -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
mkdir -p "$build/logs"
# clang warns of more than the compiler of the ordinary build; those warnings stay in the log.
if ! cmake --build "$build" -j"$jobs" --target fuzz >"$build/logs/build.log" 2>&1; then
  grep -a -E 'error' "$build/logs/build.log" | head -40
  echo "the fuzz build failed; see $build/logs/build.log"
  exit 1
fi

samples="$here/tests/data/dos-samples"
seeds="$build/seeds"
rm -rf "$seeds"

# One seed file per distinct text, named by its checksum.
put_seed() {  # dir text
  local name
  name=$(printf '%s' "$2" | sha1sum | cut -c1-16)
  printf '%s' "$2" >"$1/$name"
}

# The genuine samples, split the way each target reads its input.
make_seeds() {
  local dir line word
  mkdir -p "$seeds"/{listing,number_reading,reports,short_names,dos_path}
  for file in "$samples"/*.txt; do
    # The listing target: a byte that picks the cluster size, then the whole report.
    { printf '\003'; cat "$file"; } >"$seeds/listing/$(basename "$file")"
    # The reports target: a byte that picks the kind of report, then the report.
    case $(basename "$file") in
      chkdsk-*) { printf '\000'; cat "$file"; } >"$seeds/reports/$(basename "$file")" ;;
      dir-*) { printf '\001'; cat "$file"; } >"$seeds/reports/$(basename "$file")" ;;
      ver-*) { printf '\002'; cat "$file"; } >"$seeds/reports/$(basename "$file")" ;;
      set-*) { printf '\003'; cat "$file"; } >"$seeds/reports/$(basename "$file")" ;;
    esac
    # Short names: the words of each report, as the names of one directory.
    tr -s ' \r\n' '///' <"$file" >"$seeds/short_names/$(basename "$file")"
  done
  # Number reading: every blank-separated field, and the size field of every entry line.
  while IFS= read -r line; do
    line=${line%$'\r'}
    [ ${#line} -gt 28 ] && put_seed "$seeds/number_reading" "${line:12:16}"
    for word in $line; do put_seed "$seeds/number_reading" "$word"; done
  done < <(cat "$samples"/dir-*.txt "$samples"/chkdsk-*.txt)
  # DOS paths: the folders the listings name.
  grep -ah 'Directory of ' "$samples"/*.txt | sed 's/.*Directory of //; s/\r$//' |
    while IFS= read -r dir; do put_seed "$seeds/dos_path" "$dir"; done
}
make_seeds

rm -rf "$build/findings"
mkdir -p "$build/corpus" "$build/findings" "$build/logs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run_one() {  # target
  local target=$1 corpus="$build/corpus/$1" dirs=()
  mkdir -p "$corpus"
  [ -d "$here/tests/data/fuzz/$target" ] && dirs+=("$here/tests/data/fuzz/$target")
  [ -d "$seeds/$target" ] && dirs+=("$seeds/$target")
  "$build/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$target-" \
    "$corpus" "${dirs[@]}" >"$build/logs/$target.log" 2>&1
}

failed=()
pids=()
names=()
report() {  # index status
  local target=${names[$1]} log="$build/logs/${names[$1]}.log" runs
  runs=$(grep -ao 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || true)
  if [ "$2" -eq 0 ]; then
    echo "fuzz $target: ${seconds} s, ${runs:-?} runs, no finding"
  else
    echo "fuzz $target: FINDING (status $2), see $log and $build/findings/"
    grep -a -m3 -E 'ERROR|runtime error|fuzz\.cc:[0-9]+:' "$log" || true
    failed+=("$target")
  fi
}
wait_for_one() {
  local status=0
  wait "${pids[0]}" || status=$?
  report 0 "$status"
  pids=("${pids[@]:1}")
  names=("${names[@]:1}")
}
for target in "${targets[@]}"; do
  [ ${#pids[@]} -lt "$jobs" ] || wait_for_one
  run_one "$target" &
  pids+=($!)
  names+=("$target")
done
while [ ${#pids[@]} -gt 0 ]; do wait_for_one; done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]}"
  exit 1
fi
