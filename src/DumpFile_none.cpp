// The dump file of a binary whose effect only shows the panel (the LV2 UI's): that effect never
// processes audio, and the file belongs to the instance the user hears, which lives in another
// binary, perhaps in the same process. Here there is no place for it, so the effect's writer
// never starts, and a kSync change leaves the user's file as the heard instance wrote it.
#include "DumpFile.h"

bool dumpFilePath(char*, size_t) { return false; }

bool replaceDumpFile(const char*, const char*) { return false; }  // never reached: no place
