// A state's bytes through the host's stream.
#pragma once

#include <cstddef>
#include <cstdint>

#include "StateRecord.h"
#include "Vst3Base.h"

namespace vst3plugin {

// Reads from where the stream stands to its end, or until room bytes are read: the count read.
// A stream may hand its bytes over in parts.
size_t readStream(vst3::IBStream* stream, uint8_t* bytes, size_t room);
// Writes the bytes where the stream stands; false unless all of them were written.
bool writeStream(vst3::IBStream* stream, const uint8_t* bytes, size_t size);
// The state record from where the stream stands to its end; false unless that is one record.
bool readState(vst3::IBStream* stream, state_record::State* state);

}  // namespace vst3plugin
