#!/usr/bin/env bash
# Builds TALLYGAP and runs it with the given arguments: ./run.sh 'C:\DATA' /4096
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/scripts/install-deps" >&2
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" -j"$(nproc)" --target tallygap tallygap-host >/dev/null
exec "$here/build/tallygap" "$@"
