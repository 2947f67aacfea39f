/*
 * Runs the effect for the host, one process call at a time. A call's parameter queues and events
 * go into one Changes, which lives through every part of the call and remembers how far it has
 * been read; run hands each part's share to the core and mixes the bypass over the result. States
 * from the host wait in states_ until takeState gives them to the core: at the start of a call, on
 * a change of activity, or at once while inactive. The core exists from initialize to terminate;
 * setupProcessing is refused while active, and frames are processed only while active.
 */
#include "Processor.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "ClassIds.h"
#include "HeardEffect.h"
#include "MyVstMain.h"
#include "Params.h"
#include "Stream.h"
#include "Text.h"

namespace vst3plugin {

using namespace vst3;

namespace {

// These index busOn_ and the names in getBusInfo, so all three must keep one order.
constexpr int kAudioIn = 0, kAudioOut = 1, kEventsIn = 2;

// Which of busOn_ a bus is; -1 for none of ours.
int busOf(MediaType type, BusDirection dir, int32_t index) {
    if (index != 0) return -1;
    if (type == kAudio) return dir == kInput ? kAudioIn : dir == kOutput ? kAudioOut : -1;
    return type == kEvent && dir == kInput ? kEventsIn : -1;
}

}  // namespace

// The call's parameter changes and note events, one at a time in the order of their offsets.
// At one offset a program change comes first, then the parameters (the core puts those in index
// order), then the notes. The bypass's points are read on their own, as the frames are mixed.
class Processor::Changes {
public:
    // Reads the first point of each queue ahead, so that feed can compare them. Queues for ids
    // that the host may not set are dropped, as are those beyond kRoom.
    Changes(ProcessData& data, bool events) {
        // A call of no frames gives 0 rather than -1, as clamp needs an upper bound no lower than
        // its 0.
        const int32_t last = std::max(data.numSamples - 1, 0);
        // Stored before readEvent below, which limits the event's offset by it.
        last_ = last;
        if (IParameterChanges* changes = data.inputParameterChanges) {
            const int32_t count = changes->getParameterCount();
            for (int32_t i = 0; i < count; ++i) {
                IParamValueQueue* queue = changes->getParameterData(i);
                if (!queue) continue;
                const ParamID id = queue->getParameterId();
                const int32_t index = params::indexOf(id);
                if (id == params::kBypass) {
                    bypass_ = {queue, id, 0, queue->getPointCount(), 0, 0.0, kParameter};
                    bypass_.read(last);
                } else if ((id == params::kProgramChange || params::isSetting(index)) &&
                           queues_ < kRoom) {
                    Queue& q = queue_[queues_++];
                    q = {queue,
                         id,
                         0,
                         queue->getPointCount(),
                         0,
                         0.0,
                         id == params::kProgramChange ? kProgram : kParameter};
                    q.read(last);
                }
            }
        }
        if (events && data.inputEvents) {
            events_ = data.inputEvents;
            eventCount_ = events_->getEventCount();
            readEvent();
        }
    }

    // Hands every change and note before frame end (all of them when last) to the core.
    void feed(adapter::Core& core, int32_t from, int32_t end, bool last) {
        // A merge: each round takes the earliest of the queues' next points and the next event.
        // before is strict, so of two parameter points at one offset the one whose queue came
        // first wins. At offset 10 a program, a parameter and a note go out in that order, by
        // their ranks 0, 1 and 2.
        for (;;) {
            int best = -1;  // a queue, or kRoom for the next event
            for (int q = 0; q < queues_; ++q)
                if (queue_[q].point < queue_[q].count &&
                    (best < 0 || before(queue_[q].at(), queue_[best].at())))
                    best = q;
            if (event_ < eventCount_ &&
                (best < 0 || before({eventOffset_, kNote}, queue_[best].at())))
                best = kRoom;
            if (best < 0) return;
            const int32_t offset = best == kRoom ? eventOffset_ : queue_[best].offset;
            if (!last && offset >= end) return;
            // The core counts frames from the start of the part: offset 1500 in a part from 1024
            // is frame 476.
            const auto frame = static_cast<uint32_t>(offset - from);
            if (best == kRoom) {
                note(core, frame);
                ++event_;
                readEvent();
                continue;
            }
            Queue& q = queue_[best];
            if (q.rank == kProgram) {
                const int32_t program = params::programOf(q.value);
                if (program != core.program()) core.program(frame, program);
            } else {
                const auto index = static_cast<int32_t>(q.id);
                core.parameter(frame, index, params::toValue(index, q.value));
            }
            ++q.point;
            q.read(last_);
        }
    }

    // Mixes frames from to end of the part towards the bypass's points there (all when last).
    void mixBypass(Bypass& bypass, float* const out[2], const float* const dry[2], int32_t from,
                   int32_t end, bool last) {
        // Frames before a point are mixed with the switch as it was, those from the point on with
        // its new setting. In a part from 0 to 512, a point at 200 with value 1 mixes 200 frames,
        // then sets the bypass, and the final mix covers the other 312.
        int32_t done = from;
        while (bypass_.point < bypass_.count && (last || bypass_.offset < end)) {
            const int32_t at = std::clamp(bypass_.offset, done, end);
            bypass.mix(out, dry, done - from, at - from);
            done = at;
            bypass.set(bypass_.value >= 0.5);
            ++bypass_.point;
            bypass_.read(last_);
        }
        bypass.mix(out, dry, done - from, end - from);
    }
    // The bypass's points before end (all when last) with no frames to mix: the switch alone.
    void switchBypass(Bypass& bypass, int32_t end, bool last) {
        while (bypass_.point < bypass_.count && (last || bypass_.offset < end)) {
            bypass.set(bypass_.value >= 0.5);
            ++bypass_.point;
            bypass_.read(last_);
        }
    }
    // Whether the bypass has a point before end.
    bool bypassSwitches(int32_t end) const {
        return bypass_.point < bypass_.count && bypass_.offset < end;
    }

private:
    enum Rank { kProgram, kParameter, kNote };
    struct At {
        int32_t offset;
        int rank;
    };
    static bool before(const At& a, const At& b) {
        return a.offset < b.offset || (a.offset == b.offset && a.rank < b.rank);
    }
    // One of the host's queues with its next point read ahead: offset and value hold only while
    // point is below count. Reaching count marks the queue as used up.
    struct Queue {
        IParamValueQueue* queue = nullptr;
        ParamID id = 0;
        int32_t point = 0, count = 0;
        int32_t offset = 0;
        double value = 0.0;
        int rank = kParameter;
        At at() const { return {offset, rank}; }
        // The point at point, skipping those the queue will not give; offsets within the call.
        void read(int32_t last) {
            // A refused point is passed over; if all the rest are refused, point ends at count and
            // the queue drops out of the merge.
            for (; point < count; ++point) {
                int32_t o = 0;
                ParamValue v = 0.0;
                if (queue->getPoint(point, o, v) != kResultOk) continue;
                // An offset beyond the call moves to its nearest frame: 600 in a call of 512
                // frames becomes 511.
                offset = std::clamp(o, 0, last);
                value = v;
                return;
            }
        }
    };

    // Finds the next note from event_ on and leaves it in noteEvent_. It stops at that event
    // without passing it, so feed must step event_ before calling again, or the same note would
    // come twice.
    void readEvent() {
        for (; event_ < eventCount_; ++event_) {
            if (events_->getEvent(event_, noteEvent_) != kResultOk) continue;
            if (noteEvent_.busIndex != 0) continue;
            if (noteEvent_.type != Event::kNoteOnEvent && noteEvent_.type != Event::kNoteOffEvent)
                continue;
            eventOffset_ = std::clamp(noteEvent_.sampleOffset, 0, last_);
            return;
        }
    }
    void note(adapter::Core& core, uint32_t frame) const {
        const Event& e = noteEvent_;
        if (e.type == Event::kNoteOnEvent)
            core.note(frame, true, e.noteOn.channel, e.noteOn.pitch, e.noteOn.velocity);
        else
            core.note(frame, false, e.noteOff.channel, e.noteOff.pitch, e.noteOff.velocity);
    }

    static constexpr int kRoom = params::kCount;  // a queue for each parameter the host knows
    Queue queue_[kRoom];
    int queues_ = 0;
    Queue bypass_;
    IEventList* events_ = nullptr;
    int32_t event_ = 0, eventCount_ = 0, eventOffset_ = 0;
    Event noteEvent_{};
    int32_t last_ = 0;
};

// A second initialize without terminate in between is refused and leaves the present core as it
// was. A later failure drops the new core, so that initialize can be tried again.
tresult Processor::initialize(FUnknown*) {
    if (core_) return kResultFalse;
    {
        const HeardEffect heard;
        core_ = adapter::Core::create(&main_plugin, "Brakvane VST 3 processor");
    }
    if (!core_ || !core_->setup(44100.0, largestBlock_)) {
        core_.reset();
        return kInternalError;
    }
    // Both channels share one array, the second from largestBlock_ on, as run splits it. size_t
    // keeps the product from wrapping at 32 bits, and nothrow turns a lack of memory into a result
    // code instead of an exception.
    dry_.reset(new (std::nothrow) float[2 * size_t{largestBlock_}]);
    if (!dry_) {
        core_.reset();
        return kOutOfMemory;
    }
    bypass_.setup(44100.0);
    return kResultOk;
}

tresult Processor::terminate() {
    if (core_ && active_) core_->deactivate();
    active_ = false;
    core_.reset();
    return kResultOk;
}

tresult Processor::getControllerClassId(TUID classId) {
    // sizeof names the type because classId, an array parameter, is a pointer here, and its own
    // size would be a pointer's.
    std::memcpy(classId, kControllerClass.bytes, sizeof(TUID));
    return kResultOk;
}

tresult Processor::setIoMode(IoMode) { return kResultOk; }

int32_t Processor::getBusCount(MediaType type, BusDirection dir) {
    return busOf(type, dir, 0) >= 0 ? 1 : 0;
}

tresult Processor::getBusInfo(MediaType type, BusDirection dir, int32_t index, BusInfo& bus) {
    const int which = busOf(type, dir, index);
    if (which < 0) return kInvalidArgument;
    bus = BusInfo{};
    bus.mediaType = type;
    bus.direction = dir;
    bus.channelCount = which == kEventsIn ? 16 : 2;  // an event bus counts its MIDI channels
    const char* names[] = {"Stereo In", "Stereo Out", "MIDI In"};
    toUtf16(names[which], bus.name, 128);
    bus.busType = kMain;
    bus.flags = BusInfo::kDefaultActive;
    return kResultOk;
}

tresult Processor::getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) {
    if (inInfo.mediaType != kAudio || inInfo.busIndex != 0) return kResultFalse;
    outInfo = {kAudio, 0, inInfo.channel};
    return kResultOk;
}

tresult Processor::activateBus(MediaType type, BusDirection dir, int32_t index, TBool state) {
    const int which = busOf(type, dir, index);
    if (which < 0) return kInvalidArgument;
    // The next process call looks at this: a bus switched off counts as silent input, no output or
    // no notes.
    busOn_[which] = state != 0;
    return kResultOk;
}

// Only a change of activity does anything here. A waiting state goes in before the core starts; on
// stopping it goes in after the core is deactivated, as no block will come to take it. Clearing
// readoutsSent_ makes the next call send the readouts whether they changed or not.
tresult Processor::setActive(TBool state) {
    if (!core_) return kNotInitialized;
    if (state && !active_) {
        takeState();
        bypass_.settle();
        readoutsSent_ = false;
        core_->activate();
    } else if (!state && active_) {
        core_->deactivate();
        takeState();
    }
    active_ = state != 0;
    return kResultOk;
}

void Processor::takeState() {
    state_record::State state;
    uint32_t number = 0;
    if (!states_.take(&state, &number)) return;
    core_->restore(0, state);
    states_.applied(number);
}

tresult Processor::setState(IBStream* stream) {
    if (!core_) return kNotInitialized;
    state_record::State state;
    if (!readState(stream, &state)) return kResultFalse;
    states_.post(state);
    if (!active_) takeState();  // no block runs meanwhile
    return kResultOk;
}

tresult Processor::getState(IBStream* stream) {
    if (!core_) return kNotInitialized;
    state_record::State state;
    // A state still waiting goes before the core's own: a host that saves right after a restore
    // gets that state, not the one about to be replaced.
    if (!states_.waiting(&state)) state = core_->capture();
    uint8_t bytes[state_record::kSize];
    state_record::write(state, bytes);
    return writeStream(stream, bytes, sizeof bytes) ? kResultOk : kResultFalse;
}

tresult Processor::setBusArrangements(SpeakerArrangement* inputs, int32_t numIns,
                                      SpeakerArrangement* outputs, int32_t numOuts) {
    const bool stereo = numIns == 1 && numOuts == 1 && inputs && outputs &&
                        inputs[0] == SpeakerArr::kStereo && outputs[0] == SpeakerArr::kStereo;
    return stereo ? kResultTrue : kResultFalse;  // the host reads back stereo
}

tresult Processor::getBusArrangement(BusDirection dir, int32_t index, SpeakerArrangement& arr) {
    if (busOf(kAudio, dir, index) < 0) return kInvalidArgument;
    arr = SpeakerArr::kStereo;
    return kResultOk;
}

tresult Processor::canProcessSampleSize(int32_t symbolicSampleSize) {
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

tresult Processor::setupProcessing(ProcessSetup& setup) {
    if (!core_) return kNotInitialized;
    // While active, process may be using the core's setup and dry_, which this method replaces.
    if (active_ || setup.symbolicSampleSize != kSample32) return kResultFalse;
    if (setup.maxSamplesPerBlock <= 0 ||
        !core_->setup(setup.sampleRate, static_cast<uint32_t>(setup.maxSamplesPerBlock)))
        return kInvalidArgument;
    bypass_.setup(setup.sampleRate);
    const uint32_t block = core_->maxBlock();
    if (block != largestBlock_) {
        // Held in a local until it exists: on failure dry_ and largestBlock_ still fit each other.
        std::unique_ptr<float[]> dry(new (std::nothrow) float[2 * size_t{block}]);
        if (!dry) return kOutOfMemory;  // the parts stay as long as the buffer
        dry_ = std::move(dry);
        largestBlock_ = block;
    }
    return kResultOk;
}

tresult Processor::setProcessing(TBool) { return kResultOk; }

uint32_t Processor::getProcessContextRequirements() {
    using R = IProcessContextRequirements;
    // These cover the musical fields that run reads from the context; a field added there may need
    // its flag here.
    return R::kNeedProjectTimeMusic | R::kNeedBarPositionMusic | R::kNeedTempo |
           R::kNeedTimeSignature | R::kNeedTransportState;
}

tresult Processor::process(ProcessData& data) {
    if (!core_) return kNotInitialized;
    if (data.symbolicSampleSize != kSample32 || data.numSamples < 0) return kInvalidArgument;
    // A call of no frames is let through while inactive too, so that a host can pass changes on
    // without audio.
    if (data.numSamples > 0 && !active_) return kNotInitialized;

    // The buses' channels; an input a host marks silent is silence, whatever its buffer holds.
    float* in[2] = {};
    float* out[2] = {};
    if (busOn_[kAudioIn] && data.numInputs > 0 && data.inputs && data.inputs[0].numChannels >= 2 &&
        data.inputs[0].channelBuffers32)
        for (int c = 0; c < 2; ++c)
            if (!(data.inputs[0].silenceFlags & (uint64_t{1} << c)))
                in[c] = data.inputs[0].channelBuffers32[c];
    // Both channel pointers are tested here, so that in run out[0] alone tells whether there is an
    // output.
    AudioBusBuffers* const outBus =
        busOn_[kAudioOut] && data.numOutputs > 0 && data.outputs &&
                data.outputs[0].numChannels >= 2 && data.outputs[0].channelBuffers32 &&
                data.outputs[0].channelBuffers32[0] && data.outputs[0].channelBuffers32[1]
            ? &data.outputs[0]
            : nullptr;
    if (outBus)
        for (int c = 0; c < 2; ++c) out[c] = outBus->channelBuffers32[c];

    Changes changes(data, busOn_[kEventsIn]);
    const int32_t frames = data.numSamples;
    // The end test comes last so that a call of no frames still makes one run, which passes its
    // changes on. With a largestBlock_ of 1024, 2500 frames run as 0 to 1024, 1024 to 2048 and
    // 2048 to 2500.
    for (int32_t from = 0;;) {
        const int32_t to = from + std::min(frames - from, static_cast<int32_t>(largestBlock_));
        run(data, in, out, from, to, changes);
        from = to;
        if (from >= frames) break;
    }
    sendReadouts(data.outputParameterChanges);

    if (outBus && frames > 0) {
        // Bit c stands for channel c: a silent second channel alone gives 2.
        outBus->silenceFlags = 0;
        for (int c = 0; c < 2; ++c)
            if (std::all_of(out[c], out[c] + frames, [](float s) { return s == 0.0f; }))
                outBus->silenceFlags |= uint64_t{1} << c;
    }
    return kResultOk;
}

void Processor::run(ProcessData& data, float* const in[2], float* const out[2], int32_t from,
                    int32_t to, Changes& changes) {
    const bool first = from == 0;
    const bool last = to >= data.numSamples;
    const uint32_t frames = static_cast<uint32_t>(to - from);
    // The input a bypass fades to, kept before the effect's output may overwrite it in place.
    const bool fading =
        out[0] && (!bypass_.quiet() || changes.bypassSwitches(last ? INT32_MAX : to));
    float* const dry[2] = {dry_.get(), dry_.get() + largestBlock_};
    // Needed while a fade runs or when a bypass point falls in this part; the last part looks as
    // far as INT32_MAX, as it uses up the points left. A silent input is kept as zeros, so the
    // bypass then fades to silence.
    if (fading)
        for (int c = 0; c < 2; ++c) {
            if (in[c])
                std::memcpy(dry[c], in[c] + from, sizeof(float) * frames);
            else
                std::memset(dry[c], 0, sizeof(float) * frames);
        }

    float* const inputs[2] = {in[0] ? in[0] + from : nullptr, in[1] ? in[1] + from : nullptr};
    float* const outputs[2] = {out[0] ? out[0] + from : nullptr, out[1] ? out[1] + from : nullptr};
    core_->beginRun(inputs, outputs, frames);
    // Only the first part takes a state and the transport, both at frame 0 and before feed, so
    // that the call's own changes land on top of the restored state.
    if (first) {
        takeState();
        if (const ProcessContext* context = data.processContext) {
            using C = ProcessContext;
            // Fields that the host does not mark valid keep QuarterPosition's defaults.
            adapter::QuarterPosition p;
            p.frame = static_cast<double>(context->projectTimeSamples);
            p.playing = (context->state & C::kPlaying) != 0;
            if (context->state & C::kProjectTimeMusicValid) p.quarters = context->projectTimeMusic;
            if (context->state & C::kBarPositionValid) p.barStart = context->barPositionMusic;
            if (context->state & C::kTempoValid) p.tempo = context->tempo;
            if (context->state & C::kTimeSigValid) {
                p.numerator = context->timeSigNumerator;
                p.denominator = context->timeSigDenominator;
            }
            core_->place(0, p);
        } else {
            core_->forgetPosition(0);
        }
    }
    changes.feed(*core_, from, to, last);
    core_->endRun();

    if (fading) {
        float* const mixed[2] = {out[0] + from, out[1] + from};
        const float* const input[2] = {dry[0], dry[1]};
        changes.mixBypass(bypass_, mixed, input, from, to, last);
    } else {
        // With an output, no bypass point can be due here, or fading would be true; the loop has
        // work only when there is no output.
        changes.switchBypass(bypass_, to, last);
        if (!out[0]) bypass_.settle();  // nothing heard to fade
    }
}

void Processor::sendReadouts(IParameterChanges* changes) {
    if (!changes) return;
    for (int32_t i = 0; i < kNumParams; ++i) {
        if (!params::isReadout(i)) continue;
        const double n = params::toNormalized(i, core_->readout(i));
        // An exact comparison serves, as an unchanged readout gives the same double each time.
        if (readoutsSent_ && n == readoutSent_[i]) continue;
        int32_t at = 0;
        IParamValueQueue* queue = changes->addParameterData(static_cast<ParamID>(i), at);
        if (!queue || queue->addPoint(0, n, at) != kResultOk) continue;
        readoutSent_[i] = n;
    }
    readoutsSent_ = true;
}

}  // namespace vst3plugin
