// The headless effect (the benchmark, the fuzzer): no editor, so no window system and no images;
// the host sees no editor flag.
#include "MyVstEditor.h"

void createEditor(AudioEffectX*) {}

void setEditorParameter(AEffEditor*, long, float) {}  // never called: there is no editor
