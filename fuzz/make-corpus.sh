#!/usr/bin/env bash
# Writes the seed inputs of fuzz/corpus: a few request scripts in the format that FuzzEffect.cpp
# reads (one request byte, then its arguments), each a normal session of one kind that the
# fuzzer then varies.
set -euo pipefail
cd "$(dirname "$0")/corpus"

bytes() { for x in "$@"; do printf "\\x$(printf %02x "$x")"; done; }
# Requests (the first byte modulo 16), with the arguments they read.
block() { bytes 7 64 $(($1 & 255)) $(($1 >> 8)) "$2" 8 "$2" 8; }  # frames, signal 1 sine 2 noise
block_in_place() { bytes 7 65 $(($1 & 255)) $(($1 >> 8)) 2 8 2 8; }
accumulate() { bytes 10 64 $(($1 & 255)) $(($1 >> 8)) 1 8 1 8; }
parameter() { bytes 0 "$1" 16 $(($2 & 255)) $(($2 >> 8)); }        # index, value * 65535
odd_parameter() { bytes 0 "$1" 128 "$2"; }                          # index, odd float number
program() { bytes 3 $(($1 + 2)); }
resume() { bytes 11 1; }
suspend() { bytes 11 0; }
# time information: rate, tempo, position, bar start, each an odd double (number) of the table
time_info() { bytes 5 31 0 "$1" 0 "$2" 0 "$3" 0 "$4"; }
no_time() { bytes 5 0; }
note_on() { bytes 6 2 100 1 $((0x90)) 60 100 100 1 $((0x80)) 60 0; }
sysex() { bytes 6 1 0 6 $((0xF0)) $((0x7E)) $((0x7F)) 9 1 $((0xF7)) 10; }

{ for n in 512 1 3 4095 4096 0 64; do block "$n" 1; done; } > blocks
{ for p in $(seq 0 15); do program "$p"; block 4096 2; block 4096 2; done; } > programs
{
  for i in $(seq 0 26); do parameter "$i" 32768; block 256 1; done
  for i in 0 1 2 4 5 6 7 9 23 24 25 26; do odd_parameter "$i" $((i % 27)); block 256 1; done
  parameter 5 32768; parameter 7 65535; block 4096 1; block 4096 1
} > parameters
{
  time_info 3 9 13 13; block 4096 2
  time_info 5 10 14 15; block 4096 2
  time_info 0 0 0 0; block 512 2
  time_info 8 21 21 0; block 512 2
  time_info 7 11 17 17; block 4096 2
  no_time; block 512 2
} > time-information
{ note_on; block 512 1; sysex; block 512 1; note_on; sysex; block 64 1; } > midi
{
  suspend; resume; resume; block_in_place 1024; accumulate 3000; accumulate 0
  bytes 4 9 0 65 66 67 68 69 70 71 72 73 13 0         # a program name, read back
  bytes 12 0 0 0 0 0 0 0 0 13 3 104 105               # canDo "hi"
  bytes 14 44 1 0 0 0 0 0 0 0 0 0 0 0 0               # an unknown opcode
  bytes 15; block 512 1
} > session
