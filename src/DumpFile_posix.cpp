#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DumpFile.h"

namespace {

// Creates each missing folder of dir, private to the user.
bool makeFolders(char* dir) {
    for (char* p = dir + 1; *p; ++p) {
        if (*p != '/') continue;
        *p = 0;
        const bool ok = mkdir(dir, 0700) == 0 || errno == EEXIST;
        *p = '/';
        if (!ok) return false;
    }
    return mkdir(dir, 0700) == 0 || errno == EEXIST;
}

}  // namespace

// The user's own state folder: $XDG_STATE_HOME, else ~/.local/state, then brakvane/output.txt.
bool dumpFilePath(char* path, size_t size) {
    const char* state = std::getenv("XDG_STATE_HOME");
    int n;
    if (state && state[0] == '/') {
        n = std::snprintf(path, size, "%s/brakvane", state);
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') return false;
        n = std::snprintf(path, size, "%s/.local/state/brakvane", home);
    }
    if (n <= 0 || static_cast<size_t>(n) >= size) return false;
    if (!makeFolders(path)) return false;
    n = std::snprintf(path + n, size - n, "/output.txt");
    return n > 0 && std::strlen(path) < size - 1;
}

// Writes a new file beside the old one and renames it over the old name, so a symbolic link
// planted at the path is replaced, never followed.
bool replaceDumpFile(const char* path, const char* text) {
    char temp[1100];
    if (std::snprintf(temp, sizeof temp, "%s.XXXXXX", path) >= static_cast<int>(sizeof temp))
        return false;
    const int fd = mkstemp(temp);
    if (fd < 0) return false;
    const size_t length = std::strlen(text);
    const bool written = write(fd, text, length) == static_cast<ssize_t>(length);
    const bool closed = close(fd) == 0;
    if (written && closed && rename(temp, path) == 0) return true;
    unlink(temp);
    return false;
}
