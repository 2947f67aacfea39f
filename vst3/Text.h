// Texts across the boundary: ours are ASCII, the interface hands UTF-16 over.
#pragma once

#include <cstddef>
#include <string>

#include "Vst3Base.h"

namespace vst3plugin {

// text into room code units, cut to fit and always terminated.
void toUtf16(const char* text, vst3::TChar* out, size_t room);
// A host's text, up to its terminating zero or room units, with every unit beyond ASCII as '?'.
std::string fromUtf16(const vst3::TChar* text, size_t room);
// text into a byte field of size, cut to fit and always terminated.
void copyText(const char* text, char* out, size_t size);

}  // namespace vst3plugin
