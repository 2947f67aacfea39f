// What an audio file's header says its length is, for the formats whose header says it exactly.
// libsndfile trims the length of WAV, RF64, Wave64, AIFF and AU files to what the file holds, so
// a file cut short shows no sign of it there: for those this reads the header itself.
#pragma once

#include <sndfile.h>

#include <cstdint>

namespace render {

// The frames that the header of the file open on fd declares, for those formats and FLAC; -1 for
// the others, for a header that says it does not know (0xFFFFFFFF, or 0x7FFFF000 as sox writes into
// a pipe), and for sample formats whose bytes are not a whole number per frame.
int64_t headerFrames(int fd, const SF_INFO& info);

}  // namespace render
