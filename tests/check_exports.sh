#!/bin/sh
# A plug-in must export its entry functions and nothing else: the names given after the binary.
#
#   check_exports.sh BINARY NAME...
set -eu
binary=$1
shift
[ $# -gt 0 ] || { echo "usage: check_exports.sh BINARY NAME..." >&2; exit 2; }
expected=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
exports=$(nm -D --defined-only "$binary" | awk '{print $3}' | sort | tr '\n' ' ')
if [ "$exports" != "$expected" ]; then
  echo "unexpected exports of $binary: $exports" >&2
  exit 1
fi
echo "exports: $exports"
