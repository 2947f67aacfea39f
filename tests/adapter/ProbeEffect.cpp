/*
 * Stands in for a real effect behind the VST 2 interface and logs the calls a host makes on it.
 * Setters, event batches, blocks and program calls each append one Call to a shared list in
 * arrival order, which of() filters by kind. The values and names they change feed the getters,
 * and last gives access to the newest instance.
 */
#include "ProbeEffect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace adaptertest {

ProbeEffect* ProbeEffect::last = nullptr;

ProbeEffect::ProbeEffect(audioMasterCallback master)
    : AudioEffectX(master, kNumPrograms, kNumParams) {
    setNumInputs(2);
    setNumOutputs(2);
    canProcessReplacing(true);
    for (int32_t i = 0; i < kNumParams; ++i) values[i] = 0.25f;
    for (int32_t p = 0; p < kNumPrograms; ++p) std::snprintf(names[p], kProgramNameSize, "P%d", p);
    last = this;
}

ProbeEffect::~ProbeEffect() {
    // Destroying an older instance leaves last on the newer one; destroying the newest gives null,
    // not the one before it.
    if (last == this) last = nullptr;
}

void ProbeEffect::setParameter(int32_t index, float value) {
    if (index >= 0 && index < kNumParams) values[index] = value;
    // An index out of range is logged too, though nothing is stored for it.
    Call c;
    c.kind = Call::Kind::set;
    c.index = index;
    c.value = value;
    calls.push_back(c);
}

float ProbeEffect::getParameter(int32_t index) {
    if (index < 0 || index >= kNumParams) return 0.0f;
    // A readout counts its own reads: the first returns 1, the second 2, whatever values holds.
    if (kParameters[index].kind == ParameterKind::readout)
        return static_cast<float>(++reads[index]);
    return values[index];
}

int32_t ProbeEffect::processEvents(VstEvents* events) {
    Call c;
    c.kind = Call::Kind::events;
    // The SDK declares this array with a short fixed length, so longer lists are reached through a
    // pointer to its first entry.
    VstEvent* const* list = &events->events[0];
    for (int32_t i = 0; i < events->numEvents; ++i) {
        const auto* e = reinterpret_cast<const VstMidiEvent*>(list[i]);
        if (e->type != kVstMidiType) continue;
        c.midi.push_back({e->deltaFrames, static_cast<uint8_t>(e->midiData[0]),
                          static_cast<uint8_t>(e->midiData[1]),
                          static_cast<uint8_t>(e->midiData[2])});
    }
    // One Call per batch, even when no MIDI event was in it.
    calls.push_back(c);
    return 1;
}

void ProbeEffect::processReplacing(float** inputs, float** outputs, int32_t frames) {
    Call c;
    c.kind = Call::Kind::block;
    c.frames = frames;
    if (const VstTimeInfo* t = getTimeInfo(0xFFFF)) c.time = *t;
    for (int ch = 0; ch < 2; ++ch) {
        c.inputs[ch] = inputs[ch];
        c.outputs[ch] = outputs[ch];
        for (int32_t i = 0; i < frames; ++i) {
            outputs[ch][i] = 2.0f * inputs[ch][i];
            c.inputPeak = std::max(c.inputPeak, std::fabs(inputs[ch][i]));
        }
        // Overwritten only after output and peak are taken; if a channel's input and output are
        // one buffer, its output ends as 99 too.
        for (int32_t i = 0; i < frames; ++i) inputs[ch][i] = 99.0f;
    }
    calls.push_back(c);
}

void ProbeEffect::setProgram(int32_t program) {
    // A refused program leaves no Call.
    if (!isProgram(program)) return;
    AudioEffectX::setProgram(program);
    for (int32_t i = 0; i < kNumParams; ++i)
        if (kParameters[i].kind == ParameterKind::user) values[i] = programValue(program);
    Call c;
    c.kind = Call::Kind::program;
    c.index = program;
    calls.push_back(c);
}

void ProbeEffect::setProgramName(char* name) {
    vst_strncpy(names[getProgram()], name, kProgramNameSize);
    Call c;
    c.kind = Call::Kind::rename;
    c.name = name;
    calls.push_back(c);
}

// Numbered, as the effect numbers some names: the host's record needs the name as stored.
void ProbeEffect::getProgramName(char* name) {
    // Program 3, not renamed, reads "P3 #3" here but "P3" through getProgramNameIndexed.
    std::snprintf(name, kProgramNameSize, "%s #%d", names[getProgram()], getProgram());
}

bool ProbeEffect::getProgramNameIndexed(int32_t, int32_t index, char* text) {
    if (!isProgram(index)) return false;
    vst_strncpy(text, names[index], kProgramNameSize);
    return true;
}

std::vector<Call> ProbeEffect::of(Call::Kind kind) const {
    std::vector<Call> out;
    for (const Call& c : calls)
        if (c.kind == kind) out.push_back(c);
    return out;
}

AEffect* probeEntry(audioMasterCallback master) {
    // A missing callback or a reported version of 0 yields null before anything is allocated.
    if (!master || master(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    return (new ProbeEffect(master))->getAeffect();
}

}  // namespace adaptertest
