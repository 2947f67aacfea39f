#include "AudioThread.h"

namespace {

// Static TLS: the plug-in is a dlopen'ed object, and a thread's first access to its dynamic TLS
// allocates that thread's block, which the audio thread must never do. The dynamic linker keeps
// room in the static TLS for a few small variables of such objects.
__attribute__((tls_model("initial-exec"))) thread_local bool audioThread = false;

}  // namespace

namespace audio_thread {

void mark() { audioThread = true; }
bool isMarked() { return audioThread; }

}  // namespace audio_thread
