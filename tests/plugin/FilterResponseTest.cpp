// What the filter does to the sound, measured as a listener hears it: sines through the binary,
// the steady-state RMS of the output against the input's, in decibels. The chain around the
// filter is set out of the way: cutoff by hand and at once (no smoothing time), all filter in
// the mix, no scramble, the crusher at its finest, unity output volume. The amplitudes are
// modest, so that the soft clip and the crusher's 16 bits change no figure by more than a few
// thousandths of a decibel.
#include <cmath>
#include <string>
#include <vector>

#include "ParameterTable.h"
#include "TestSupport.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

double decibels(double gain) { return 20.0 * std::log10(gain); }

class FilterMeasurement : public testing_support::PluginTest {
protected:
    void configure(double rate, float type, float q, float knob) {
        plugin->timeInfo = testing_support::hostTime;
        plugin->timeInfo.sampleRate = rate;
        plugin->setSampleRate(static_cast<float>(rate));
        plugin->setBlockSize(512);
        plugin->resume();
        plugin->setProgram(3);
        plugin->setParameter(kModSource, 0.0f);  // manual
        plugin->setParameter(kSens, 0.0f);       // the smoothed cutoff is the knob's at once
        plugin->setParameter(kMix, 0.0f);        // all filter
        plugin->setParameter(kScrambleDry, 0.0f);
        plugin->setParameter(kScrambleWet, 0.0f);
        plugin->setParameter(kBitCrush, 1.0f);
        plugin->setParameter(kOutputVolume, 0.5f);  // unity
        plugin->setParameter(kFilterType, type);
        plugin->setParameter(kQ, q);
        plugin->setParameter(kFreq, knob);
        this->rate = rate;
    }

    // The cutoff the host shows for kFreq, in Hz.
    double displayedHz() { return std::stod(plugin->parameterDisplay(kFreq)); }

    // The gain at a whole number of Hz: a quarter of a second to settle, then exactly one second,
    // a whole number of cycles, over which the RMS is exact.
    double gainDb(double hz, float amplitude) {
        const int settle = static_cast<int>(rate / 4), measured = static_cast<int>(rate);
        const int frames = settle + measured;
        std::vector<float> sine(frames);
        for (int i = 0; i < frames; ++i)
            sine[i] = static_cast<float>(amplitude * std::sin(2.0 * kPi * hz * i / rate));
        std::vector<float> l = sine, r = sine, outL(frames), outR(frames);
        for (int at = 0; at < frames; at += 512) {
            const int n = std::min(512, frames - at);
            float* in[2] = {&l[at], &r[at]};
            float* out[2] = {&outL[at], &outR[at]};
            plugin->processReplacing(in, out, n);
        }
        double input = 0.0, output = 0.0;
        for (int i = settle; i < frames; ++i) {
            input += double(sine[i]) * sine[i];
            output += double(outL[i]) * outL[i];
        }
        return 10.0 * std::log10(output / input);
    }

    double rate = 44100.0;
};

const float kLowPass = 0.0f, kBandPass = 0.5f, kHighPass = 1.0f;

// One section is a bilinear one-pole low pass H; at its cutoff H = 1 / (1 + j): 3 dB down and
// 45 degrees behind. With kQ 0 the four sections are the same and nothing is fed back, so at
// the displayed cutoff H^4 = -1/4 exactly, and each output is fixed there: the low pass H^4,
// the band pass 3 (H^3 - H^4) = 3j/-4, the high pass 1 - H^4 = 5/4. The band pass and the high
// pass hold only with the section's phase right too.
const double kCascadeAtCutoff = decibels(0.25);   // -12.04 dB
const double kBandPassAtCutoff = decibels(0.75);  // -2.50 dB
const double kHighPassAtCutoff = decibels(1.25);  // +1.94 dB
// At these amplitudes the soft clip and the crusher move a figure by less than 0.01 dB, and the
// display's rounding to whole Hz by less than 0.02 dB at the lowest cutoff here. Near the cutoff
// the cascade falls by about 17 dB per factor e of frequency (4.3 per section), so 0.1 dB also
// holds the displayed frequency to within 0.6 % of the real cutoff.
constexpr double kAtCutoff = 0.1;

struct Response {
    const char* name;
    double rate;
    float type, knob;
    double multiple;         // of the displayed cutoff, where the sine is played
    double lowest, highest;  // the gain in dB must lie within
};

void PrintTo(const Response& r, std::ostream* out) { *out << r.name; }

const double kAnyLoss = -1000.0;

// clang-format off
const Response kResponses[] = {
    // name                                rate     type       knob   multiple  lowest dB                       highest dB
    {"LowPassAtTheCutoff_519Hz",          44100.0, kLowPass,  0.02f, 1.0,      kCascadeAtCutoff - kAtCutoff,   kCascadeAtCutoff + kAtCutoff},
    {"LowPassAtTheCutoff_2875Hz",         44100.0, kLowPass,  0.1f,  1.0,      kCascadeAtCutoff - kAtCutoff,   kCascadeAtCutoff + kAtCutoff},
    {"LowPassAtTheCutoff_16366Hz",        44100.0, kLowPass,  0.5f,  1.0,      kCascadeAtCutoff - kAtCutoff,   kCascadeAtCutoff + kAtCutoff},
    {"LowPassAtTheCutoff_96k_22047Hz",    96000.0, kLowPass,  0.3f,  1.0,      kCascadeAtCutoff - kAtCutoff,   kCascadeAtCutoff + kAtCutoff},
    {"BandPassAtTheCutoff_2875Hz",        44100.0, kBandPass, 0.1f,  1.0,      kBandPassAtCutoff - kAtCutoff,  kBandPassAtCutoff + kAtCutoff},
    {"BandPassAtTheCutoff_96k_35627Hz",   96000.0, kBandPass, 0.5f,  1.0,      kBandPassAtCutoff - kAtCutoff,  kBandPassAtCutoff + kAtCutoff},
    {"HighPassAtTheCutoff_2875Hz",        44100.0, kHighPass, 0.1f,  1.0,      kHighPassAtCutoff - kAtCutoff,  kHighPassAtCutoff + kAtCutoff},
    {"HighPassAtTheCutoff_96k_35627Hz",   96000.0, kHighPass, 0.5f,  1.0,      kHighPassAtCutoff - kAtCutoff,  kHighPassAtCutoff + kAtCutoff},
    // An octave below, each section loses 1 dB (4 x 10 log10(1.25) = 3.9 dB for the four of
    // them, a little less where the bilinear form warps the frequency); an octave above, 7 dB
    // or more (28 dB for the four).
    {"LowPassPassesAnOctaveBelow",        44100.0, kLowPass,  0.1f,  0.5,      -4.5,                           0.0},
    {"LowPassPassesAnOctaveBelow_96k",    96000.0, kLowPass,  0.3f,  0.5,      -4.5,                           0.0},
    {"LowPassAttenuatesAnOctaveAbove",    44100.0, kLowPass,  0.1f,  2.0,      kAnyLoss,                       -24.0},
    {"LowPassAttenuatesAnOctaveAbove_48k", 48000.0, kLowPass, 0.05f, 2.0,      kAnyLoss,                       -24.0},
    // The high pass is the input less the low pass: it passes well above the cutoff and falls
    // by about 6 dB an octave far below it (a twelfth of the level at a sixteenth).
    {"HighPassPassesTwoOctavesAbove",     44100.0, kHighPass, 0.1f,  4.0,      -1.0,                           1.0},
    {"HighPassPassesTwoOctavesAbove_96k", 96000.0, kHighPass, 0.05f, 4.0,      -1.0,                           1.0},
    {"HighPassAttenuatesFarBelow",        44100.0, kHighPass, 0.1f,  1.0 / 16, kAnyLoss,                       -9.0},
    {"HighPassAttenuatesFarBelow_96k",    96000.0, kHighPass, 0.05f, 1.0 / 16, kAnyLoss,                       -9.0},
    // The band pass, 2.5 dB down at the cutoff, falls away on both sides.
    {"BandPassFallsFarBelow",             44100.0, kBandPass, 0.1f,  1.0 / 16, kAnyLoss,                       -9.0},
    {"BandPassFallsFarBelow_96k",         96000.0, kBandPass, 0.05f, 1.0 / 16, kAnyLoss,                       -9.0},
    {"BandPassFallsTwoOctavesAbove",      44100.0, kBandPass, 0.1f,  4.0,      kAnyLoss,                       -20.0},
    {"BandPassFallsTwoOctavesAbove_96k",  96000.0, kBandPass, 0.05f, 4.0,      kAnyLoss,                       -20.0},
};
// clang-format on

class FilterResponseTest : public FilterMeasurement,
                           public ::testing::WithParamInterface<Response> {};

}  // namespace

TEST_P(FilterResponseTest, GainAtAMultipleOfTheDisplayedCutoff) {
    const Response& c = GetParam();
    configure(c.rate, c.type, 0.0f, c.knob);
    const double cutoff = displayedHz();
    ASSERT_GT(cutoff, 0.0);
    const double hz = std::round(c.multiple * cutoff);
    ASSERT_LT(hz, 0.45 * c.rate) << "the sine must lie well below half the rate";
    const double gain = gainDb(hz, 0.1f);
    EXPECT_GE(gain, c.lowest) << hz << " Hz, the displayed cutoff " << cutoff << " Hz";
    EXPECT_LE(gain, c.highest) << hz << " Hz, the displayed cutoff " << cutoff << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Filter, FilterResponseTest, ::testing::ValuesIn(kResponses),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// The resonance: how far the level near the cutoff (from an octave below to an octave above, in
// sixth-octave steps) rises above the level where the type passes, or above the input's for the
// band pass, which passes nowhere else.
struct Resonance {
    const char* name;
    double rate;
    float type, knob;
    double passband;  // multiple of the cutoff where the type passes; 0 for the input's level
};

void PrintTo(const Resonance& r, std::ostream* out) { *out << r.name; }

const Resonance kResonances[] = {
    {"LowPass_2875Hz", 44100.0, kLowPass, 0.1f, 1.0 / 16},
    {"LowPass_48k", 48000.0, kLowPass, 0.05f, 1.0 / 16},
    {"BandPass_2875Hz", 44100.0, kBandPass, 0.1f, 0.0},
    {"HighPass_2875Hz", 44100.0, kHighPass, 0.1f, 4.0},
};

class FilterResonanceTest : public FilterMeasurement,
                            public ::testing::WithParamInterface<Resonance> {};

}  // namespace

TEST_P(FilterResonanceTest, ThePeakNearTheCutoffRisesWithQ) {
    const Resonance& c = GetParam();
    // Small enough that the highest peak, some 25 dB up, stays out of the soft clip.
    const float amplitude = 0.01f;
    double previous = -1000.0;
    for (float q : {0.0f, 0.3f, 0.6f, 0.9f}) {
        configure(c.rate, c.type, q, c.knob);
        const double cutoff = displayedHz();
        const double reference =
            c.passband > 0.0 ? gainDb(std::round(c.passband * cutoff), amplitude) : 0.0;
        double peak = -1000.0, peakAt = 0.0;
        for (int step = -6; step <= 6; ++step) {
            const double hz = std::round(cutoff * std::pow(2.0, step / 6.0));
            const double gain = gainDb(hz, amplitude);
            if (gain > peak) peak = gain, peakAt = hz;
        }
        const double resonance = peak - reference;
        SCOPED_TRACE(testing::Message() << "kQ " << q << ": peak " << peak << " dB at " << peakAt
                                        << " Hz, " << resonance << " dB above the passband");
        EXPECT_GE(resonance, previous + 2.0) << "each step of kQ raises the peak";
        if (q == 0.9f) {
            EXPECT_GE(resonance, 12.0) << "a high kQ rings";
            // Near the cutoff: within a third of an octave of it.
            EXPECT_GE(peakAt, cutoff * std::pow(2.0, -1.0 / 3));
            EXPECT_LE(peakAt, cutoff * std::pow(2.0, 1.0 / 3));
        }
        previous = resonance;
    }
}

INSTANTIATE_TEST_SUITE_P(Filter, FilterResonanceTest, ::testing::ValuesIn(kResonances),
                         [](const auto& info) { return std::string(info.param.name); });
