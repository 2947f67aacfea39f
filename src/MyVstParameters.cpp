#include <cmath>
#include <cstdint>
#include <cstring>

#include "MyVst.h"
#include "MyVstEditor.h"
#include "SaturatingCast.h"

namespace {

// Host names and unit labels; null leaves the host's buffer as it is.
struct ParameterText {
    const char* name;
    const char* label;
};

const ParameterText kParameterTexts[kNumParams] = {
    /* kFreq */ {"Freq", "Hz"},
    /* kQ */ {"Q", "factor"},
    /* kSens */ {nullptr, nullptr},
    /* kFreqAlt */ {nullptr, nullptr},
    /* kBitCrush */ {nullptr, nullptr},
    /* kModSource */ {nullptr, nullptr},
    /* kFilterType */ {"Filter Type", ""},
    /* kSync */ {nullptr, nullptr},
    /* kLfoRateMultiple */ {nullptr, nullptr},
    /* kBeat */ {nullptr, nullptr},
    /* kReverseEnv */ {nullptr, nullptr},
    /* kAttack */ {"Attack", nullptr},
    /* kRelease */ {"Release", nullptr},
    /* kVolume */ {"Volume", "dB"},
    /* kMidiActivity */ {nullptr, nullptr},
    /* kMidiNoteRange */ {"Midi Note Range", nullptr},
    /* kLfoEffect */ {nullptr, nullptr},
    /* kLfoRate */ {nullptr, nullptr},
    /* kEnvelopeOut */ {nullptr, nullptr},
    /* kEnvEffect */ {nullptr, nullptr},
    /* kSpare */ {nullptr, nullptr},
    /* kVuLeft */ {nullptr, nullptr},
    /* kVuRight */ {nullptr, nullptr},
    /* kScrambleDry */ {nullptr, nullptr},
    /* kScrambleWet */ {nullptr, nullptr},
    /* kMix */ {nullptr, nullptr},
    /* kOutputVolume */ {nullptr, nullptr},
};

bool isParameter(int32_t index) { return index >= 0 && index < kNumParams; }

// 2^trunc(v * 6): one of 1, 2, 4, ... 64, whatever v is.
int32_t beatDivisionOf(float v) {
    int32_t n = truncToInt(static_cast<double>(v) * 6.0f);
    if (n < 0) n = 0;
    if (n > 6) n = 6;
    return static_cast<int32_t>(std::pow(2.0, n));
}

}  // namespace

void MyVst::setFilterFreq(float value) { fManualFreq = value; }

void MyVst::setParameter(int32_t index, float v) {
    switch (index) {
        case kFreq: setFilterFreq(v); break;
        case kFreqAlt: fManualFreq = v; break;
        case kQ:
            fFilterQ = v;
            programs[getProgram()].fFilterQ = v;
            break;
        case kSens:
            attackMs = truncToInt(static_cast<double>(v) * 1000.0);
            fAttack = v;
            fRelease = v + v;
            releaseMs = truncToInt(static_cast<double>(v) * 2000.0);
            fSens = v;
            break;
        case kBitCrush: fBitCrush = v; break;
        case kModSource: fModSource = v; break;
        case kFilterType:
            fFilterType = v;
            programs[getProgram()].fFilterType = v;
            break;
        case kSync:
            save_param_to_file();
            fSync = v;
            setParameter(kLfoRateMultiple, 0.0f);
            setParameter(kLfoRate, 0.125f);
            break;
        case kLfoRateMultiple: fLfoRateMultiple = v; break;
        case kBeat:
            fBeat = v;
            beatDivision = beatDivisionOf(v);  // one store of a complete value
            break;
        case kReverseEnv: fReverseEnv = v; break;
        case kAttack:
            attackMs = truncToInt(static_cast<double>(v) * 1000.0);
            fAttack = v;
            break;
        case kRelease:
            releaseMs = truncToInt(static_cast<double>(v) * 1000.0);
            fRelease = v;
            break;
        case kVolume:
            fVolume = v;
            programs[getProgram()].fVolume = v;
            break;
        case kMidiNoteRange:
            midiNoteRange = truncToInt(static_cast<double>(v) * 350.0);
            fMidiNoteRange = v;
            break;
        case kLfoEffect: fLfoEffect = v; break;
        case kLfoRate: fLfoRate = v; break;
        case kEnvEffect: fEnvEffect = v; break;
        case kScrambleDry: fScrambleDry = v; break;
        case kScrambleWet: fScrambleWet = v; break;
        case kMix: fMix = v; break;
        case kOutputVolume: fOutputVolume = v; break;
        default: break;  // readouts, kSpare and unknown indices store nothing
    }
    // Every call, whatever the index: the editor shows what getParameter now answers.
    if (editor) setEditorParameter(editor, index, v);
}

float MyVst::getParameter(int32_t index) {
    switch (index) {
        case kFreq:
        case kFreqAlt: return fManualFreq;
        case kQ: return fFilterQ;
        case kSens: return fSens;
        case kBitCrush: return fBitCrush;
        case kModSource: return fModSource;
        case kFilterType: return fFilterType;
        case kSync: return fSync;
        case kLfoRateMultiple: return fLfoRateMultiple;
        case kBeat: return fBeat;
        case kReverseEnv: return fReverseEnv;
        case kAttack: return fAttack;
        case kRelease: return fRelease;
        case kVolume: return fVolume;
        case kMidiActivity: {
            // Each read lowers the value by 0.1; a note-on stored meanwhile is kept.
            const float r = fMidiActivity;
            const bool falling = r >= 0.0f;
            fMidiActivity.compareExchange(r, falling ? static_cast<float>(r - 0.1) : 0.0f);
            return falling ? r : 0.0f;
        }
        case kMidiNoteRange: return fMidiNoteRange;
        case kLfoEffect: return fLfoEffect;
        case kLfoRate: return fLfoRate;
        case kEnvelopeOut: return envelope;
        case kEnvEffect: return fEnvEffect;
        case kVuLeft: return fVuLeft;
        case kVuRight: return fVuRight;
        case kScrambleDry: return fScrambleDry;
        case kScrambleWet: return fScrambleWet;
        case kMix: return fMix;
        case kOutputVolume: return fOutputVolume;
        default: return 0.0f;  // kSpare and unknown indices
    }
}

void MyVst::getParameterName(int32_t index, char* text) {
    if (isParameter(index) && kParameterTexts[index].name)
        vst_strncpy(text, kParameterTexts[index].name, kParamTextSize);
}

void MyVst::getParameterLabel(int32_t index, char* label) {
    if (isParameter(index) && kParameterTexts[index].label)
        vst_strncpy(label, kParameterTexts[index].label, kParamTextSize);
}

namespace {

// The frequency in Hz at which one filter section cuts off for a manual cutoff value: a section
// is a bilinear one-pole low pass with gain g = K / (1 + K), K = tan(pi fc / fs).
long sectionCutoffHz(float cutoff, float rate) {
    constexpr double pi = 3.14159265358979323846;
    if (!(rate > 0.0f && rate <= 1.0e7f)) return 0;
    if (!(cutoff >= 0.0001f)) return 0;
    if (cutoff > 1.0f) cutoff = 1.0f;
    const float r = static_cast<float>(1.0 - cutoff);
    const double g = (cutoff * static_cast<double>(0.8f)) * r + cutoff;
    const double nyquist = rate * 0.5;
    if (g >= 1.0) return static_cast<long>(std::lround(nyquist));
    return static_cast<long>(std::lround(rate / pi * std::atan(g / (1.0 - g))));
}

}  // namespace

void MyVst::getParameterDisplay(int32_t index, char* text) {
    switch (index) {
        case kFreq: long2string(sectionCutoffHz(fManualFreq, sampleRate), text); break;
        case kQ: float2string(fFilterQ, text); break;
        case kFilterType: {
            const float t = fFilterType;
            if (t <= 0.33)
                vst_strncpy(text, "Low Pass", kParamTextSize);
            else if (t <= 0.66)
                vst_strncpy(text, "Band Pass", kParamTextSize);
            else if (t > 0.66)
                vst_strncpy(text, "High Pass", kParamTextSize);
            break;  // NaN writes nothing
        }
        case kAttack: long2string(attackMs, text); break;
        case kRelease: long2string(releaseMs, text); break;
        case kVolume: dB2string(fVolume, text); break;
        case kMidiNoteRange: long2string(midiNoteRange, text); break;
        default: break;
    }
}
