#include <windows.h>

#include "AudioThread.h"

namespace {

// A slot of the system's own thread storage, taken when the DLL loads: the compiler's
// thread_local is emulated here and allocates at a thread's first access. (Past the first 64
// slots of a process the system allocates a thread's further slots at its first store.)
const DWORD slot = TlsAlloc();

}  // namespace

namespace audio_thread {

void mark() {
    if (slot != TLS_OUT_OF_INDEXES) TlsSetValue(slot, reinterpret_cast<void*>(1));
}

bool isMarked() { return slot != TLS_OUT_OF_INDEXES && TlsGetValue(slot) != nullptr; }

}  // namespace audio_thread
