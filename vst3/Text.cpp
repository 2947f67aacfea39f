/*
 * Copies texts between bytes and the host's 16-bit units; a null text counts as empty.
 */
#include "Text.h"

namespace vst3plugin {

void toUtf16(const char* text, vst3::TChar* out, size_t room) {
    if (room == 0) return;
    size_t i = 0;
    // The last unit is kept for the zero: room 4 takes Gain as Gai.
    for (; text && text[i] && i + 1 < room; ++i)
        out[i] = static_cast<vst3::TChar>(static_cast<unsigned char>(text[i]));
    out[i] = 0;
}

std::string fromUtf16(const vst3::TChar* text, size_t room) {
    std::string s;
    for (size_t i = 0; text && i < room && text[i]; ++i) s += text[i] < 0x80 ? char(text[i]) : '?';
    return s;
}

void copyText(const char* text, char* out, size_t size) {
    if (size == 0) return;
    size_t i = 0;
    for (; text && text[i] && i + 1 < size; ++i) out[i] = text[i];
    out[i] = 0;
}

}  // namespace vst3plugin
