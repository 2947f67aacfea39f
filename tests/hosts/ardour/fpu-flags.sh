# Sourced by the checks in Ardour: what they export before running any of Ardour's programs.
#
# Debian's Ardour 7.3 mixes into its export channels with an AVX-512 routine that, in its
# alignment prologue, steps on by 4 or 8 floats without looking at the frames left, and writes up
# to 16 bytes past the channel's buffer; the exporter then aborts now and then in the C library's
# heap checks, whatever plug-ins are loaded (Ardour 8.5 and later are fixed). ARDOUR_FPU_FLAGS
# replaces Ardour's own detection of the processor's features with the number it holds: here,
# everything this processor has, read from /proc/cpuinfo, except AVX-512. Ardour's bits: flush
# to zero 0x1, denormals are zero 0x2, SSE 0x4, SSE2 0x8, AVX 0x10, FMA 0x40 (and NEON 0x20,
# AVX-512F 0x80, left out). /proc/cpuinfo does not list denormals-are-zero, which Ardour reads
# from the processor's MXCSR mask; it is taken with SSE2, as the plug-in's own blocks take it on
# every x86-64 processor.

# Prints the value, or nothing where Ardour has no AVX-512 routine to avoid (not x86).
ardour_fpu_flags() {
    case $(uname -m) in x86_64 | i?86) ;; *) return 0 ;; esac
    local flags value=0
    flags=" $(sed -n 's/^flags[[:space:]]*:[[:space:]]*//p' /proc/cpuinfo | sed -n 1p) "
    [[ $flags == *" sse "* ]] && value=$((value | 0x1 | 0x4))
    [[ $flags == *" sse2 "* ]] && value=$((value | 0x2 | 0x8))
    [[ $flags == *" avx "* ]] && value=$((value | 0x10))
    [[ $flags == *" fma "* ]] && value=$((value | 0x40))
    echo "$value"
}

fpu_flags=$(ardour_fpu_flags)
if [ -n "$fpu_flags" ]; then
    export ARDOUR_FPU_FLAGS=$fpu_flags
    echo "  Ardour's processor features: ARDOUR_FPU_FLAGS=$ARDOUR_FPU_FLAGS (without AVX-512)"
fi
unset fpu_flags
