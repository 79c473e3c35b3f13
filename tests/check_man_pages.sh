#!/bin/sh
# Renders each manual page as man(1) does and fails on any warning it gives; each page's title
# line names the version the build carries.
set -eu
version=$1
shift
status=0
for page in "$@"; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || {
    echo "$page: man failed"
    status=1
  }
  if [ -n "$warnings" ]; then
    printf '%s:\n%s\n' "$page" "$warnings"
    status=1
  fi
  if ! grep -q "^\.TH .* \"tallygap $version\"" "$page"; then
    echo "$page: the .TH line does not name tallygap $version"
    status=1
  fi
done
exit $status
