// Preloaded into Ardour's programs by the check of the scramble's sessions: the C library's
// generator answers the same number at every draw, so the slices an export plays do not depend
// on how many draws the engine made before the export started. It says so once on standard
// error, where the check looks for it.
#include <stdio.h>

__attribute__((constructor)) static void announce(void) {
    fputs("brakvane-fixed-rand: rand() answers 7\n", stderr);
}

int rand(void) { return 7; }
