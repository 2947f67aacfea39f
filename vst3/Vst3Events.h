// What one processing block carries besides audio: the events of the event buses and the
// parameter changes, each a list that comes with the process call.
#pragma once

#include "Vst3Base.h"

namespace vst3 {

VST3_PACK_BEGIN

// The event kinds. Pitches are MIDI note numbers, velocities and pressures 0 to 1, channels count
// from 0 within the event bus, and a note id of -1 means the host gave none.
struct NoteOnEvent {
    int16_t channel;
    int16_t pitch;
    float tuning;  // in cents
    float velocity;
    int32_t length;  // in samples, optional: a note off follows in every case
    int32_t noteId;
};

struct NoteOffEvent {
    int16_t channel;
    int16_t pitch;
    float velocity;
    int32_t noteId;
    float tuning;  // in cents
};

struct DataEvent {
    enum DataTypes : uint32_t { kMidiSysEx = 0 };

    uint32_t size;  // in bytes
    uint32_t type;
    const uint8_t* bytes;
};

struct PolyPressureEvent {
    int16_t channel;
    int16_t pitch;
    float pressure;
    int32_t noteId;
};

struct ChordEvent {
    int16_t root;
    int16_t bassNote;
    int16_t mask;      // bit 0 is the root
    uint16_t textLen;  // characters before the terminating zero
    const TChar* text;
};

struct ScaleEvent {
    int16_t root;
    int16_t mask;      // bit 0 is C
    uint16_t textLen;  // characters before the terminating zero
    const TChar* text;
};

struct LegacyMIDICCOutEvent {
    uint8_t controlNumber;
    int8_t channel;
    int8_t value;
    int8_t value2;
};

using NoteExpressionTypeID = uint32_t;
using NoteExpressionValue = double;

VST3_PACK_NOTE_EXPRESSION_BEGIN
struct NoteExpressionValueEvent {
    NoteExpressionTypeID typeId;
    int32_t noteId;
    NoteExpressionValue value;  // normalised, 0 to 1
};

struct NoteExpressionTextEvent {
    NoteExpressionTypeID typeId;
    int32_t noteId;
    uint32_t textLen;  // characters before the terminating zero
    const TChar* text;
};
VST3_PACK_NOTE_EXPRESSION_END

// One event of an event bus; type says which member of the union holds it. Every kind is declared
// because together they give the union its size and alignment.
struct Event {
    enum EventFlags : uint16_t {
        kIsLive = 1 << 0,  // played live, from a keyboard
        kUserReserved1 = 1 << 14,
        kUserReserved2 = 1 << 15,
    };
    enum EventTypes : uint16_t {
        kNoteOnEvent = 0,
        kNoteOffEvent = 1,
        kDataEvent = 2,
        kPolyPressureEvent = 3,
        kNoteExpressionValueEvent = 4,
        kNoteExpressionTextEvent = 5,
        kChordEvent = 6,
        kScaleEvent = 7,
        kLegacyMIDICCOutEvent = 65535,
    };

    int32_t busIndex;
    int32_t sampleOffset;  // from the start of the block
    TQuarterNotes ppqPosition;
    uint16_t flags;
    uint16_t type;
    union {
        NoteOnEvent noteOn;
        NoteOffEvent noteOff;
        DataEvent data;
        PolyPressureEvent polyPressure;
        NoteExpressionValueEvent noteExpressionValue;
        NoteExpressionTextEvent noteExpressionText;
        ChordEvent chord;
        ScaleEvent scale;
        LegacyMIDICCOutEvent midiCCOut;
    };
};

VST3_PACK_END

// The events of one block; getEvent copies one out.
class IEventList : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);

    virtual int32_t VST3_CALL getEventCount() = 0;
    virtual tresult VST3_CALL getEvent(int32_t index, Event& e) = 0;
    virtual tresult VST3_CALL addEvent(Event& e) = 0;
};

// The changes of one parameter within a block: points of a line through the block, each a sample
// offset and the value reached there, in the order of their offsets.
class IParamValueQueue : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);

    virtual ParamID VST3_CALL getParameterId() = 0;
    virtual int32_t VST3_CALL getPointCount() = 0;
    virtual tresult VST3_CALL getPoint(int32_t index, int32_t& sampleOffset, ParamValue& value) = 0;
    virtual tresult VST3_CALL addPoint(int32_t sampleOffset, ParamValue value, int32_t& index) = 0;
};

// One queue for each parameter that changes in the block, none for the others.
class IParameterChanges : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);

    virtual int32_t VST3_CALL getParameterCount() = 0;
    virtual IParamValueQueue* VST3_CALL getParameterData(int32_t index) = 0;
    virtual IParamValueQueue* VST3_CALL addParameterData(const ParamID& id, int32_t& index) = 0;
};

}  // namespace vst3
