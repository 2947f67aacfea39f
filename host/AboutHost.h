// What a host of ours answers a VST 2 effect that asks about the host itself: the vendor, the
// product, the version and the requests it can do. Header-only, so that the adapter core in the
// plug-ins answers as the host library does without linking it.
#pragma once

#include <cstdint>
#include <cstring>
#include <iterator>

#include "aeffectx.h"

namespace vsthost {

// Writes the answer and says true when the request is one of those questions; false for any
// other request, which the caller answers.
template <class CanDoList>
bool answerAboutHost(int32_t opcode, void* ptr, const char* product, const CanDoList& canDo,
                     intptr_t* answer) {
    auto copyText = [ptr](const char* text, size_t size) {
        if (!ptr) return;
        std::strncpy(static_cast<char*>(ptr), text, size - 1);
        static_cast<char*>(ptr)[size - 1] = 0;
    };
    switch (opcode) {
        case audioMasterGetVendorString: copyText("Brakvane", kVstMaxVendorStrLen); break;
        case audioMasterGetProductString: copyText(product, kVstMaxProductStrLen); break;
        case audioMasterGetVendorVersion: *answer = 1000; return true;
        case audioMasterCanDo:
            *answer = 0;
            if (ptr)
                for (const char* s : canDo)
                    if (std::strcmp(static_cast<const char*>(ptr), s) == 0) *answer = 1;
            return true;
        default: return false;
    }
    *answer = 1;
    return true;
}

}  // namespace vsthost
