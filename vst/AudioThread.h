// Which of the host's threads run audio. A thread that has run one of the audio callbacks is an
// audio thread from then on: hosts also set parameters and change programs there between blocks.
// Marking and asking neither allocate nor lock, on any thread, from the first call on.
#pragma once

namespace audio_thread {

void mark();
bool isMarked();

}  // namespace audio_thread
