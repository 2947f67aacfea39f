// The structures' sizes and their members' offsets as the published interface lays them out, and
// the interfaces as nothing but a pointer to their table of methods. Checked while compiling, so
// a cross build for another processor checks its own layout (the build fails on a mismatch).
// Needs nothing but the declarations: g++ -std=c++17 -fsyntax-only -Ivst3 checks it alone.
#include <cstddef>
#include <cstdint>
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

// Each number in two columns: 64-bit Linux (x86-64, aarch64) and 64-bit Windows, which agree in
// every place, then 32-bit Windows, where pointers are 4 bytes and the note expression events are
// packed to 4. Other targets are not pinned.
#if UINTPTR_MAX > UINT32_MAX
#define VST3_LAYOUT_PINNED 1
// The unnamed second parameter is the 32-bit Windows value, unused on this branch. Being
// constexpr, the call can stand inside a static_assert, so on(80, 48) is the constant 80 here.
constexpr size_t on(size_t bits64, size_t) { return bits64; }
#elif defined(_WIN32)
// A 32-bit target other than Windows defines neither the macro nor on(), so the asserts that call
// on() have to stay inside the #ifdef below.
#define VST3_LAYOUT_PINNED 1
// Same name and parameter order as the 64-bit version, so each assert below is written once and
// on(80, 48) gives 48 here.
constexpr size_t on(size_t, size_t win32) { return win32; }
#endif

#ifdef VST3_LAYOUT_PINNED

// Standard layout is what makes offsetof dependable on these types; trivially copyable means their
// bytes are their whole value. Adding a virtual method or a user-written copy constructor to one
// of them breaks the build here.
template <class T>
constexpr bool plainData = std::is_standard_layout_v<T>&& std::is_trivially_copyable_v<T>;

// With an alignment of 1 a Uid needs no padding before it, and its 16 bytes put cardinality at 16
// in the class records below.
static_assert(sizeof(Uid) == 16 && alignof(Uid) == 1);

// The gaps between offsets pin the array lengths too: vendor 64 bytes, url 256, email 128, which
// end at 448. The four bytes of flags make 452.
static_assert(plainData<PFactoryInfo> && sizeof(PFactoryInfo) == 452);
static_assert(offsetof(PFactoryInfo, vendor) == 0);
static_assert(offsetof(PFactoryInfo, url) == 64);
static_assert(offsetof(PFactoryInfo, email) == 320);
static_assert(offsetof(PFactoryInfo, flags) == 448);

// 16 + 4 + 32 bytes lead up to name at 52, and the size of 116 leaves name 64 bytes.
static_assert(plainData<PClassInfo> && sizeof(PClassInfo) == 116);
static_assert(offsetof(PClassInfo, cid) == 0);
static_assert(offsetof(PClassInfo, cardinality) == 16);
static_assert(offsetof(PClassInfo, category) == 20);
static_assert(offsetof(PClassInfo, name) == 52);

// The first four members sit where PClassInfo has them, and classFlags begins at 116, exactly
// where PClassInfo ends. A member added to or resized in that common part has to change in both.
static_assert(plainData<PClassInfo2> && sizeof(PClassInfo2) == 440);
static_assert(offsetof(PClassInfo2, cid) == 0);
static_assert(offsetof(PClassInfo2, cardinality) == 16);
static_assert(offsetof(PClassInfo2, category) == 20);
static_assert(offsetof(PClassInfo2, name) == 52);
static_assert(offsetof(PClassInfo2, classFlags) == 116);
static_assert(offsetof(PClassInfo2, subCategories) == 120);
static_assert(offsetof(PClassInfo2, vendor) == 248);
static_assert(offsetof(PClassInfo2, version) == 312);
static_assert(offsetof(PClassInfo2, sdkVersion) == 376);

// name, vendor, version and sdkVersion take 128 bytes each, twice their room in PClassInfo2, while
// category and subCategories keep their 32 and 128. So the offsets agree with PClassInfo2 up to
// name at 52 and part from there: classFlags is at 180 instead of 116.
static_assert(plainData<PClassInfoW> && sizeof(PClassInfoW) == 696);
static_assert(offsetof(PClassInfoW, cid) == 0);
static_assert(offsetof(PClassInfoW, cardinality) == 16);
static_assert(offsetof(PClassInfoW, category) == 20);
static_assert(offsetof(PClassInfoW, name) == 52);
static_assert(offsetof(PClassInfoW, classFlags) == 180);
static_assert(offsetof(PClassInfoW, subCategories) == 184);
static_assert(offsetof(PClassInfoW, vendor) == 312);
static_assert(offsetof(PClassInfoW, version) == 440);
static_assert(offsetof(PClassInfoW, sdkVersion) == 568);

// name fills 256 bytes from 12 to 268. The last two members take four bytes each, and 276 is a
// multiple of 4, so there is no padding at the end.
static_assert(plainData<BusInfo> && sizeof(BusInfo) == 276);
static_assert(offsetof(BusInfo, mediaType) == 0);
static_assert(offsetof(BusInfo, direction) == 4);
static_assert(offsetof(BusInfo, channelCount) == 8);
static_assert(offsetof(BusInfo, name) == 12);
static_assert(offsetof(BusInfo, busType) == 268);
static_assert(offsetof(BusInfo, flags) == 272);

// Swapping two members of equal size would leave sizeof at 12 and still compile in every user of
// the struct; the separate offsets are what catch it.
static_assert(plainData<RoutingInfo> && sizeof(RoutingInfo) == 12);
static_assert(offsetof(RoutingInfo, mediaType) == 0);
static_assert(offsetof(RoutingInfo, busIndex) == 4);
static_assert(offsetof(RoutingInfo, channel) == 8);

// The three four-byte members end at 12, and sampleRate needs an offset divisible by 8, so four
// bytes of padding come before it on both kinds of target.
static_assert(plainData<ProcessSetup> && sizeof(ProcessSetup) == 24);
static_assert(offsetof(ProcessSetup, processMode) == 0);
static_assert(offsetof(ProcessSetup, symbolicSampleSize) == 4);
static_assert(offsetof(ProcessSetup, maxSamplesPerBlock) == 8);
static_assert(offsetof(ProcessSetup, sampleRate) == 16);

// Both channel pointers share offset 16, as members of a union do. With 4-byte pointers the
// members end at 20, but the 8-byte alignment of silenceFlags rounds the size up to 24, so one
// number serves both columns.
static_assert(plainData<AudioBusBuffers> && sizeof(AudioBusBuffers) == 24);
static_assert(offsetof(AudioBusBuffers, numChannels) == 0);
static_assert(offsetof(AudioBusBuffers, silenceFlags) == 8);
static_assert(offsetof(AudioBusBuffers, channelBuffers32) == 16);
static_assert(offsetof(AudioBusBuffers, channelBuffers64) == 16);

static_assert(plainData<FrameRate> && sizeof(FrameRate) == 8);
static_assert(offsetof(FrameRate, framesPerSecond) == 0);
static_assert(offsetof(FrameRate, flags) == 4);

// Two single bytes and a two-byte mask, with no padding; ProcessContext relies on these four bytes
// between chord at 88 and smpteOffsetSubframes at 92.
static_assert(plainData<Chord> && sizeof(Chord) == 4);
static_assert(offsetof(Chord, keyNote) == 0);
static_assert(offsetof(Chord, rootNote) == 1);
static_assert(offsetof(Chord, chordMask) == 2);

// No pointers here, so both columns agree. There are four bytes of padding after state, to bring
// sampleRate to 8, and four after samplesToNextClock, which ends at 108 and is rounded up to 112.
static_assert(plainData<ProcessContext> && sizeof(ProcessContext) == 112);
static_assert(offsetof(ProcessContext, state) == 0);
static_assert(offsetof(ProcessContext, sampleRate) == 8);
static_assert(offsetof(ProcessContext, projectTimeSamples) == 16);
static_assert(offsetof(ProcessContext, systemTime) == 24);
static_assert(offsetof(ProcessContext, continousTimeSamples) == 32);
static_assert(offsetof(ProcessContext, projectTimeMusic) == 40);
static_assert(offsetof(ProcessContext, barPositionMusic) == 48);
static_assert(offsetof(ProcessContext, cycleStartMusic) == 56);
static_assert(offsetof(ProcessContext, cycleEndMusic) == 64);
static_assert(offsetof(ProcessContext, tempo) == 72);
static_assert(offsetof(ProcessContext, timeSigNumerator) == 80);
static_assert(offsetof(ProcessContext, timeSigDenominator) == 84);
static_assert(offsetof(ProcessContext, chord) == 88);
static_assert(offsetof(ProcessContext, smpteOffsetSubframes) == 92);
static_assert(offsetof(ProcessContext, frameRate) == 96);
static_assert(offsetof(ProcessContext, samplesToNextClock) == 104);

// Five four-byte members end at 20. With 4-byte pointers the seven pointers follow at once: 20 + 7
// * 4 = 48. With 8-byte pointers they first move up to 24: 24 + 7 * 8 = 80.
static_assert(plainData<ProcessData> && sizeof(ProcessData) == on(80, 48));
static_assert(offsetof(ProcessData, processMode) == 0);
static_assert(offsetof(ProcessData, symbolicSampleSize) == 4);
static_assert(offsetof(ProcessData, numSamples) == 8);
static_assert(offsetof(ProcessData, numInputs) == 12);
static_assert(offsetof(ProcessData, numOutputs) == 16);
static_assert(offsetof(ProcessData, inputs) == on(24, 20));
static_assert(offsetof(ProcessData, outputs) == on(32, 24));
static_assert(offsetof(ProcessData, inputParameterChanges) == on(40, 28));
static_assert(offsetof(ProcessData, outputParameterChanges) == on(48, 32));
static_assert(offsetof(ProcessData, inputEvents) == on(56, 36));
static_assert(offsetof(ProcessData, outputEvents) == on(64, 40));
static_assert(offsetof(ProcessData, processContext) == on(72, 44));

static_assert(plainData<NoteOnEvent> && sizeof(NoteOnEvent) == 20);
static_assert(offsetof(NoteOnEvent, channel) == 0);
static_assert(offsetof(NoteOnEvent, pitch) == 2);
static_assert(offsetof(NoteOnEvent, tuning) == 4);
static_assert(offsetof(NoteOnEvent, velocity) == 8);
static_assert(offsetof(NoteOnEvent, length) == 12);
static_assert(offsetof(NoteOnEvent, noteId) == 16);

// The order differs from NoteOnEvent: velocity is at 4, where a note on has its tuning, and tuning
// comes last. Code that reads one event as the other would mix the two up.
static_assert(plainData<NoteOffEvent> && sizeof(NoteOffEvent) == 16);
static_assert(offsetof(NoteOffEvent, channel) == 0);
static_assert(offsetof(NoteOffEvent, pitch) == 2);
static_assert(offsetof(NoteOffEvent, velocity) == 4);
static_assert(offsetof(NoteOffEvent, noteId) == 8);
static_assert(offsetof(NoteOffEvent, tuning) == 12);

// The pointer starts at 8 in both columns; its own width alone makes the size 16 or 12.
static_assert(plainData<DataEvent> && sizeof(DataEvent) == on(16, 12));
static_assert(offsetof(DataEvent, size) == 0);
static_assert(offsetof(DataEvent, type) == 4);
static_assert(offsetof(DataEvent, bytes) == 8);

static_assert(plainData<PolyPressureEvent> && sizeof(PolyPressureEvent) == 12);
static_assert(offsetof(PolyPressureEvent, channel) == 0);
static_assert(offsetof(PolyPressureEvent, pitch) == 2);
static_assert(offsetof(PolyPressureEvent, pressure) == 4);
static_assert(offsetof(PolyPressureEvent, noteId) == 8);

// Four two-byte members fill the first 8 bytes, so text follows without padding for either pointer
// size.
static_assert(plainData<ChordEvent> && sizeof(ChordEvent) == on(16, 12));
static_assert(offsetof(ChordEvent, root) == 0);
static_assert(offsetof(ChordEvent, bassNote) == 2);
static_assert(offsetof(ChordEvent, mask) == 4);
static_assert(offsetof(ChordEvent, textLen) == 6);
static_assert(offsetof(ChordEvent, text) == 8);

// One two-byte member fewer than ChordEvent, so textLen ends at 6 and two bytes of padding bring
// text to 8.
static_assert(plainData<ScaleEvent> && sizeof(ScaleEvent) == on(16, 12));
static_assert(offsetof(ScaleEvent, root) == 0);
static_assert(offsetof(ScaleEvent, mask) == 2);
static_assert(offsetof(ScaleEvent, textLen) == 4);
static_assert(offsetof(ScaleEvent, text) == 8);

static_assert(plainData<LegacyMIDICCOutEvent> && sizeof(LegacyMIDICCOutEvent) == 4);
static_assert(offsetof(LegacyMIDICCOutEvent, controlNumber) == 0);
static_assert(offsetof(LegacyMIDICCOutEvent, channel) == 1);
static_assert(offsetof(LegacyMIDICCOutEvent, value) == 2);
static_assert(offsetof(LegacyMIDICCOutEvent, value2) == 3);

static_assert(plainData<NoteExpressionValueEvent> && sizeof(NoteExpressionValueEvent) == 16);
// The size is 16 with or without the packing, so the alignment has to be checked by itself. Left
// at 8 on 32-bit Windows, it would push the union in Event from 20 to 24.
static_assert(alignof(NoteExpressionValueEvent) == on(8, 4));
static_assert(offsetof(NoteExpressionValueEvent, typeId) == 0);
static_assert(offsetof(NoteExpressionValueEvent, noteId) == 4);
static_assert(offsetof(NoteExpressionValueEvent, value) == 8);

// textLen ends at 12. An 8-byte pointer has to wait until 16 and ends at 24; a 4-byte one follows
// directly and ends at 16.
static_assert(plainData<NoteExpressionTextEvent> && sizeof(NoteExpressionTextEvent) == on(24, 16));
static_assert(alignof(NoteExpressionTextEvent) == on(8, 4));
static_assert(offsetof(NoteExpressionTextEvent, typeId) == 0);
static_assert(offsetof(NoteExpressionTextEvent, noteId) == 4);
static_assert(offsetof(NoteExpressionTextEvent, textLen) == 8);
static_assert(offsetof(NoteExpressionTextEvent, text) == on(16, 12));

// The union starts after type, where its widest alignment puts it.
static_assert(plainData<Event> && sizeof(Event) == on(48, 40));
// type ends at 20. On 64-bit the union moves up to 24 and its largest member, the 24-byte text
// expression, ends it at 48. On 32-bit Windows it starts at 20 and the 20-byte note on ends it at
// 40. A larger event struct would change the size of Event.
static_assert(offsetof(Event, busIndex) == 0);
static_assert(offsetof(Event, sampleOffset) == 4);
static_assert(offsetof(Event, ppqPosition) == 8);
static_assert(offsetof(Event, flags) == 16);
static_assert(offsetof(Event, type) == 18);
// The members of the union share one start, whatever their own size or alignment, down to the four
// bytes of midiCCOut.
static_assert(offsetof(Event, noteOn) == on(24, 20));
static_assert(offsetof(Event, noteOff) == on(24, 20));
static_assert(offsetof(Event, data) == on(24, 20));
static_assert(offsetof(Event, polyPressure) == on(24, 20));
static_assert(offsetof(Event, noteExpressionValue) == on(24, 20));
static_assert(offsetof(Event, noteExpressionText) == on(24, 20));
static_assert(offsetof(Event, chord) == on(24, 20));
static_assert(offsetof(Event, scale) == on(24, 20));
static_assert(offsetof(Event, midiCCOut) == on(24, 20));

// Three strings of 256 bytes run from 4 to 772. stepCount then ends at 776, which is divisible by
// 8, so defaultNormalizedValue follows without padding.
static_assert(plainData<ParameterInfo> && sizeof(ParameterInfo) == 792);
static_assert(offsetof(ParameterInfo, id) == 0);
static_assert(offsetof(ParameterInfo, title) == 4);
static_assert(offsetof(ParameterInfo, shortTitle) == 260);
static_assert(offsetof(ParameterInfo, units) == 516);
static_assert(offsetof(ParameterInfo, stepCount) == 772);
static_assert(offsetof(ParameterInfo, defaultNormalizedValue) == 776);
static_assert(offsetof(ParameterInfo, unitId) == 784);
static_assert(offsetof(ParameterInfo, flags) == 788);

// name takes 256 bytes, from 8 to 264, as the strings in ParameterInfo do.
static_assert(plainData<UnitInfo> && sizeof(UnitInfo) == 268);
static_assert(offsetof(UnitInfo, id) == 0);
static_assert(offsetof(UnitInfo, parentUnitId) == 4);
static_assert(offsetof(UnitInfo, name) == 8);
static_assert(offsetof(UnitInfo, programListId) == 264);

static_assert(plainData<ProgramListInfo> && sizeof(ProgramListInfo) == 264);
static_assert(offsetof(ProgramListInfo, id) == 0);
static_assert(offsetof(ProgramListInfo, name) == 4);
static_assert(offsetof(ProgramListInfo, programCount) == 260);

// Corners, not a position with a width and height: four members of equal size, so a changed order
// would show in the offsets and not in the size.
static_assert(plainData<ViewRect> && sizeof(ViewRect) == 16);
static_assert(offsetof(ViewRect, left) == 0);
static_assert(offsetof(ViewRect, top) == 4);
static_assert(offsetof(ViewRect, right) == 8);
static_assert(offsetof(ViewRect, bottom) == 12);

// An interface object is its table pointer and nothing else: no data member, no second table.
template <class... Interfaces>
constexpr bool onlyATable = ((sizeof(Interfaces) == sizeof(void*) &&
                              std::is_polymorphic_v<Interfaces> &&
                              std::is_abstract_v<Interfaces>)&&...);
// The fold joins the checks with &&, so a single failing interface fails the whole assert without
// being named. A second polymorphic base would add another table pointer and double the size.
// sizeof says nothing about the order of the methods within a table.
static_assert(
    onlyATable<FUnknown, IBStream, ISizeableStream, IPluginBase, IPluginFactory, IPluginFactory2,
               IPluginFactory3, IComponent, IAudioProcessor, IProcessContextRequirements,
               IEventList, IParamValueQueue, IParameterChanges, IComponentHandler,
               IComponentHandler2, IEditController, IEditController2, IUnitInfo, IPlugView,
               IPlugFrame, IPlugViewContentScaleSupport, IEventHandler, ITimerHandler, IRunLoop,
               IAttributeList, IMessage, IConnectionPoint, IHostApplication>);

#endif  // VST3_LAYOUT_PINNED

}  // namespace
