#include <cstdio>
#include <cstring>

#include "DumpFile.h"

bool dumpFilePath(char* path, size_t size) {
    static const char kPath[] = "c:\\output.txt";
    if (size < sizeof kPath) return false;
    std::memcpy(path, kPath, sizeof kPath);
    return true;
}

// A text-mode stream: each "\n" reaches the file as CR LF. "w" empties an existing file.
bool replaceDumpFile(const char* path, const char* text) {
    std::FILE* file = std::fopen(path, "w");
    if (!file) return false;
    const bool written = std::fputs(text, file) >= 0;
    return std::fclose(file) == 0 && written;
}
