// The parameters' indices, which are also the editor's control tags.
#pragma once

enum {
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
