#include "HeardEffect.h"

#include "DumpFile.h"

namespace {

thread_local bool creatingHeard = false;

}  // namespace

// The platform's place: src/DumpFile_posix.cpp or src/DumpFile_win32.cpp, compiled for this
// module under this name.
bool platformDumpFilePath(char* path, size_t size);

bool dumpFilePath(char* path, size_t size) {
    return creatingHeard && platformDumpFilePath(path, size);
}

namespace adapter {

HeardEffect::HeardEffect() { creatingHeard = true; }
HeardEffect::~HeardEffect() { creatingHeard = false; }

}  // namespace adapter
