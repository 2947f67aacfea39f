/*
 * Drives a VST 2 effect through runs of frames that its events cut into stretches. beginRun stores
 * the host's buffers, each event handler moves the run to its frame with advanceTo where the event
 * needs a split, and endRun processes the rest. The handlers share done_, the frames already
 * processed, and sent_, the values the effect was last given or found to hold, which decide what
 * still has to reach the effect. setup must succeed before activate and the first run, because it
 * allocates the buffers and sets block_, which process divides the run by.
 */
#include "Core.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "AboutHost.h"

namespace adapter {

namespace {

// The core whose effect the entry function is creating on this thread: the effect calls back
// before the core can know its structure.
thread_local Core* creating = nullptr;

const char* const kHostCanDo[] = {"sendVstEvents", "sendVstMidiEvent", "sendVstTimeInfo",
                                  "startStopProcess"};

// Comparing bits rather than floats makes a NaN equal to the same NaN, so it is not sent again and
// again, and makes 0.0 and -0.0 two different values.
uint32_t bitsOf(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

bool isUserParameter(int32_t index) { return kParameters[index].kind == ParameterKind::user; }
bool isReadout(int32_t index) { return kParameters[index].kind == ParameterKind::readout; }

}  // namespace

std::unique_ptr<Core> Core::create(EntryFunction entry, const char* hostProduct) {
    if (!entry) return nullptr;
    std::unique_ptr<Core> core(new (std::nothrow) Core(hostProduct));
    if (!core) return nullptr;

    // The effect's user field cannot name the core until entry returns, so hostCallback finds it
    // here meanwhile. Being thread-local, it keeps creations on different threads apart.
    creating = core.get();
    AEffect* effect = entry(&Core::hostCallback);
    creating = nullptr;
    if (!effect) return nullptr;
    // Rejection happens before effect_ is set, so the effect is closed here once and the
    // destructor, finding effect_ null, does not close it again.
    if (effect->magic != kEffectMagic || effect->numInputs != 2 || effect->numOutputs != 2 ||
        effect->numParams < kNumParams || !effect->processReplacing ||
        !(effect->flags & effFlagsCanReplacing)) {
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
        return nullptr;
    }
    // This has to come before effOpen: creating is null again by now, and a callback during the
    // opening finds the core only through user.
    effect->user = core.get();
    core->effect_ = effect;
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    return core;
}

// transport_ reads sampleRate_, which works because sampleRate_ is declared before it in the class
// and so has its default by then.
Core::Core(const char* hostProduct) : hostProduct_(hostProduct), transport_(sampleRate_) {}

Core::~Core() {
    if (effect_) effect_->dispatcher(effect_, effClose, 0, 0, nullptr, 0.0f);
}

bool Core::setup(double sampleRate, uint32_t maxBlock) {
    // Written as a negated range so that a NaN, which fails both comparisons, is refused too. The
    // upper limit is FLT_MAX because effSetSampleRate carries the rate as a float.
    if (active_ || !(sampleRate > 0.0 && sampleRate <= FLT_MAX) || maxBlock == 0) return false;
    const uint32_t block = std::min(maxBlock, kLargestBlock);
    if (block != block_ || !buffers_) {
        // Four channels of block_ frames in one allocation, split up by process. It is made before
        // any member changes, so a failure leaves the earlier setup whole.
        std::unique_ptr<float[]> buffers(new (std::nothrow) float[4 * size_t{block}]());
        if (!buffers) return false;
        buffers_ = std::move(buffers);
        block_ = block;
    }
    sampleRate_ = sampleRate;
    transport_ = Transport(sampleRate);
    effect_->dispatcher(effect_, effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    effect_->dispatcher(effect_, effSetBlockSize, 0, block_, nullptr, 0.0f);
    readValues();
    return true;
}

// Brings sent_ back in line with the effect. Without it, parameter would compare against old
// values and could drop a change that the effect still needs.
void Core::readValues() {
    for (int32_t i = 0; i < kNumParams; ++i)
        if (isUserParameter(i)) sent_[i] = effect_->getParameter(effect_, i);
}

intptr_t VSTCALLBACK Core::hostCallback(AEffect* effect, int32_t opcode, int32_t, intptr_t value,
                                        void* ptr, float) {
    if (opcode == audioMasterVersion) return 2400;
    // An effect without its user field set falls back to creating, which is null outside create,
    // so such a call is answered with 0.
    Core* core = effect && effect->user ? static_cast<Core*>(effect->user) : creating;
    return core ? core->answer(opcode, value, ptr) : 0;
}

intptr_t Core::answer(int32_t opcode, intptr_t, void* ptr) {
    intptr_t about = 0;
    if (vsthost::answerAboutHost(opcode, ptr, hostProduct_, kHostCanDo, &about)) return about;
    switch (opcode) {
        // The effect gets the address of time_ itself, which process refills before each block
        // while the transport is known.
        case audioMasterGetTime: return transport_.known() ? reinterpret_cast<intptr_t>(&time_) : 0;
        case audioMasterWantMidi: return 1;
        case audioMasterGetSampleRate:
            // The limit keeps lround within a 32-bit long, the size it has on Windows.
            return sampleRate_ < 2147483647.0 ? std::lround(sampleRate_) : 2147483647;
        case audioMasterGetBlockSize: return block_;
        default: return 0;
    }
}

void Core::activate() {
    if (active_) return;
    transport_.reset();
    midiCount_ = 0;
    untilReadout_ = 0.0;  // the first run shows the readouts
    effect_->dispatcher(effect_, effMainsChanged, 0, 1, nullptr, 0.0f);
    effect_->dispatcher(effect_, effStartProcess, 0, 0, nullptr, 0.0f);
    active_ = true;
}

void Core::deactivate() {
    if (!active_) return;
    effect_->dispatcher(effect_, effStopProcess, 0, 0, nullptr, 0.0f);
    effect_->dispatcher(effect_, effMainsChanged, 0, 0, nullptr, 0.0f);
    active_ = false;
}

// Only the pointers are kept, so the host's buffers must stay valid until endRun.
void Core::beginRun(float* const inputs[2], float* const outputs[2], uint32_t frames) {
    for (int c = 0; c < 2; ++c) {
        inputs_[c] = inputs[c];
        outputs_[c] = outputs[c];
    }
    runFrames_ = frames;
    done_ = 0;
}

uint32_t Core::at(uint32_t frame) const {
    // An event never lands past the last frame, so at least one frame is left for endRun. In a run
    // of 64 with 10 done, frame 5 becomes 10 and frame 100 becomes 63. Once a run has ended the
    // result is done_, which makes advanceTo do nothing between runs.
    const uint32_t last = runFrames_ > 0 ? runFrames_ - 1 : 0;
    return std::max(done_, std::min(frame, last));
}

void Core::advanceTo(uint32_t frame) {
    // Events at the frame already reached return here, so changes that meet there gather in
    // waiting_ and are applied together later.
    if (frame <= done_) return;
    applyParameters();
    process(done_, frame, false);
    done_ = frame;
}

void Core::parameter(uint32_t frame, int32_t index, float value) {
    if (!isParameter(index) || !isUserParameter(index)) return;
    // The value the effect will hold there: a change to it is none, and splits nothing, unless
    // the core follows the effect, which may set the value off before this change is applied.
    const float there = isWaiting_[index] ? waiting_[index] : sent_[index];
    if (bitsOf(value) == bitsOf(there) && !follower_) return;
    // Frames before the change are processed first, with the older waiting changes applied. Only
    // then may the new value take the slot, or it would replace one that belongs to an earlier
    // frame.
    advanceTo(at(frame));
    waiting_[index] = value;
    isWaiting_[index] = true;
    anyWaiting_ = true;
}

void Core::applyParameters() {
    if (!anyWaiting_) return;
    for (int32_t i = 0; i < kNumParams; ++i) {
        if (!isWaiting_[i]) continue;
        isWaiting_[i] = false;
        // A waiting change may have been taken back at the same frame: with 0.2 sent and 0.5
        // waiting, a new 0.2 replaces the 0.5 and is dropped here without a call.
        if (bitsOf(waiting_[i]) == bitsOf(sent_[i])) continue;
        sent_[i] = waiting_[i];
        effect_->setParameter(effect_, i, waiting_[i]);
        if (follower_) followSetOff(i);
    }
    anyWaiting_ = false;
}

void Core::follow(SetOff* setOff) {
    follower_ = setOff;
    readValues();
}

void Core::followSetOff(int32_t index) {
    for (int32_t i = 0; i < kNumParams; ++i) {
        if (i == index || !isUserParameter(i)) continue;
        const float now = effect_->getParameter(effect_, i);
        if (bitsOf(now) == bitsOf(sent_[i])) continue;
        // Stored even when a change of this setting is waiting, so that applyParameters compares
        // that change with what the effect holds now.
        sent_[i] = now;
        // A change waiting here is applied after this one, or is none now.
        if (!isWaiting_[i]) follower_->setOff(done_, i, now);
    }
}

void Core::position(uint32_t frame, const PositionUpdate& update) {
    // The split comes first, so that frames before the update still run with the old transport.
    advanceTo(at(frame));
    transport_.update(update);
}

void Core::place(uint32_t frame, const QuarterPosition& position) {
    advanceTo(at(frame));
    transport_.place(position);
}

void Core::forgetPosition(uint32_t frame) {
    advanceTo(at(frame));
    transport_.reset();
}

void Core::program(uint32_t frame, int32_t program) {
    if (!isProgram(program)) return;
    advanceTo(at(frame));
    // When frame is the one already reached, advanceTo does nothing and changes may still wait.
    // Left waiting, they would be applied after the program and overwrite its values.
    applyParameters();
    effect_->dispatcher(effect_, effSetProgram, 0, program, nullptr, 0.0f);
    readValues();
}

void Core::restore(uint32_t frame, const state_record::State& state) {
    if (!isProgram(state.program)) return;
    advanceTo(at(frame));
    applyParameters();
    // The program is selected first, because the name and the values that follow are meant for it
    // and selecting it sets values of its own.
    effect_->dispatcher(effect_, effSetProgram, 0, state.program, nullptr, 0.0f);
    char name[kProgramNameSize];
    std::memcpy(name, state.name, sizeof name);
    name[sizeof name - 1] = 0;
    effect_->dispatcher(effect_, effSetProgramName, 0, 0, name, 0.0f);
    for (int32_t i = 0; i < kNumParams; ++i)
        if (state_record::restoresValue(i)) effect_->setParameter(effect_, i, state.values[i]);
    readValues();
}

int32_t Core::program() const {
    return static_cast<int32_t>(effect_->dispatcher(effect_, effGetProgram, 0, 0, nullptr, 0.0f));
}

state_record::State Core::capture() const {
    state_record::State state;
    state.program = program();
    // The name as stored, which effGetProgramName may number.
    effect_->dispatcher(effect_, effGetProgramNameIndexed, state.program, 0, state.name, 0.0f);
    state.name[sizeof state.name - 1] = 0;
    for (int32_t i = 0; i < kNumParams; ++i)
        if (state_record::keepsValue(i)) state.values[i] = effect_->getParameter(effect_, i);
    return state;
}

void Core::midi(uint32_t frame, const uint8_t* bytes, uint32_t size) {
    // Channel messages: what VstMidiEvent carries.
    if (size < 1 || size > 3 || bytes[0] < 0x80 || bytes[0] >= 0xF0) return;
    if (midiCount_ == kEventRoom) {
        // Full: the waiting messages go now, ahead of the block they belong to, after the
        // changes that wait at the frame the run has got to.
        applyParameters();
        const uint32_t next = std::min(block_, runFrames_ - done_);
        // Passing true empties the queue whatever the frames, so a slot is free below. Messages
        // beyond this block are held to its last frame: with block_ 512 and nothing done, one at
        // frame 700 goes out at 511.
        sendMidi(done_, next, true);
    }
    VstMidiEvent& e = midi_[midiCount_];
    e = VstMidiEvent{};
    e.type = kVstMidiType;
    e.byteSize = sizeof(VstMidiEvent);
    for (uint32_t i = 0; i < size; ++i) e.midiData[i] = static_cast<char>(bytes[i]);
    // Storing a message does not advance the run, so MIDI never splits a block.
    midiFrame_[midiCount_] = at(frame);
    ++midiCount_;
}

void Core::note(uint32_t frame, bool on, int channel, int key, double velocity) {
    if (channel < 0 || channel > 15 || key < 0 || key > 127) return;
    const double v = std::clamp(velocity, 0.0, 1.0) * 127.0;  // a NaN stays a NaN: no velocity
    uint8_t byte = v >= 0.0 ? static_cast<uint8_t>(std::lround(v)) : 0;
    // In MIDI a note-on with velocity 0 means note-off. A velocity of 0.001 gives 0.127, which
    // rounds to 0 and is raised to 1 here.
    if (on && byte == 0 && v > 0.0) byte = 1;
    const uint8_t message[3] = {static_cast<uint8_t>((on ? 0x90 : 0x80) | channel),
                                static_cast<uint8_t>(key), byte};
    midi(frame, message, 3);
}

void Core::endRun() {
    applyParameters();
    // Called even for a run of no frames, so that waiting messages are still delivered.
    process(done_, runFrames_, true);
    done_ = runFrames_;
    showReadouts(runFrames_);
}

void Core::sendMidi(uint32_t blockStart, uint32_t blockFrames, bool all) {
    auto* list = reinterpret_cast<VstEvents*>(eventList_);
    VstEvent** slots = &list->events[0];  // the entries past the declared two follow in the block
    const uint32_t end = blockStart + blockFrames;
    const uint32_t lastDelta = blockFrames > 0 ? blockFrames - 1 : 0;
    int32_t count = 0;
    for (int32_t i = 0; i < midiCount_; ++i) {
        if (!all && midiFrame_[i] >= end) continue;
        const uint32_t delta = midiFrame_[i] > blockStart ? midiFrame_[i] - blockStart : 0;
        // Held within the block: for a block of 32 frames from 64, a message at 70 gets 6, and one
        // at 100, sent because of all, gets 31 instead of 36.
        midi_[i].deltaFrames = static_cast<int32_t>(std::min(delta, lastDelta));
        slots[count++] = reinterpret_cast<VstEvent*>(&midi_[i]);
    }
    if (count == 0) return;
    list->numEvents = count;
    list->reserved = 0;
    effect_->dispatcher(effect_, effProcessEvents, 0, 0, list, 0.0f);
    // Those that belong to a later block wait, in their order.
    int32_t kept = 0;
    for (int32_t i = 0; i < midiCount_; ++i)
        if (!all && midiFrame_[i] >= end) {
            // Moved down only after the dispatcher call, since the list's slots point into midi_.
            midi_[kept] = midi_[i];
            midiFrame_[kept] = midiFrame_[i];
            ++kept;
        }
    midiCount_ = kept;
}

void Core::process(uint32_t from, uint32_t to, bool last) {
    float* const in[2] = {buffers_.get(), buffers_.get() + block_};
    float* const spare[2] = {buffers_.get() + 2 * block_, buffers_.get() + 3 * block_};
    do {
        // With block_ 512, a stretch of 1200 frames runs as 512, 512 and 176. Only the final part
        // of the run flushes all messages.
        const uint32_t n = std::min(to - from, block_);
        // A host hands over a block's events before its audio.
        sendMidi(from, n, last && from + n == to);
        if (n > 0) {
            // Both channels are copied before the effect writes any output, so the host may pass
            // the same buffers for input and output.
            for (int c = 0; c < 2; ++c) {
                if (inputs_[c])
                    std::memcpy(in[c], inputs_[c] + from, sizeof(float) * n);
                else
                    std::memset(in[c], 0, sizeof(float) * n);
            }
            float* out[2];
            for (int c = 0; c < 2; ++c) out[c] = outputs_[c] ? outputs_[c] + from : spare[c];
            if (transport_.known()) time_ = transport_.next();
            float* inputs[2] = {in[0], in[1]};
            effect_->processReplacing(effect_, inputs, out, static_cast<int32_t>(n));
            transport_.advance(n);
        }
        from += n;
    } while (from < to);
}

void Core::showReadouts(uint32_t frames) {
    // As a screen shows them: read at its rate, however long the blocks; MIDI activity falls
    // with each read.
    const double interval = std::max(1.0, sampleRate_ / kDisplayRate);
    untilReadout_ -= frames;
    while (untilReadout_ <= 0.0) {
        for (int32_t i = 0; i < kNumParams; ++i)
            if (isReadout(i)) shown_[i] = effect_->getParameter(effect_, i);
        // Adding the interval keeps the remainder, so the average rate holds: after a first run of
        // 512 frames, 1088 are left. A run of 4000 from zero reads three times and leaves 800.
        untilReadout_ += interval;
    }
}

float Core::value(int32_t index) const {
    if (!isParameter(index)) return 0.0f;
    // A change still waiting does not show here until applyParameters has given it to the effect.
    return isReadout(index) ? shown_[index] : sent_[index];
}

}  // namespace adapter
