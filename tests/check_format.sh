#!/bin/sh
# Every C and C++ source of the tree as .clang-format has it, as Debian 12's clang-format 14 lays
# it out (other versions lay some constructs out otherwise). Lists the files that differ.
#
#   check_format.sh SOURCE-DIR [CLANG-FORMAT]
set -eu
source_dir=$1
clang_format=${2:-clang-format}
version=$("$clang_format" --version | sed -n 's/.*clang-format version \([0-9]*\)\..*/\1/p')
if [ "$version" != 14 ]; then
  echo "$clang_format is version ${version:-unknown}; the tree is laid out by clang-format 14" >&2
  exit 1
fi
cd "$source_dir"
# The tracked files of a checkout; in a tree without git (an archive), every such file but the
# build folders'.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$(git ls-files '*.c' '*.cpp' '*.h' '*.inc')
else
  files=$(find . -path './build*' -prune -o -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \
    -o -name '*.inc' \) -print)
fi
differ=""
for file in $files; do
  "$clang_format" --style=file "$file" | cmp -s - "$file" || differ="$differ $file"
done
if [ -n "$differ" ]; then
  echo "not as .clang-format lays them out (clang-format -i FILE):" >&2
  printf '  %s\n' $differ >&2
  exit 1
fi
echo "$(echo "$files" | wc -w) files as .clang-format lays them out"
