// The module's own resources, found by id and type. One implementation per platform: on Windows
// the resource section of the DLL (through the module handle), on Linux the table that the build
// embeds into the plug-in.
#pragma once

#include <cstddef>

enum class ResourceType {
    Bitmap,  // a standard bitmap: the DIB, i.e. BITMAPINFOHEADER and pixels, no file header
    Png,     // the custom type "PNG": a PNG file as it is
};

// Bytes owned by the module; valid as long as the module is loaded.
struct ResourceBytes {
    const unsigned char* data = nullptr;
    size_t size = 0;

    bool empty() const { return size == 0; }
};

// The resource with this id and type; empty when the module has none.
ResourceBytes findResource(long id, ResourceType type);
