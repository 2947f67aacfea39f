// The parameters and the programs as data: one row per parameter with all that the code
// needs to know of it, the program record, the order in which a program is applied and the
// factory presets. It needs nothing of the plug-in interface, so the tools and tests that meet
// the effect only through its binary read the same facts as the effect itself.
#pragma once

#include <cstdint>

#include "Relaxed.h"

enum ParameterIndex : int32_t {
    kFreq,
    kQ,
    kSens,
    kFreqAlt,
    kBitCrush,
    kModSource,
    kFilterType,
    kSync,
    kLfoRateMultiple,
    kBeat,
    kReverseEnv,
    kAttack,
    kRelease,
    kVolume,
    kMidiActivity,
    kMidiNoteRange,
    kLfoEffect,
    kLfoRate,
    kEnvelopeOut,
    kEnvEffect,
    kSpare,
    kVuLeft,
    kVuRight,
    kScrambleDry,
    kScrambleWet,
    kMix,
    kOutputVolume,
    kNumParams
};

constexpr int32_t kNumPrograms = 16;
constexpr int kProgramNameSize = 24;  // the terminating zero included
constexpr int kParamTextSize = 16;    // room for every parameter text, the zero included

constexpr bool isParameter(int32_t index) { return index >= 0 && index < kNumParams; }
constexpr bool isProgram(int32_t index) { return index >= 0 && index < kNumPrograms; }
// The largest value a parameter takes: 1, but Release reaches 2, twice the largest Sens, which
// sets it. The range the other formats' ports and parameters give.
constexpr float largestValue(int32_t index) { return index == kRelease ? 2.0f : 1.0f; }

// The parameter values as the effect stores them, and the integers the setter derives from them.
// Any thread may set a parameter while the audio thread reads it: each is one relaxed store.
struct ParameterValues {
    Relaxed<float> fManualFreq;  // kFreq and kFreqAlt
    Relaxed<float> fFilterQ;
    Relaxed<float> fSens;
    Relaxed<float> fAttack;  // kAttack, also set by kSens
    Relaxed<int32_t> attackMs;
    Relaxed<float> fRelease;  // kRelease, also set by kSens
    Relaxed<int32_t> releaseMs;
    Relaxed<float> fBitCrush;
    Relaxed<float> fModSource;
    Relaxed<float> fFilterType;
    Relaxed<float> fSync;
    Relaxed<float> fLfoRateMultiple;
    Relaxed<float> fBeat;
    Relaxed<int32_t> beatDivision{1};  // 1, 2, 4 ... 64, never anything else
    Relaxed<float> fReverseEnv;
    Relaxed<float> fVolume;
    Relaxed<float> fMidiNoteRange;
    Relaxed<int32_t> midiNoteRange;
    Relaxed<float> fLfoEffect;
    Relaxed<float> fLfoRate;
    Relaxed<float> fEnvEffect;
    Relaxed<float> fScrambleDry;
    Relaxed<float> fScrambleWet;
    Relaxed<float> fMix;
    Relaxed<float> fOutputVolume;
};

// One stored program: the values of 18 parameters and a name. setParameter writes kQ,
// kFilterType and kVolume back into the current program from whichever thread it runs on, the
// audio thread included, while the user-interface thread may be reading the record.
struct MyVstProgram {
    MyVstProgram();  // the defaults of the table below

    Relaxed<float> fLfoEffect;
    Relaxed<float> fLfoRate;
    Relaxed<float> fEnvEffect;
    Relaxed<float> fManualFreq;
    Relaxed<float> fBitCrush;
    Relaxed<float> fLfoRateMultiple;
    Relaxed<float> fFilterQ;
    Relaxed<float> fVolume;
    Relaxed<float> fFilterType;
    Relaxed<float> fSens;
    Relaxed<float> fSync;
    Relaxed<float> fModSource;
    Relaxed<float> fBeat;
    Relaxed<float> fScrambleDry;
    Relaxed<float> fScrambleWet;
    Relaxed<float> fMix;
    Relaxed<float> fReverseEnv;
    Relaxed<float> fOutputVolume;
    char name[kProgramNameSize];
};

// What a parameter is to the host: a value the user sets, a readout of the effect's state, or
// the spare index, which holds nothing.
enum class ParameterKind { user, readout, spare };

// How getParameterDisplay makes a parameter's text. Every index writes one.
enum class DisplayText {
    cutoffHz,      // the frequency at which one filter section cuts off, at the host's rate
    number,        // the value through float2string
    filterType,    // "Low Pass", "Band Pass" or "High Pass"
    whole,         // the derived integer through long2string
    decibels,      // the value through dB2string
    sensTimes,     // the attack and release times it sets, in ms: "50/100" for 0.05
    crusherBits,   // the bits of resolution the crusher keeps, 0 to 16
    modulation,    // "Manual", "LFO" or "Envelope"
    onAtOne,       // "On" when exactly 1.0, else "Off"
    onUnlessZero,  // "Off" when exactly 0.0, else "On"
    lfoMultiple,   // "x1", "x10" or "x100"
    beatDivision,  // the slice as a fraction of a bar: "1/1" ... "1/64"
    percent,       // the value as a whole percentage
    lfoRate,       // the LFO's speed: in Hz when free, in cycles per bar when synchronised
    wetDry,        // the wet and dry shares in percent: "70/30"
    outputGain,    // the gain 2 x value in dB
    unused,        // the spare index: "-"
};

// What the editor shows on a parameter's control.
enum class EditorShows {
    value,     // the value as the effect holds it
    beatStep,  // the division in effect: one of the seven steps 0, 1/6 ... 1
};

using ValueMember = Relaxed<float> ParameterValues::*;
using WholeMember = Relaxed<int32_t> ParameterValues::*;
using ProgramField = Relaxed<float> MyVstProgram::*;

struct ParameterRow {
    const char* id;      // the enumerator's name
    const char* name;    // the host's name: unique, at most 15 characters
    const char* label;   // the unit, or the empty text
    const char* symbol;  // the lowercase port name other plug-in formats store in sessions; null
                         // where the index is no port of its own. Never change one.
    int steps;           // positions of a stepped control (switches, buttons, the beat); 0 if none
    ParameterKind kind;
    ValueMember value;     // where the setter stores the value; null for readouts and the spare
    ProgramField field;    // the program record's field; null when programs do not keep it
    float programDefault;  // the field's value in a new record
    bool programClears;    // a program change sets the field to 0 before it applies it
    DisplayText display;
    WholeMember whole;  // the integer a whole-number display shows
    EditorShows editor;
};

namespace parameter_table {

using K = ParameterKind;
using D = DisplayText;
using E = EditorShows;
using V = ParameterValues;
using P = MyVstProgram;

// clang-format off
inline constexpr ParameterRow kParameters[kNumParams] = {
    // id                  name               label        symbol             steps kind        value                 program field         default clears display          whole             editor
    {"kFreq",            "Freq",            "Hz",        "freq",            0,    K::user,    &V::fManualFreq,      &P::fManualFreq,      0.4f,   false, D::cutoffHz,     nullptr,          E::value},
    {"kQ",               "Q",               "factor",    "q",               0,    K::user,    &V::fFilterQ,         &P::fFilterQ,         0.4f,   false, D::number,       nullptr,          E::value},
    {"kSens",            "Sens",            "ms",        "sens",            0,    K::user,    &V::fSens,            &P::fSens,            1.0f,   false, D::sensTimes,    nullptr,          E::value},
    {"kFreqAlt",         "Freq Alt",        "Hz",        nullptr,           0,    K::user,    &V::fManualFreq,      nullptr,              0.0f,   false, D::cutoffHz,     nullptr,          E::value},
    {"kBitCrush",        "Bit Crusher",     "bits",      "bit_crusher",     0,    K::user,    &V::fBitCrush,        &P::fBitCrush,        1.0f,   false, D::crusherBits,  nullptr,          E::value},
    {"kModSource",       "Modulation",      "",          "modulation",      3,    K::user,    &V::fModSource,       &P::fModSource,       1.0f,   false, D::modulation,   nullptr,          E::value},
    {"kFilterType",      "Filter Type",     "",          "filter_type",     3,    K::user,    &V::fFilterType,      &P::fFilterType,      1.0f,   false, D::filterType,   nullptr,          E::value},
    {"kSync",            "Sync",            "",          "sync",            2,    K::user,    &V::fSync,            &P::fSync,            0.0f,   false, D::onAtOne,      nullptr,          E::value},
    {"kLfoRateMultiple", "LFO Multiple",    "",          "lfo_multiple",    3,    K::user,    &V::fLfoRateMultiple, &P::fLfoRateMultiple, 0.5f,   false, D::lfoMultiple,  nullptr,          E::value},
    {"kBeat",            "Beat",            "",          "beat",            7,    K::user,    &V::fBeat,            &P::fBeat,            0.6f,   false, D::beatDivision, nullptr,          E::beatStep},
    {"kReverseEnv",      "Reverse Env",     "",          "reverse_env",     2,    K::user,    &V::fReverseEnv,      &P::fReverseEnv,      0.0f,   true,  D::onUnlessZero, nullptr,          E::value},
    {"kAttack",          "Attack",          "ms",        "attack",          0,    K::user,    &V::fAttack,          nullptr,              0.0f,   false, D::whole,        &V::attackMs,     E::value},
    {"kRelease",         "Release",         "ms",        "release",         0,    K::user,    &V::fRelease,         nullptr,              0.0f,   false, D::whole,        &V::releaseMs,    E::value},
    {"kVolume",          "Volume",          "dB",        "volume",          0,    K::user,    &V::fVolume,          &P::fVolume,          0.0f,   false, D::decibels,     nullptr,          E::value},
    {"kMidiActivity",    "Midi Activity",   "%",         "midi_activity",   0,    K::readout, nullptr,              nullptr,              0.0f,   false, D::percent,      nullptr,          E::value},
    {"kMidiNoteRange",   "Midi Note Range", "",          "midi_note_range", 0,    K::user,    &V::fMidiNoteRange,   nullptr,              0.0f,   false, D::whole,        &V::midiNoteRange, E::value},
    {"kLfoEffect",       "LFO Effect",      "%",         "lfo_effect",      0,    K::user,    &V::fLfoEffect,       &P::fLfoEffect,       1.0f,   false, D::percent,      nullptr,          E::value},
    {"kLfoRate",         "LFO Rate",        "",          "lfo_rate",        0,    K::user,    &V::fLfoRate,         &P::fLfoRate,         1.0f,   false, D::lfoRate,      nullptr,          E::value},
    {"kEnvelopeOut",     "Env Out",         "Hz",        "env_out",         0,    K::readout, nullptr,              nullptr,              0.0f,   false, D::cutoffHz,     nullptr,          E::value},
    {"kEnvEffect",       "Env Effect",      "%",         "env_effect",      0,    K::user,    &V::fEnvEffect,       &P::fEnvEffect,       1.0f,   false, D::percent,      nullptr,          E::value},
    {"kSpare",           "Spare",           "",          nullptr,           0,    K::spare,   nullptr,              nullptr,              0.0f,   false, D::unused,       nullptr,          E::value},
    {"kVuLeft",          "VU Left",         "dB",        "vu_left",         0,    K::readout, nullptr,              nullptr,              0.0f,   false, D::decibels,     nullptr,          E::value},
    {"kVuRight",         "VU Right",        "dB",        "vu_right",        0,    K::readout, nullptr,              nullptr,              0.0f,   false, D::decibels,     nullptr,          E::value},
    {"kScrambleDry",     "Scr Dry",         "",          "scr_dry",         2,    K::user,    &V::fScrambleDry,     &P::fScrambleDry,     0.0f,   false, D::onAtOne,      nullptr,          E::value},
    {"kScrambleWet",     "Scr Wet",         "",          "scr_wet",         2,    K::user,    &V::fScrambleWet,     &P::fScrambleWet,     0.0f,   false, D::onAtOne,      nullptr,          E::value},
    {"kMix",             "Mix",             "% wet/dry", "mix",             0,    K::user,    &V::fMix,             &P::fMix,             0.0f,   false, D::wetDry,       nullptr,          E::value},
    {"kOutputVolume",    "Output",          "dB",        "output",          0,    K::user,    &V::fOutputVolume,    &P::fOutputVolume,    0.5f,   false, D::outputGain,   nullptr,          E::value},
};
// clang-format on

}  // namespace parameter_table

using parameter_table::kParameters;

// setProgram applies a program's record through setParameter in this order. kSync, which also
// sets kLfoRateMultiple and kLfoRate, comes after both, so a program change always ends with
// them at 0.0 and 0.125.
inline constexpr int32_t kProgramOrder[] = {
    kFreq,        kQ,           kVolume,    kFilterType, kModSource,       kSens,
    kLfoEffect,   kLfoRate,     kEnvEffect, kBitCrush,   kLfoRateMultiple, kSync,
    kScrambleDry, kScrambleWet, kMix,       kBeat,       kReverseEnv,      kOutputVolume,
};

// The factory presets: programs 0 to 2 and 4 to 15 (program 3 keeps the record's defaults). The
// values stand in the order of kPresetColumns; the fields they leave out (kSync, kVolume,
// kReverseEnv) keep their defaults, 0.0 in every program.
inline constexpr int32_t kPresetColumns[] = {
    kFreq,        kQ,           kFilterType, kModSource, kSens,
    kLfoEffect,   kLfoRate,     kEnvEffect,  kBitCrush,  kLfoRateMultiple,
    kScrambleDry, kScrambleWet, kMix,        kBeat,      kOutputVolume,
};
constexpr int kPresetColumnCount = sizeof kPresetColumns / sizeof kPresetColumns[0];

struct FactoryPreset {
    int32_t program;
    const char* name;
    float values[kPresetColumnCount];
};

// clang-format off
inline constexpr FactoryPreset kFactoryPresets[] = {
    // prog name         freq    q       type  mod   sens    lfoEff lfoRate envEff crush   mult  scrD  scrW  mix     beat   vol
    {0,  "Scr1",      {0.48f,  0.285f, 0.5f, 1.0f, 0.055f, 1.0f,   0.125f, 1.0f,  0.24f,  0.0f, 0.0f, 1.0f, 0.375f, 0.61f, 0.5f}},
    {1,  "Funky",     {0.095f, 0.635f, 1.0f, 0.5f, 0.055f, 1.0f,   0.125f, 1.0f,  0.68f,  0.0f, 0.0f, 1.0f, 0.35f,  0.7f,  0.5f}},
    {2,  "Scram",     {0.08f,  0.765f, 0.5f, 0.5f, 0.055f, 1.0f,   0.125f, 1.0f,  0.71f,  0.0f, 1.0f, 0.0f, 0.66f,  0.7f,  0.5f}},
    {4,  "LFOla",     {0.14f,  0.525f, 0.0f, 0.0f, 0.055f, 1.0f,   0.695f, 1.0f,  0.215f, 0.0f, 1.0f, 0.0f, 0.405f, 0.67f, 0.5f}},
    {5,  "Woaww",     {0.515f, 0.515f, 0.0f, 1.0f, 0.045f, 0.5f,   0.515f, 0.94f, 1.0f,   0.0f, 0.0f, 0.0f, 0.0f,   0.6f,  0.5f}},
    {6,  "Morvo",     {0.52f,  0.545f, 0.5f, 1.0f, 0.14f,  0.5f,   0.515f, 0.94f, 0.925f, 0.0f, 0.0f, 0.0f, 0.0f,   0.6f,  0.5f}},
    {7,  "viril",     {0.4f,   0.3f,   1.0f, 1.0f, 0.03f,  1.0f,   1.0f,   1.0f,  1.0f,   0.5f, 0.0f, 0.0f, 0.0f,   0.6f,  0.5f}},
    {8,  "Bloody",    {0.7f,   0.3f,   1.0f, 1.0f, 0.0f,   1.0f,   1.0f,   1.0f,  1.0f,   0.5f, 0.0f, 0.0f, 0.0f,   0.6f,  0.5f}},
    {9,  "Crush",     {0.54f,  0.325f, 0.0f, 1.0f, 0.23f,  1.0f,   1.0f,   1.0f,  0.11f,  0.5f, 0.0f, 0.0f, 0.0f,   0.6f,  0.5f}},
    {10, "Drastic",   {0.4f,   0.395f, 0.5f, 0.5f, 0.22f,  1.0f,   1.0f,   1.0f,  0.08f,  0.5f, 0.0f, 0.0f, 0.0f,   0.6f,  0.1f}},
    {11, "Stnth",     {0.55f,  0.63f,  0.5f, 1.0f, 0.625f, 1.0f,   1.0f,   1.0f,  0.97f,  0.5f, 0.0f, 0.0f, 0.0f,   0.6f,  0.5f}},
    {12, "Junglize",  {0.4f,   0.87f,  0.0f, 0.5f, 0.15f,  0.135f, 1.0f,   0.0f,  0.16f,  0.0f, 0.0f, 0.0f, 0.0f,   0.6f,  0.3f}},
    {13, "Distorted", {0.065f, 0.25f,  0.5f, 0.0f, 0.28f,  1.0f,   1.0f,   1.0f,  0.1f,   0.5f, 0.0f, 0.0f, 0.0f,   0.6f,  0.3f}},
    {14, "LFOCrush",  {0.17f,  0.295f, 0.0f, 0.5f, 0.045f, 0.17f,  0.775f, 0.705f, 0.1f,  0.0f, 0.0f, 0.0f, 0.0f,   0.6f,  0.3f}},
    {15, "Sweep",     {0.55f,  0.63f,  0.5f, 0.5f, 0.625f, 1.0f,   1.0f,   0.035f, 1.0f,  0.0f, 0.0f, 0.0f, 0.0f,   0.6f,  0.5f}},
};
// clang-format on

inline constexpr const char* kDefaultProgramName = "ZebPres";

namespace parameter_table {

// Every row a program keeps is applied exactly once by a program change, and every preset
// column is such a row.
constexpr int countIn(const int32_t* list, int size, int32_t index) {
    int n = 0;
    for (int i = 0; i < size; ++i) n += list[i] == index;
    return n;
}

constexpr bool programOrderCoversTheRecord() {
    constexpr int size = sizeof kProgramOrder / sizeof kProgramOrder[0];
    for (int32_t i = 0; i < kNumParams; ++i)
        if (countIn(kProgramOrder, size, i) != (kParameters[i].field ? 1 : 0)) return false;
    return true;
}

constexpr bool presetColumnsAreRecordFields() {
    for (int32_t column : kPresetColumns)
        if (!kParameters[column].field || countIn(kPresetColumns, kPresetColumnCount, column) != 1)
            return false;
    return true;
}

static_assert(programOrderCoversTheRecord(), "kProgramOrder applies each program field once");
static_assert(presetColumnsAreRecordFields(), "each preset column is a program field, once");

}  // namespace parameter_table
