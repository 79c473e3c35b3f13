#!/usr/bin/env bash
# Builds the programs (installing the compiler, CMake and ncurses when missing) and runs
# TALLYGAP with the given arguments: ./run.sh 'C:\DATA' /4096, ./run.sh --compare ~/Photos.
# On a terminal the build shows its progress on one line of standard error; into a file or a
# pipe it says only what goes wrong. Standard output is the program's alone. JOBS sets the
# parallel jobs of the build (all cores).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$here/build
"$here/scripts/install-deps" build >&2

# The build's lines on one line of the terminal, any other line (a warning, an error) whole.
progress() {
  local columns line
  columns=$(stty size <&2 2>/dev/null) || columns="25 80"
  columns=$((${columns#* } - 1))
  while IFS= read -r line; do
    if [[ $line =~ ^\[\ *[0-9]+%\]\  ]]; then
      line=${line/CMakeFiles\/*.dir\//}
      printf '\r\033[K%s' "${line:0:columns}" >&2
    else
      printf '\r\033[K%s\n' "$line" >&2
    fi
  done
  printf '\r\033[K' >&2
}

jobs=${JOBS:-$(nproc)}
if [ -t 2 ]; then
  [ -f "$build/CMakeCache.txt" ] || printf 'Configuring the build in %s ...' "$build" >&2
  if ! failure=$(cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo 2>&1 >/dev/null)
  then
    printf '\r\033[K%s\n' "$failure" >&2
    exit 1
  fi
  printf '\r\033[K' >&2
  cmake --build "$build" -j"$jobs" --target tallygap tallygap-host 2>&1 | progress
else
  cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j"$jobs" --target tallygap tallygap-host >/dev/null
fi
exec "$build/tallygap" "$@"
