// Preloaded into Audacity by its check. Audacity binds a VST 2 plug-in's symbols to the plug-in's
// own libraries first (as RTLD_DEEPBIND does), so the plug-in's rand() is the C library's own,
// whatever is preloaded; and Audacity seeds that generator itself (it calls srand()). Here
// srand() does nothing, so the plug-in draws the C library's unseeded sequence, as it does in our
// renderer, and rand() answers the same at every draw for everything else (Audacity itself, and
// an LV2 plug-in, whose symbols bind as usual), so that no other draw moves the plug-in's
// sequence on. It says so once on standard error.
#include <stdio.h>

__attribute__((constructor)) static void announce(void) {
    fputs("brakvane-kept-seed: srand() keeps the seed, rand() answers 7\n", stderr);
}

void srand(unsigned seed) { (void)seed; }

int rand(void) { return 7; }
