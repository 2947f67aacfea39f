#include "MyVst.h"

// Any note-on with a velocity above 0, on any channel, raises the MIDI activity to 1.0.
int32_t MyVst::processEvents(VstEvents* events) {
    // The list is declared with two entries and carries numEvents: index from its first entry.
    VstEvent* const* const list = &events->events[0];
    for (int32_t i = 0; i < events->numEvents; ++i) {
        const VstEvent* event = list[i];
        if (!event || event->type != kVstMidiType) continue;
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
        const int status = midi->midiData[0] & 0xF0;
        const int velocity = midi->midiData[2] & 0x7F;
        if (status == 0x90 && velocity > 0) fMidiActivity = 1.0f;
    }
    return 1;
}
