// Windows carries the images in the DLL's resource section: found by id and type through the
// module handle. The bytes stay mapped while the module is loaded, so nothing is copied or freed.
#include <windows.h>

#include "Resources.h"
#include "win32/Module.h"

ResourceBytes findResource(long id, ResourceType type) {
    if (id <= 0 || id > 0xFFFF) return {};  // not an integer resource id
    const HMODULE module = kitModule();
    const LPCSTR kind = type == ResourceType::Png ? "PNG" : RT_BITMAP;
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), kind);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) return {};
    return {static_cast<const unsigned char*>(data), SizeofResource(module, found)};
}
