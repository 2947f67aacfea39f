// The processor's side of an effect: its buses, its state, the setup before processing and the
// data of one process call with the host's transport.
#pragma once

#include "Vst3Base.h"
#include "Vst3Events.h"
#include "Vst3Factory.h"

namespace vst3 {

enum MediaTypes : int32_t { kAudio = 0, kEvent = 1 };
enum BusDirections : int32_t { kInput = 0, kOutput = 1 };
enum BusTypes : int32_t { kMain = 0, kAux = 1 };  // the main buses come before the aux ones
enum IoModes : int32_t { kSimple = 0, kAdvanced = 1, kOfflineProcessing = 2 };

inline constexpr Speaker kSpeakerL = 1 << 0;
inline constexpr Speaker kSpeakerR = 1 << 1;
inline constexpr Speaker kSpeakerM = 1 << 19;

namespace SpeakerArr {
inline constexpr SpeakerArrangement kEmpty = 0;
inline constexpr SpeakerArrangement kMono = kSpeakerM;
inline constexpr SpeakerArrangement kStereo = kSpeakerL | kSpeakerR;
}  // namespace SpeakerArr

enum SymbolicSampleSizes : int32_t { kSample32 = 0, kSample64 = 1 };

// kRealtime and kPrefetch may alternate between process calls; a switch to or from kOffline comes
// with a new setupProcessing.
enum ProcessModes : int32_t { kRealtime = 0, kPrefetch = 1, kOffline = 2 };

// What getTailSamples answers for no tail and for one without end.
inline constexpr uint32_t kNoTail = 0;
inline constexpr uint32_t kInfiniteTail = 0xFFFFFFFF;

VST3_PACK_BEGIN

struct BusInfo {
    enum BusFlags : uint32_t {
        kDefaultActive = 1 << 0,     // the host should activate the bus when it creates the effect
        kIsControlVoltage = 1 << 1,  // audio-rate control values, never to be sent to speakers
    };

    MediaType mediaType;
    BusDirection direction;
    int32_t channelCount;  // of an event bus: the MIDI channels it takes
    String128 name;
    BusType busType;
    uint32_t flags;
};

// A bus and one of its channels, -1 for all; getRoutingInfo maps an input to the output it feeds.
struct RoutingInfo {
    MediaType mediaType;
    int32_t busIndex;
    int32_t channel;
};

struct ProcessSetup {
    int32_t processMode;
    int32_t symbolicSampleSize;
    int32_t maxSamplesPerBlock;
    SampleRate sampleRate;
};

// The channels of one audio bus. The array of channel pointers is there even for a bus that is
// not active, whose pointers may then be null; a set bit of silenceFlags says that channel is all
// zeros.
struct AudioBusBuffers {
    int32_t numChannels;
    uint64_t silenceFlags;
    union {
        Sample32** channelBuffers32;
        Sample64** channelBuffers64;
    };
};

struct FrameRate {
    enum FrameRateFlags : uint32_t { kPullDownRate = 1 << 0, kDropRate = 1 << 1 };

    uint32_t framesPerSecond;
    uint32_t flags;
};

struct Chord {
    enum Masks : int16_t { kChordMask = 0x0FFF };

    uint8_t keyNote;
    uint8_t rootNote;
    int16_t chordMask;  // one bit for each interval above the key note, bit 0 the minor second
};

// The host's transport at the start of the block. sampleRate and projectTimeSamples are always
// there; every other field only when its flag in state is set.
struct ProcessContext {
    enum StatesAndFlags : uint32_t {
        kPlaying = 1 << 1,
        kCycleActive = 1 << 2,
        kRecording = 1 << 3,
        kSystemTimeValid = 1 << 8,
        kProjectTimeMusicValid = 1 << 9,
        kTempoValid = 1 << 10,
        kBarPositionValid = 1 << 11,
        kCycleValid = 1 << 12,
        kTimeSigValid = 1 << 13,
        kSmpteValid = 1 << 14,
        kClockValid = 1 << 15,
        kContTimeValid = 1 << 17,
        kChordValid = 1 << 18,
    };

    uint32_t state;
    double sampleRate;
    TSamples projectTimeSamples;
    int64_t systemTime;             // in nanoseconds
    TSamples continousTimeSamples;  // the project time without the jumps of a cycle
    TQuarterNotes projectTimeMusic;
    TQuarterNotes barPositionMusic;  // where the last bar began
    TQuarterNotes cycleStartMusic;
    TQuarterNotes cycleEndMusic;
    double tempo;  // in beats per minute
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    Chord chord;
    int32_t smpteOffsetSubframes;  // in 80ths of a frame
    FrameRate frameRate;
    int32_t samplesToNextClock;  // to the nearest MIDI clock, 24 to a quarter note; may be negative
};

// One process call. There is an AudioBusBuffers for every audio bus, active or not, in the
// order of the buses. The output changes, both event lists and the context may be null. A host
// that only hands parameter changes over sets the buses' numChannels to 0.
struct ProcessData {
    int32_t processMode;
    int32_t symbolicSampleSize;
    int32_t numSamples;
    int32_t numInputs;
    int32_t numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};

VST3_PACK_END

// The processor component. Its state is the processor's whole state; the host hands the same
// bytes to the controller's setComponentState.
class IComponent : public IPluginBase {
public:
    static constexpr Uid iid = makeUid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);

    virtual tresult VST3_CALL getControllerClassId(TUID classId) = 0;
    virtual tresult VST3_CALL setIoMode(IoMode mode) = 0;
    virtual int32_t VST3_CALL getBusCount(MediaType type, BusDirection dir) = 0;
    virtual tresult VST3_CALL getBusInfo(MediaType type, BusDirection dir, int32_t index,
                                         BusInfo& bus) = 0;
    virtual tresult VST3_CALL getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
    virtual tresult VST3_CALL activateBus(MediaType type, BusDirection dir, int32_t index,
                                          TBool state) = 0;
    virtual tresult VST3_CALL setActive(TBool state) = 0;
    virtual tresult VST3_CALL setState(IBStream* state) = 0;
    virtual tresult VST3_CALL getState(IBStream* state) = 0;
};

// The audio part of the processor, asked of the same object. setBusArrangements answers
// kResultTrue when it took the arrangements as given and kResultFalse when it chose others, which
// the host then reads back. setProcessing may come on the audio thread.
class IAudioProcessor : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);

    virtual tresult VST3_CALL setBusArrangements(SpeakerArrangement* inputs, int32_t numIns,
                                                 SpeakerArrangement* outputs, int32_t numOuts) = 0;
    virtual tresult VST3_CALL getBusArrangement(BusDirection dir, int32_t index,
                                                SpeakerArrangement& arr) = 0;
    virtual tresult VST3_CALL canProcessSampleSize(int32_t symbolicSampleSize) = 0;
    virtual uint32_t VST3_CALL getLatencySamples() = 0;
    virtual tresult VST3_CALL setupProcessing(ProcessSetup& setup) = 0;
    virtual tresult VST3_CALL setProcessing(TBool state) = 0;
    virtual tresult VST3_CALL process(ProcessData& data) = 0;
    virtual uint32_t VST3_CALL getTailSamples() = 0;
};

// Which fields of ProcessContext the processor needs; a host may leave out the others, or fill
// none at all for a processor that does not answer this. Asked once, before activation.
class IProcessContextRequirements : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);

    enum Flags : uint32_t {
        kNeedSystemTime = 1 << 0,
        kNeedContinousTimeSamples = 1 << 1,
        kNeedProjectTimeMusic = 1 << 2,
        kNeedBarPositionMusic = 1 << 3,
        kNeedCycleMusic = 1 << 4,
        kNeedSamplesToNextClock = 1 << 5,
        kNeedTempo = 1 << 6,
        kNeedTimeSignature = 1 << 7,
        kNeedChord = 1 << 8,
        kNeedFrameRate = 1 << 9,
        kNeedTransportState = 1 << 10,  // kPlaying, kCycleActive and kRecording
    };

    virtual uint32_t VST3_CALL getProcessContextRequirements() = 0;
};

}  // namespace vst3
