#!/bin/sh
# The plug-in must export its two entry functions and nothing else.
set -eu
exports=$(nm -D --defined-only "$1" | awk '{print $3}' | sort | tr '\n' ' ')
if [ "$exports" != "VSTPluginMain main " ]; then
  echo "unexpected exports of $1: $exports" >&2
  exit 1
fi
echo "exports: $exports"
