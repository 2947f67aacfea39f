/*
 * Moves a state's bytes through the host's stream in loops, as one call may carry only a part of
 * them. Reading ends at the first failure or empty answer and returns what came, which readState
 * leaves to the record's reader to judge; writing treats either as failure.
 */
#include "Stream.h"

#include <algorithm>
#include <climits>

namespace vst3plugin {

size_t readStream(vst3::IBStream* stream, uint8_t* bytes, size_t room) {
    if (!stream) return 0;
    size_t done = 0;
    while (done < room) {
        const auto asked = static_cast<int32_t>(std::min<size_t>(room - done, INT32_MAX));
        int32_t got = 0;
        if (stream->read(bytes + done, asked, &got) != vst3::kResultOk || got <= 0) break;
        // A count above what was asked is cut, or room - done could wrap.
        done += static_cast<size_t>(std::min(got, asked));
    }
    return done;
}

bool writeStream(vst3::IBStream* stream, const uint8_t* bytes, size_t size) {
    if (!stream) return false;
    size_t done = 0;
    while (done < size) {
        const auto asked = static_cast<int32_t>(std::min<size_t>(size - done, INT32_MAX));
        int32_t wrote = 0;
        if (stream->write(const_cast<uint8_t*>(bytes + done), asked, &wrote) != vst3::kResultOk ||
            wrote <= 0)
            return false;
        done += static_cast<size_t>(std::min(wrote, asked));
    }
    return true;
}

bool readState(vst3::IBStream* stream, state_record::State* state) {
    uint8_t bytes[state_record::kSize + 1];  // a byte more, to tell a longer record
    const size_t size = readStream(stream, bytes, sizeof bytes);
    return state_record::read(bytes, size, state);
}

}  // namespace vst3plugin
