#!/bin/sh
# The chain rounds every product and every sum on its own: its object code must hold no fused
# multiply-add, of x86 (FMA3, FMA4) or of aarch64 (scalar and vector).
#   check_no_fused.sh OBJDUMP FILE...
set -eu
objdump=$1
shift
status=0
for file in "$@"; do
  # The mnemonic begins the second tab-separated field of an instruction line.
  fused=$("$objdump" -d --no-show-raw-insn "$file" |
    awk -F'\t' 'NF >= 2 { split($2, word, " "); print word[1] }' |
    grep -E '^(v?fn?m(add|sub)|vfm(addsub|subadd)|fml[as])' | sort | uniq -c |
    awk '{ printf " %s %s", $1, $2 }' || true)
  if [ -n "$fused" ]; then
    echo "fused multiply-add in $file:$fused"
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "no fused multiply-add in $# files"
exit "$status"
