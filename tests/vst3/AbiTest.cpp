// Our VST 3 declarations against the published interface: every id as the 16 bytes this platform
// lays it out in, every value and name we declare, and the slot each method occupies in its
// interface's table, found by calling through the raw table as a host in another language would.
// The layouts are checked while compiling (LayoutCheck.cpp).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>

#include "Vst3Base.h"
#include "Vst3Controller.h"
#include "Vst3Events.h"
#include "Vst3Factory.h"
#include "Vst3Host.h"
#include "Vst3Processor.h"
#include "Vst3View.h"

namespace {

using namespace vst3;

using Bytes = std::array<uint8_t, 16>;

Bytes bytesOf(const char* id) {
    Bytes b;
    std::memcpy(b.data(), id, b.size());
    return b;
}

// The memory of an id published as four words: on Windows a COM GUID, whose Data1 (the first
// word), Data2 (the second word's upper half) and Data3 (its lower half) are little-endian and
// whose Data4 is the last two words byte by byte; elsewhere the four words big-endian.
Bytes laidOut(const std::array<uint32_t, 4>& w) {
    Bytes b{};
    const auto put = [&b](size_t at, uint32_t value, size_t size, bool littleEndian) {
        for (size_t i = 0; i < size; ++i) {
            const size_t shift = 8 * (littleEndian ? i : size - 1 - i);
            b[at + i] = static_cast<uint8_t>(value >> shift);
        }
    };
#ifdef _WIN32
    put(0, w[0], 4, true);
    put(4, w[1] >> 16, 2, true);
    put(6, w[1] & 0xFFFF, 2, true);
    put(8, w[2], 4, false);
    put(12, w[3], 4, false);
#else
    for (size_t i = 0; i < 4; ++i) put(4 * i, w[i], 4, false);
#endif
    return b;
}

// clang-format off
#define WORDS(Interface, w1, w2, w3, w4) {#Interface, &Interface::iid, {w1, w2, w3, w4}}
// clang-format on

TEST(InterfaceIds, AreThePublishedWordsInThisPlatformsByteOrder) {
    const struct {
        const char* name;
        const Uid* id;
        std::array<uint32_t, 4> words;
    } cases[] = {
        WORDS(FUnknown, 0x00000000, 0x00000000, 0xC0000000, 0x00000046),
        WORDS(IBStream, 0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B),
        WORDS(ISizeableStream, 0x04F9549E, 0xE02F4E6E, 0x87E86A87, 0x47F4E17F),
        WORDS(IPluginBase, 0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625),
        WORDS(IPluginFactory, 0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F),
        WORDS(IPluginFactory2, 0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB),
        WORDS(IPluginFactory3, 0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931),
        WORDS(IComponent, 0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802),
        WORDS(IAudioProcessor, 0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D),
        WORDS(IProcessContextRequirements, 0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0),
        WORDS(IEventList, 0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44),
        WORDS(IParamValueQueue, 0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA),
        WORDS(IParameterChanges, 0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D),
        WORDS(IComponentHandler, 0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6),
        WORDS(IComponentHandler2, 0xF040B4B3, 0xA36045EC, 0xABCDC045, 0xB4D5A2CC),
        WORDS(IEditController, 0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E),
        WORDS(IEditController2, 0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038),
        WORDS(IUnitInfo, 0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1),
        WORDS(IPlugView, 0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29),
        WORDS(IPlugFrame, 0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3),
        WORDS(IPlugViewContentScaleSupport, 0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F),
        WORDS(IEventHandler, 0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983),
        WORDS(ITimerHandler, 0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9),
        WORDS(IRunLoop, 0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389),
        WORDS(IAttributeList, 0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4),
        WORDS(IMessage, 0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613),
        WORDS(IConnectionPoint, 0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1),
        WORDS(IHostApplication, 0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5),
    };
    for (const auto& c : cases) EXPECT_EQ(bytesOf(c.id->bytes), laidOut(c.words)) << c.name;
}

// One id written out byte by byte, so that the rule above is pinned too; FUnknown's is COM's
// IUnknown on every platform.
TEST(InterfaceIds, LieInMemoryAsTheirPlatformExpects) {
#ifdef _WIN32
    const Bytes component = {0x31, 0xFF, 0x31, 0xE8, 0xD5, 0xF2, 0x01, 0x43,
                             0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02};
#else
    const Bytes component = {0xE8, 0x31, 0xFF, 0x31, 0xF2, 0xD5, 0x43, 0x01,
                             0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02};
#endif
    const Bytes unknown = {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    EXPECT_EQ(bytesOf(IComponent::iid.bytes), component);
    EXPECT_EQ(bytesOf(FUnknown::iid.bytes), unknown);
}

TEST(InterfaceIds, AreTheSameOnlyWhenAllSixteenBytesAre) {
    const Uid a = makeUid(0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210);
    static_assert(sameUid(IComponent::iid.bytes, IComponent::iid.bytes));
    static_assert(!sameUid(IComponent::iid.bytes, IEditController::iid.bytes));
    for (int place = 0; place < 16; ++place) {
        SCOPED_TRACE(place);
        Uid b = a;
        EXPECT_TRUE(sameUid(a.bytes, b.bytes));
        b.bytes[place] = static_cast<char>(b.bytes[place] ^ 0x80);
        EXPECT_FALSE(sameUid(a.bytes, b.bytes));
        EXPECT_FALSE(sameUid(b.bytes, a.bytes));
    }
}

// A platform's value: COM's on Windows, the plain one elsewhere.
constexpr int64_t comOr(uint32_t windows, int64_t elsewhere) {
    return kComCompatible ? static_cast<int64_t>(static_cast<int32_t>(windows)) : elsewhere;
}

// clang-format off
#define VALUE(name, published) {#name, static_cast<int64_t>(name), published}
// clang-format on

TEST(InterfaceValues, AreThePublishedOnes) {
    const struct {
        const char* name;
        int64_t ours;
        int64_t published;
    } cases[] = {
        VALUE(kResultOk, 0),
        VALUE(kResultTrue, 0),
        VALUE(kResultFalse, 1),
        VALUE(kNoInterface, comOr(0x80004002, -1)),
        VALUE(kInvalidArgument, comOr(0x80070057, 2)),
        VALUE(kNotImplemented, comOr(0x80004001, 3)),
        VALUE(kInternalError, comOr(0x80004005, 4)),
        VALUE(kNotInitialized, comOr(0x8000FFFF, 5)),
        VALUE(kOutOfMemory, comOr(0x8007000E, 6)),

        VALUE(IBStream::kIBSeekSet, 0),
        VALUE(IBStream::kIBSeekCur, 1),
        VALUE(IBStream::kIBSeekEnd, 2),

        VALUE(PFactoryInfo::kURLSize, 256),
        VALUE(PFactoryInfo::kEmailSize, 128),
        VALUE(PFactoryInfo::kNameSize, 64),
        VALUE(PFactoryInfo::kNoFlags, 0),
        VALUE(PFactoryInfo::kClassesDiscardable, 1),
        VALUE(PFactoryInfo::kComponentNonDiscardable, 8),
        VALUE(PFactoryInfo::kUnicode, 16),
        VALUE(kDefaultFactoryFlags, 16),
        VALUE(PClassInfo::kCategorySize, 32),
        VALUE(PClassInfo::kNameSize, 64),
        VALUE(PClassInfo::kManyInstances, 0x7FFFFFFF),
        VALUE(PClassInfo2::kVendorSize, 64),
        VALUE(PClassInfo2::kVersionSize, 64),
        VALUE(PClassInfo2::kSubCategoriesSize, 128),
        VALUE(PClassInfoW::kVendorSize, 64),
        VALUE(PClassInfoW::kVersionSize, 64),
        VALUE(PClassInfoW::kSubCategoriesSize, 128),
        VALUE(kDistributable, 1),
        VALUE(kSimpleModeSupported, 2),

        VALUE(kAudio, 0),
        VALUE(kEvent, 1),
        VALUE(kInput, 0),
        VALUE(kOutput, 1),
        VALUE(kMain, 0),
        VALUE(kAux, 1),
        VALUE(kSimple, 0),
        VALUE(kAdvanced, 1),
        VALUE(kOfflineProcessing, 2),
        VALUE(BusInfo::kDefaultActive, 1),
        VALUE(BusInfo::kIsControlVoltage, 2),
        VALUE(kSpeakerL, 1),
        VALUE(kSpeakerR, 2),
        VALUE(kSpeakerM, 0x80000),
        VALUE(SpeakerArr::kEmpty, 0),
        VALUE(SpeakerArr::kMono, 0x80000),
        VALUE(SpeakerArr::kStereo, 3),
        VALUE(kSample32, 0),
        VALUE(kSample64, 1),
        VALUE(kRealtime, 0),
        VALUE(kPrefetch, 1),
        VALUE(kOffline, 2),
        VALUE(kNoTail, 0),
        VALUE(kInfiniteTail, 0xFFFFFFFF),

        VALUE(ProcessContext::kPlaying, 0x2),
        VALUE(ProcessContext::kCycleActive, 0x4),
        VALUE(ProcessContext::kRecording, 0x8),
        VALUE(ProcessContext::kSystemTimeValid, 0x100),
        VALUE(ProcessContext::kProjectTimeMusicValid, 0x200),
        VALUE(ProcessContext::kTempoValid, 0x400),
        VALUE(ProcessContext::kBarPositionValid, 0x800),
        VALUE(ProcessContext::kCycleValid, 0x1000),
        VALUE(ProcessContext::kTimeSigValid, 0x2000),
        VALUE(ProcessContext::kSmpteValid, 0x4000),
        VALUE(ProcessContext::kClockValid, 0x8000),
        VALUE(ProcessContext::kContTimeValid, 0x20000),
        VALUE(ProcessContext::kChordValid, 0x40000),
        VALUE(FrameRate::kPullDownRate, 1),
        VALUE(FrameRate::kDropRate, 2),
        VALUE(Chord::kChordMask, 0x0FFF),
        VALUE(IProcessContextRequirements::kNeedSystemTime, 0x1),
        VALUE(IProcessContextRequirements::kNeedContinousTimeSamples, 0x2),
        VALUE(IProcessContextRequirements::kNeedProjectTimeMusic, 0x4),
        VALUE(IProcessContextRequirements::kNeedBarPositionMusic, 0x8),
        VALUE(IProcessContextRequirements::kNeedCycleMusic, 0x10),
        VALUE(IProcessContextRequirements::kNeedSamplesToNextClock, 0x20),
        VALUE(IProcessContextRequirements::kNeedTempo, 0x40),
        VALUE(IProcessContextRequirements::kNeedTimeSignature, 0x80),
        VALUE(IProcessContextRequirements::kNeedChord, 0x100),
        VALUE(IProcessContextRequirements::kNeedFrameRate, 0x200),
        VALUE(IProcessContextRequirements::kNeedTransportState, 0x400),

        VALUE(Event::kNoteOnEvent, 0),
        VALUE(Event::kNoteOffEvent, 1),
        VALUE(Event::kDataEvent, 2),
        VALUE(Event::kPolyPressureEvent, 3),
        VALUE(Event::kNoteExpressionValueEvent, 4),
        VALUE(Event::kNoteExpressionTextEvent, 5),
        VALUE(Event::kChordEvent, 6),
        VALUE(Event::kScaleEvent, 7),
        VALUE(Event::kLegacyMIDICCOutEvent, 65535),
        VALUE(Event::kIsLive, 0x1),
        VALUE(Event::kUserReserved1, 0x4000),
        VALUE(Event::kUserReserved2, 0x8000),
        VALUE(DataEvent::kMidiSysEx, 0),
        VALUE(kNoParamId, 0xFFFFFFFF),

        VALUE(ParameterInfo::kNoFlags, 0),
        VALUE(ParameterInfo::kCanAutomate, 0x1),
        VALUE(ParameterInfo::kIsReadOnly, 0x2),
        VALUE(ParameterInfo::kIsWrapAround, 0x4),
        VALUE(ParameterInfo::kIsList, 0x8),
        VALUE(ParameterInfo::kIsHidden, 0x10),
        VALUE(ParameterInfo::kIsProgramChange, 0x8000),
        VALUE(ParameterInfo::kIsBypass, 0x10000),
        VALUE(kReloadComponent, 0x1),
        VALUE(kIoChanged, 0x2),
        VALUE(kParamValuesChanged, 0x4),
        VALUE(kLatencyChanged, 0x8),
        VALUE(kParamTitlesChanged, 0x10),
        VALUE(kCircularMode, 0),
        VALUE(kRelativCircularMode, 1),
        VALUE(kLinearMode, 2),
        VALUE(kRootUnitId, 0),
        VALUE(kNoParentUnitId, -1),
        VALUE(kNoProgramListId, -1),
    };
    for (const auto& c : cases) EXPECT_EQ(c.ours, c.published) << c.name;
}

// clang-format off
#define TEXT(name, published) {#name, name, published}
// clang-format on

TEST(InterfaceValues, NamesAreThePublishedOnes) {
    const struct {
        const char* name;
        const char* ours;
        const char* published;
    } cases[] = {
        TEXT(kAudioEffectClass, "Audio Module Class"),
        TEXT(kComponentControllerClass, "Component Controller Class"),
        TEXT(PlugType::kFx, "Fx"),
        TEXT(PlugType::kFxFilter, "Fx|Filter"),
        TEXT(kSdkVersionString, "VST 3.7.14"),
        TEXT(kGetFactoryProcName, "GetPluginFactory"),
        TEXT(kModuleEntryName, "ModuleEntry"),
        TEXT(kModuleExitName, "ModuleExit"),
        TEXT(kInitDllName, "InitDll"),
        TEXT(kExitDllName, "ExitDll"),
        TEXT(ViewType::kEditor, "editor"),
        TEXT(kPlatformTypeHWND, "HWND"),
        TEXT(kPlatformTypeX11EmbedWindowID, "X11EmbedWindowID"),
    };
    for (const auto& c : cases) EXPECT_STREQ(c.ours, c.published) << c.name;
}

// A probe implements one interface; each of its methods notes its own name, so that a call
// through a slot of the table shows which method the slot holds.
#define PROBE(Result, method, ...)                  \
    Result VST3_CALL method(__VA_ARGS__) override { \
        called = #method;                           \
        using R = Result;                           \
        return R();                                 \
    }
#define PROBE_FUNKNOWN                                 \
    std::string called;                                \
    PROBE(tresult, queryInterface, const TUID, void**) \
    PROBE(uint32_t, addRef, void)                      \
    PROBE(uint32_t, release, void)
#define PROBE_PLUGIN_BASE                 \
    PROBE(tresult, initialize, FUnknown*) \
    PROBE(tresult, terminate, void)

struct FactoryProbe : IPluginFactory3 {
    PROBE_FUNKNOWN
    PROBE(tresult, getFactoryInfo, PFactoryInfo*)
    PROBE(int32_t, countClasses, void)
    PROBE(tresult, getClassInfo, int32_t, PClassInfo*)
    PROBE(tresult, createInstance, FIDString, FIDString, void**)
    PROBE(tresult, getClassInfo2, int32_t, PClassInfo2*)
    PROBE(tresult, getClassInfoUnicode, int32_t, PClassInfoW*)
    PROBE(tresult, setHostContext, FUnknown*)
};

struct ComponentProbe : IComponent {
    PROBE_FUNKNOWN
    PROBE_PLUGIN_BASE
    PROBE(tresult, getControllerClassId, TUID)
    PROBE(tresult, setIoMode, IoMode)
    PROBE(int32_t, getBusCount, MediaType, BusDirection)
    PROBE(tresult, getBusInfo, MediaType, BusDirection, int32_t, BusInfo&)
    PROBE(tresult, getRoutingInfo, RoutingInfo&, RoutingInfo&)
    PROBE(tresult, activateBus, MediaType, BusDirection, int32_t, TBool)
    PROBE(tresult, setActive, TBool)
    PROBE(tresult, setState, IBStream*)
    PROBE(tresult, getState, IBStream*)
};

struct ProcessorProbe : IAudioProcessor {
    PROBE_FUNKNOWN
    PROBE(tresult, setBusArrangements, SpeakerArrangement*, int32_t, SpeakerArrangement*, int32_t)
    PROBE(tresult, getBusArrangement, BusDirection, int32_t, SpeakerArrangement&)
    PROBE(tresult, canProcessSampleSize, int32_t)
    PROBE(uint32_t, getLatencySamples, void)
    PROBE(tresult, setupProcessing, ProcessSetup&)
    PROBE(tresult, setProcessing, TBool)
    PROBE(tresult, process, ProcessData&)
    PROBE(uint32_t, getTailSamples, void)
};

struct ControllerProbe : IEditController {
    PROBE_FUNKNOWN
    PROBE_PLUGIN_BASE
    PROBE(tresult, setComponentState, IBStream*)
    PROBE(tresult, setState, IBStream*)
    PROBE(tresult, getState, IBStream*)
    PROBE(int32_t, getParameterCount, void)
    PROBE(tresult, getParameterInfo, int32_t, ParameterInfo&)
    PROBE(tresult, getParamStringByValue, ParamID, ParamValue, String128)
    PROBE(tresult, getParamValueByString, ParamID, TChar*, ParamValue&)
    PROBE(ParamValue, normalizedParamToPlain, ParamID, ParamValue)
    PROBE(ParamValue, plainParamToNormalized, ParamID, ParamValue)
    PROBE(ParamValue, getParamNormalized, ParamID)
    PROBE(tresult, setParamNormalized, ParamID, ParamValue)
    PROBE(tresult, setComponentHandler, IComponentHandler*)
    PROBE(IPlugView*, createView, FIDString)
};

struct UnitInfoProbe : IUnitInfo {
    PROBE_FUNKNOWN
    PROBE(int32_t, getUnitCount, void)
    PROBE(tresult, getUnitInfo, int32_t, UnitInfo&)
    PROBE(int32_t, getProgramListCount, void)
    PROBE(tresult, getProgramListInfo, int32_t, ProgramListInfo&)
    PROBE(tresult, getProgramName, ProgramListID, int32_t, String128)
    PROBE(tresult, getProgramInfo, ProgramListID, int32_t, const char*, String128)
    PROBE(tresult, hasProgramPitchNames, ProgramListID, int32_t)
    PROBE(tresult, getProgramPitchName, ProgramListID, int32_t, int16_t, String128)
    PROBE(UnitID, getSelectedUnit, void)
    PROBE(tresult, selectUnit, UnitID)
    PROBE(tresult, getUnitByBus, MediaType, BusDirection, int32_t, int32_t, UnitID&)
    PROBE(tresult, setUnitProgramData, int32_t, int32_t, IBStream*)
};

struct ViewProbe : IPlugView {
    PROBE_FUNKNOWN
    PROBE(tresult, isPlatformTypeSupported, FIDString)
    PROBE(tresult, attached, void*, FIDString)
    PROBE(tresult, removed, void)
    PROBE(tresult, onWheel, float)
    PROBE(tresult, onKeyDown, char16_t, int16_t, int16_t)
    PROBE(tresult, onKeyUp, char16_t, int16_t, int16_t)
    PROBE(tresult, getSize, ViewRect*)
    PROBE(tresult, onSize, ViewRect*)
    PROBE(tresult, onFocus, TBool)
    PROBE(tresult, setFrame, IPlugFrame*)
    PROBE(tresult, canResize, void)
    PROBE(tresult, checkSizeConstraint, ViewRect*)
};

struct StreamProbe : IBStream {
    PROBE_FUNKNOWN
    PROBE(tresult, read, void*, int32_t, int32_t*)
    PROBE(tresult, write, void*, int32_t, int32_t*)
    PROBE(tresult, seek, int64_t, int32_t, int64_t*)
    PROBE(tresult, tell, int64_t*)
};

struct HandlerProbe : IComponentHandler {
    PROBE_FUNKNOWN
    PROBE(tresult, beginEdit, ParamID)
    PROBE(tresult, performEdit, ParamID, ParamValue)
    PROBE(tresult, endEdit, ParamID)
    PROBE(tresult, restartComponent, int32_t)
};

// Calls the given slot of a probe's table as a plain function of the object and the method's
// arguments, the way the interface is called from C. The method only gives the types to call with.
template <class Probe, class Interface, class Owner, class Result, class... Args>
std::string callSlot(Result (VST3_CALL Owner::*)(Args...), size_t slot) {
    Probe probe;
    Interface* object = &probe;
    using Raw = Result(VST3_CALL*)(Interface*, Args...);
    void* const* table = *reinterpret_cast<void* const* const*>(object);
    const Raw function = reinterpret_cast<Raw>(table[slot]);
    std::tuple<std::decay_t<Args>...> arguments{};
    std::apply([&](auto&... a) { function(object, a...); }, arguments);
    return probe.called;
}

// One row: the slot, the method the interface publishes there, and the call through that slot.
// clang-format off
#define SLOT(Probe, Interface, slot, method) \
    {#Interface, slot, #method, [] { return callSlot<Probe, Interface>(&Interface::method, slot); }}
// clang-format on

TEST(InterfaceSlots, HoldThePublishedMethodsInOrder) {
    const struct {
        const char* interface;
        size_t slot;
        const char* method;
        std::string (*call)();
    } cases[] = {
        SLOT(FactoryProbe, IPluginFactory3, 0, queryInterface),
        SLOT(FactoryProbe, IPluginFactory3, 1, addRef),
        SLOT(FactoryProbe, IPluginFactory3, 2, release),
        SLOT(FactoryProbe, IPluginFactory3, 3, getFactoryInfo),
        SLOT(FactoryProbe, IPluginFactory3, 4, countClasses),
        SLOT(FactoryProbe, IPluginFactory3, 5, getClassInfo),
        SLOT(FactoryProbe, IPluginFactory3, 6, createInstance),
        SLOT(FactoryProbe, IPluginFactory3, 7, getClassInfo2),
        SLOT(FactoryProbe, IPluginFactory3, 8, getClassInfoUnicode),
        SLOT(FactoryProbe, IPluginFactory3, 9, setHostContext),

        SLOT(ComponentProbe, IComponent, 0, queryInterface),
        SLOT(ComponentProbe, IComponent, 1, addRef),
        SLOT(ComponentProbe, IComponent, 2, release),
        SLOT(ComponentProbe, IComponent, 3, initialize),
        SLOT(ComponentProbe, IComponent, 4, terminate),
        SLOT(ComponentProbe, IComponent, 5, getControllerClassId),
        SLOT(ComponentProbe, IComponent, 6, setIoMode),
        SLOT(ComponentProbe, IComponent, 7, getBusCount),
        SLOT(ComponentProbe, IComponent, 8, getBusInfo),
        SLOT(ComponentProbe, IComponent, 9, getRoutingInfo),
        SLOT(ComponentProbe, IComponent, 10, activateBus),
        SLOT(ComponentProbe, IComponent, 11, setActive),
        SLOT(ComponentProbe, IComponent, 12, setState),
        SLOT(ComponentProbe, IComponent, 13, getState),

        SLOT(ProcessorProbe, IAudioProcessor, 0, queryInterface),
        SLOT(ProcessorProbe, IAudioProcessor, 1, addRef),
        SLOT(ProcessorProbe, IAudioProcessor, 2, release),
        SLOT(ProcessorProbe, IAudioProcessor, 3, setBusArrangements),
        SLOT(ProcessorProbe, IAudioProcessor, 4, getBusArrangement),
        SLOT(ProcessorProbe, IAudioProcessor, 5, canProcessSampleSize),
        SLOT(ProcessorProbe, IAudioProcessor, 6, getLatencySamples),
        SLOT(ProcessorProbe, IAudioProcessor, 7, setupProcessing),
        SLOT(ProcessorProbe, IAudioProcessor, 8, setProcessing),
        SLOT(ProcessorProbe, IAudioProcessor, 9, process),
        SLOT(ProcessorProbe, IAudioProcessor, 10, getTailSamples),

        SLOT(ControllerProbe, IEditController, 0, queryInterface),
        SLOT(ControllerProbe, IEditController, 1, addRef),
        SLOT(ControllerProbe, IEditController, 2, release),
        SLOT(ControllerProbe, IEditController, 3, initialize),
        SLOT(ControllerProbe, IEditController, 4, terminate),
        SLOT(ControllerProbe, IEditController, 5, setComponentState),
        SLOT(ControllerProbe, IEditController, 6, setState),
        SLOT(ControllerProbe, IEditController, 7, getState),
        SLOT(ControllerProbe, IEditController, 8, getParameterCount),
        SLOT(ControllerProbe, IEditController, 9, getParameterInfo),
        SLOT(ControllerProbe, IEditController, 10, getParamStringByValue),
        SLOT(ControllerProbe, IEditController, 11, getParamValueByString),
        SLOT(ControllerProbe, IEditController, 12, normalizedParamToPlain),
        SLOT(ControllerProbe, IEditController, 13, plainParamToNormalized),
        SLOT(ControllerProbe, IEditController, 14, getParamNormalized),
        SLOT(ControllerProbe, IEditController, 15, setParamNormalized),
        SLOT(ControllerProbe, IEditController, 16, setComponentHandler),
        SLOT(ControllerProbe, IEditController, 17, createView),

        SLOT(UnitInfoProbe, IUnitInfo, 0, queryInterface),
        SLOT(UnitInfoProbe, IUnitInfo, 1, addRef),
        SLOT(UnitInfoProbe, IUnitInfo, 2, release),
        SLOT(UnitInfoProbe, IUnitInfo, 3, getUnitCount),
        SLOT(UnitInfoProbe, IUnitInfo, 4, getUnitInfo),
        SLOT(UnitInfoProbe, IUnitInfo, 5, getProgramListCount),
        SLOT(UnitInfoProbe, IUnitInfo, 6, getProgramListInfo),
        SLOT(UnitInfoProbe, IUnitInfo, 7, getProgramName),
        SLOT(UnitInfoProbe, IUnitInfo, 8, getProgramInfo),
        SLOT(UnitInfoProbe, IUnitInfo, 9, hasProgramPitchNames),
        SLOT(UnitInfoProbe, IUnitInfo, 10, getProgramPitchName),
        SLOT(UnitInfoProbe, IUnitInfo, 11, getSelectedUnit),
        SLOT(UnitInfoProbe, IUnitInfo, 12, selectUnit),
        SLOT(UnitInfoProbe, IUnitInfo, 13, getUnitByBus),
        SLOT(UnitInfoProbe, IUnitInfo, 14, setUnitProgramData),

        SLOT(ViewProbe, IPlugView, 0, queryInterface),
        SLOT(ViewProbe, IPlugView, 1, addRef),
        SLOT(ViewProbe, IPlugView, 2, release),
        SLOT(ViewProbe, IPlugView, 3, isPlatformTypeSupported),
        SLOT(ViewProbe, IPlugView, 4, attached),
        SLOT(ViewProbe, IPlugView, 5, removed),
        SLOT(ViewProbe, IPlugView, 6, onWheel),
        SLOT(ViewProbe, IPlugView, 7, onKeyDown),
        SLOT(ViewProbe, IPlugView, 8, onKeyUp),
        SLOT(ViewProbe, IPlugView, 9, getSize),
        SLOT(ViewProbe, IPlugView, 10, onSize),
        SLOT(ViewProbe, IPlugView, 11, onFocus),
        SLOT(ViewProbe, IPlugView, 12, setFrame),
        SLOT(ViewProbe, IPlugView, 13, canResize),
        SLOT(ViewProbe, IPlugView, 14, checkSizeConstraint),

        SLOT(StreamProbe, IBStream, 0, queryInterface),
        SLOT(StreamProbe, IBStream, 1, addRef),
        SLOT(StreamProbe, IBStream, 2, release),
        SLOT(StreamProbe, IBStream, 3, read),
        SLOT(StreamProbe, IBStream, 4, write),
        SLOT(StreamProbe, IBStream, 5, seek),
        SLOT(StreamProbe, IBStream, 6, tell),

        SLOT(HandlerProbe, IComponentHandler, 0, queryInterface),
        SLOT(HandlerProbe, IComponentHandler, 1, addRef),
        SLOT(HandlerProbe, IComponentHandler, 2, release),
        SLOT(HandlerProbe, IComponentHandler, 3, beginEdit),
        SLOT(HandlerProbe, IComponentHandler, 4, performEdit),
        SLOT(HandlerProbe, IComponentHandler, 5, endEdit),
        SLOT(HandlerProbe, IComponentHandler, 6, restartComponent),
    };
    for (const auto& c : cases) EXPECT_EQ(c.call(), c.method) << c.interface << " slot " << c.slot;
}

}  // namespace
