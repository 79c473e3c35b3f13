#!/usr/bin/env bash
# Builds TALLYGAP with its tests (installing what they need when missing) and runs the whole
# suite. With SANITIZE=address,undefined it builds into build-sanitize with those sanitizers
# instead. JOBS sets the parallel jobs (all cores).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/scripts/install-deps" test
dir="$here/build"
args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DTALLYGAP_WERROR="${TALLYGAP_WERROR:-OFF}")
if [ -n "${SANITIZE:-}" ]; then
  dir="$here/build-sanitize"
  args=(-DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DTALLYGAP_SANITIZE="$SANITIZE"
    -DTALLYGAP_WERROR="${TALLYGAP_WERROR:-OFF}")
fi
cmake -S "$here" -B "$dir" "${args[@]}"
jobs=${JOBS:-$(nproc)}
cmake --build "$dir" -j"$jobs"
cd "$dir" && ctest --output-on-failure -j"$jobs"
