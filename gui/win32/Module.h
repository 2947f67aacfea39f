// The module the kit is linked into: its resources hold the images and its window class is
// registered in its name. The module's load notification stores its handle in hInstance, which
// the module defines.
#pragma once

#include <windows.h>

extern void* hInstance;

inline HINSTANCE kitModule() { return static_cast<HINSTANCE>(hInstance); }
