#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "MyVst.h"
#include "MyVstChain.h"
#include "MyVstEditor.h"
#include "SaturatingCast.h"

namespace {

// 2^trunc(v * 6): one of 1, 2, 4, ... 64, whatever v is.
int32_t beatDivisionOf(float v) {
    int32_t n = truncToInt(static_cast<double>(v) * 6.0f);
    if (n < 0) n = 0;
    if (n > 6) n = 6;
    return static_cast<int32_t>(std::pow(2.0, n));
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

int32_t wholeMs(float seconds, double perSecond) {
    return truncToInt(static_cast<double>(seconds) * perSecond);
}

}  // namespace

// A host that restores a session sets every parameter again, in an order of its own, after the
// state that already holds them (Qtractor: the chunk, then each value): Sync or Sens set to the
// value it holds must not undo the Attack, Release and LFO values restored before it. A program
// change still applies them always.
void MyVst::setParameter(int32_t index, float v) { set_parameter(index, v, false); }

void MyVst::set_parameter(int32_t index, float v, bool always) {
    if (isParameter(index)) {
        const ParameterRow& row = kParameters[index];
        const bool kept = row.value && sameBits(static_cast<float>(this->*row.value), v);
        if (row.value) this->*row.value = v;
        // What a setting derives or sets off besides its own value.
        switch (index) {
            case kSens:
                if (kept && !always) break;
                attackMs = wholeMs(v, 1000.0);
                fAttack = v;
                fRelease = v + v;
                releaseMs = wholeMs(v, 2000.0);
                break;
            case kAttack: attackMs = wholeMs(v, 1000.0); break;
            case kRelease: releaseMs = wholeMs(v, 1000.0); break;
            case kBeat: beatDivision = beatDivisionOf(v); break;  // one store of a complete value
            case kMidiNoteRange: midiNoteRange = truncToInt(static_cast<double>(v) * 350.0); break;
            case kSync:
                save_param_to_file();
                if (kept && !always) break;
                setParameter(kLfoRateMultiple, 0.0f);
                setParameter(kLfoRate, 0.125f);
                break;
            case kQ:
            case kFilterType:
            case kVolume: programs[getProgram()].*row.field = v; break;
            default: break;
        }
    }
    // Every call, whatever the index: the editor shows what getParameter now answers.
    if (editor) setEditorParameter(editor, index, v);
}

float MyVst::getParameter(int32_t index) {
    switch (index) {
        case kMidiActivity: {
            // Each read lowers the value by 0.1; a note-on stored meanwhile is kept.
            const float r = fMidiActivity;
            const bool falling = r >= 0.0f;
            fMidiActivity.compareExchange(r, falling ? static_cast<float>(r - 0.1) : 0.0f);
            return falling ? r : 0.0f;
        }
        case kEnvelopeOut: return smoothing.load().envelope;
        case kVuLeft: return meter.load().fVuLeft;
        case kVuRight: return meter.load().fVuRight;
        default: break;
    }
    if (!isParameter(index) || !kParameters[index].value) return 0.0f;  // kSpare, unknown
    return this->*kParameters[index].value;
}

float MyVst::currentValue(int32_t index) const {
    switch (index) {
        case kMidiActivity: {  // what the next read answers, without its decay
            const float r = fMidiActivity;
            return r >= 0.0f ? r : 0.0f;
        }
        case kEnvelopeOut: return smoothing.load().envelope;
        case kVuLeft: return meter.load().fVuLeft;
        case kVuRight: return meter.load().fVuRight;
        default: break;
    }
    if (!isParameter(index) || !kParameters[index].value) return 0.0f;
    return this->*kParameters[index].value;
}

void MyVst::getParameterName(int32_t index, char* text) {
    if (isParameter(index)) vst_strncpy(text, kParameters[index].name, kParamTextSize);
}

void MyVst::getParameterLabel(int32_t index, char* label) {
    if (isParameter(index)) vst_strncpy(label, kParameters[index].label, kParamTextSize);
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

void write(char* text, const char* s) { vst_strncpy(text, s, kParamTextSize); }

// printf into the host's buffer. A text that does not fit says "Huge!", as long2string does,
// rather than be cut into another number.
template <class... Args>
void format(char* text, const char* pattern, Args... args) {
    char whole[64];
    const int n = std::snprintf(whole, sizeof whole, pattern, args...);
    write(text, n >= 0 && n < kParamTextSize ? whole : "Huge!");
}

// Why a share has no whole percentage to show, as float2string says it, or null when it has.
const char* noPercent(double share) {
    if (std::isnan(share)) return "NaN";
    if (!(std::fabs(share) < 1.0e7)) return "Huge!";
    return nullptr;
}

// The LFO's speed as the chain makes it: free, the phase advances 2 m 3.14 rate / 44100 a
// frame; synchronised, it is m steps 0.5 3.14 times the position in quarter notes, which in 4/4
// is m steps cycles a bar.
void lfoRateText(char* text, float rate, float multiple, float sync, float sampleRate) {
    constexpr double pi = 3.14159265358979323846;
    const unsigned m = stage::lfoMultiple(multiple);
    if (sync == 1.0f) {
        const unsigned long long steps = truncToUnsigned(double(rate) * 8.0f);
        format(text, "%llu/bar", m * steps);
        return;
    }
    const double hz = 2.0 * m * 3.14 * rate / 44100.0 * sampleRate / (2.0 * pi);
    if (std::isnan(hz))
        write(text, "NaN");
    else if (std::isinf(hz))
        write(text, "Huge!");
    else
        format(text, "%.3g Hz", hz);
}

}  // namespace

void MyVst::getParameterDisplay(int32_t index, char* text) {
    if (!isParameter(index)) return;
    const ParameterRow& row = kParameters[index];
    const float v = currentValue(index);
    switch (row.display) {
        case DisplayText::cutoffHz: long2string(sectionCutoffHz(v, sampleRate), text); break;
        case DisplayText::number: float2string(v, text); break;
        case DisplayText::filterType:
            // as the filter chooses its output: the high pass for a value that is no number
            write(text, v <= 0.33 ? "Low Pass" : v <= 0.66 ? "Band Pass" : "High Pass");
            break;
        case DisplayText::whole: long2string(this->*row.whole, text); break;
        case DisplayText::decibels: dB2string(v, text); break;
        case DisplayText::sensTimes:
            // the times this value sets, whatever kAttack and kRelease have set since
            format(text, "%ld/%ld", long(wholeMs(v, 1000.0)), long(wholeMs(v, 2000.0)));
            break;
        case DisplayText::crusherBits:  // clearing all 16 bits or more leaves none
            format(text, "%d", std::max(0, 16 - stage::crusherShift(v)));
            break;
        case DisplayText::modulation:
            // as the block processing reads the switch
            write(text, v > 0.33 && v <= 0.66 ? "LFO" : v > 0.66 ? "Envelope" : "Manual");
            break;
        case DisplayText::onAtOne: write(text, v == 1.0f ? "On" : "Off"); break;
        case DisplayText::onUnlessZero: write(text, v == 0.0f ? "Off" : "On"); break;
        case DisplayText::lfoMultiple: format(text, "x%u", stage::lfoMultiple(v)); break;
        case DisplayText::beatDivision: format(text, "1/%ld", long(beatDivision)); break;
        case DisplayText::percent:
            if (const char* why = noPercent(v))
                write(text, why);
            else
                format(text, "%ld", std::lround(v * 100.0));
            break;
        case DisplayText::lfoRate: lfoRateText(text, v, fLfoRateMultiple, fSync, sampleRate); break;
        case DisplayText::wetDry:
            if (const char* why = noPercent(v)) {
                write(text, why);
            } else {
                const long dry = std::lround(v * 100.0);  // 0.0 is all wet
                format(text, "%ld/%ld", 100 - dry, dry);
            }
            break;
        case DisplayText::outputGain: dB2string(static_cast<float>(2.0 * v), text); break;
        case DisplayText::unused: write(text, "-"); break;
    }
}
