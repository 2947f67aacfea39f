#include <dlfcn.h>

#include <climits>
#include <cstdlib>

#include "Library.h"

namespace pluginhost {

Library::~Library() {
    if (handle_) dlclose(handle_);
}

bool Library::open(const std::string& path, std::string* error, Unload unload) {
    // A path without a slash would make dlopen search the system's folders.
    const std::string where = path.find('/') == std::string::npos ? "./" + path : path;
    const int mode = RTLD_NOW | RTLD_LOCAL | (unload == Unload::never ? RTLD_NODELETE : 0);
    handle_ = dlopen(where.c_str(), mode);
    if (!handle_ && error) *error = dlerror();
    return handle_ != nullptr;
}

void* Library::symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

std::string realPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

}  // namespace pluginhost
