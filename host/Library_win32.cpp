#include <windows.h>

#include <cstdlib>

#include "Library.h"

namespace pluginhost {

namespace {

// The system's text for the last error, without its trailing line end.
std::string lastErrorText() {
    const DWORD code = GetLastError();
    char* buffer = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string text = length ? std::string(buffer, length) : "error " + std::to_string(code);
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

}  // namespace

Library::~Library() {
    if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
}

bool Library::open(const std::string& path, std::string* error, Unload unload) {
    // A bare file name would make LoadLibrary search the system's folders.
    const std::string where = path.find_first_of("/\\:") == std::string::npos ? ".\\" + path : path;
    handle_ = LoadLibraryA(where.c_str());
    if (!handle_ && error) *error = lastErrorText();
    HMODULE pinned = nullptr;
    if (handle_ && unload == Unload::never)
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                           static_cast<LPCSTR>(handle_), &pinned);
    return handle_ != nullptr;
}

void* Library::symbol(const char* name) const {
    return handle_ ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name))
                   : nullptr;
}

std::string realPath(const std::string& path) {
    char resolved[MAX_PATH];
    return _fullpath(resolved, path.c_str(), sizeof resolved) ? std::string(resolved) : path;
}

}  // namespace pluginhost
