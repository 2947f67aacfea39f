// Where the diagnostic dump file lives, and how it is replaced: one implementation per platform,
// and one with no place at all for binaries whose effect the user does not hear.
#pragma once

#include <cstddef>

// Writes the path of the dump file into path; false when there is no place for it.
bool dumpFilePath(char* path, size_t size);

// Replaces the file at path with text as a whole, writing newlines as the platform's line end;
// false when it could not be written.
bool replaceDumpFile(const char* path, const char* text);
