// The parameters as a CLAP host sees them through the built library: which, with what flags and
// ranges, their texts (the VST 2 plug-in's own displays with their labels, through its binary)
// both ways, and a flush that hands the host's values over while the plug-in does not process.
#include <gmock/gmock.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ClapFixture.h"
#include "ClapRenders.h"
#include "ParameterTable.h"

namespace claptest {
namespace {

using ParamsTest = ClapTest;

// The four sets of flags that occur. A button has the two steps 0 and 1, a switch is a stepped
// choice among named values, and a readout lacks the automatable flag, since the host may only
// read it.
constexpr uint32_t kSetting = CLAP_PARAM_IS_AUTOMATABLE;
constexpr uint32_t kButton = CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_STEPPED;
constexpr uint32_t kSwitch = kButton | CLAP_PARAM_IS_ENUM;
constexpr uint32_t kReadout = CLAP_PARAM_IS_READONLY;

// What the host should see of one parameter. index is the effect's own and serves as the CLAP id
// too; max is the top of the host's range, whose bottom is 0 throughout. The order of the entries
// in kOffered is the order in which the plug-in must list them.
struct Offered {
    int32_t index;
    uint32_t flags;
    double max;
};
// clang-format off
const Offered kOffered[] = {
    {kFreq, kSetting, 1},          {kQ, kSetting, 1},             {kSens, kSetting, 1},
    {kBitCrush, kSetting, 1},      {kModSource, kSwitch, 2},      {kFilterType, kSwitch, 2},
    {kSync, kButton, 1},           {kLfoRateMultiple, kSwitch, 2}, {kBeat, kSwitch, 6},
    {kReverseEnv, kButton, 1},     {kAttack, kSetting, 1},        {kRelease, kSetting, 2},
    {kVolume, kSetting, 1},        {kMidiActivity, kReadout, 1},  {kMidiNoteRange, kSetting, 1},
    {kLfoEffect, kSetting, 1},     {kLfoRate, kSetting, 1},       {kEnvelopeOut, kReadout, 1},
    {kEnvEffect, kSetting, 1},     {kVuLeft, kReadout, 1},        {kVuRight, kReadout, 1},
    {kScrambleDry, kButton, 1},    {kScrambleWet, kButton, 1},    {kMix, kSetting, 1},
    {kOutputVolume, kSetting, 1},
};
// clang-format on

bool isStepped(const Offered& p) { return (p.flags & CLAP_PARAM_IS_STEPPED) != 0; }
// Compares the whole set of flags, so a readout with a further flag would not count as one.
bool isReadout(const Offered& p) { return p.flags == kReadout; }

// Host values across a parameter's range: every step of a stepped one.
std::vector<double> valuesOf(const Offered& p) {
    // A stepped parameter's host values are the whole numbers from 0 to max inclusive: Beat, with
    // a max of 6, gives seven.
    if (isStepped(p)) {
        std::vector<double> steps;
        for (int k = 0; k <= static_cast<int>(p.max); ++k) steps.push_back(k);
        return steps;
    }
    // Fractions of the range, scaled by max: for Release, whose max is 2, the 0.5 becomes 1.0 and
    // the 1.0 becomes 2.0. The thirds are there as values that no short decimal text can give
    // exactly.
    std::vector<double> values;
    for (double n : {0.0, 0.02, 0.1, 0.25, 1.0 / 3.0, 0.5, 0.61, 2.0 / 3.0, 0.8, 0.999, 1.0})
        values.push_back(n * p.max);
    return values;
}

// The effect's value for a host's value of p.
float effectValueOf(const Offered& p, double value) {
    // The host counts steps while the effect has a value of its own for each, so step 2 of the
    // filter type, the last, is 1.0 to the effect. Other values pass unscaled, and Release reaches
    // the effect as 2.0.
    return isStepped(p) ? stepValue(p.index, static_cast<int32_t>(value))
                        : static_cast<float>(value);
}

// Strips spaces at both ends and gives an empty string for one of spaces only. In "  50 " the
// first other character is at 2 and the last at 3, so two characters are kept.
std::string trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? "" : s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// No space is added where there is no label, so such a text is the display alone.
std::string withLabel(const std::string& display, int32_t index) {
    const std::string label = kParameters[index].label;
    return label.empty() ? display : display + " " + label;
}

TEST_F(ParamsTest, TheEffectsParametersByIndexWithTheirFlagsAndRanges) {
    const auto* params = plugin->ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    ASSERT_EQ(params->count(plugin->plugin()), std::size(kOffered));
    for (uint32_t place = 0; place < std::size(kOffered); ++place) {
        const Offered& p = kOffered[place];
        SCOPED_TRACE(kParameters[p.index].id);
        clap_param_info_t info{};
        ASSERT_TRUE(params->get_info(plugin->plugin(), place, &info));
        // place counts the offered parameters and the id is the effect's index; the two part where
        // the effect has an index that is not offered.
        EXPECT_EQ(info.id, static_cast<clap_id>(p.index)) << "in index order, by index";
        EXPECT_EQ(info.flags, p.flags);
        EXPECT_STREQ(info.name, kParameters[p.index].name);
        EXPECT_STREQ(info.module, "");
        EXPECT_EQ(info.min_value, 0.0);
        EXPECT_EQ(info.max_value, p.max);
        EXPECT_GE(info.default_value, 0.0);
        EXPECT_LE(info.default_value, p.max);
        if (!isReadout(p)) {
            EXPECT_EQ(info.default_value, plugin->value(info.id)) << "the first value";
        }
    }
    clap_param_info_t info{};
    EXPECT_FALSE(params->get_info(plugin->plugin(), std::size(kOffered), &info));
    double value = 0.0;
    // The first two are indices of the effect that kOffered leaves out, kNumParams is the first
    // past its table, and 999 is far beyond.
    for (clap_id id : {clap_id{kFreqAlt}, clap_id{kSpare}, clap_id{kNumParams}, clap_id{999}}) {
        EXPECT_FALSE(params->get_value(plugin->plugin(), id, &value)) << id;
        char text[64];
        EXPECT_FALSE(params->value_to_text(plugin->plugin(), id, 0.5, text, sizeof text)) << id;
    }
}

// A value's text is what the VST 2 plug-in shows for it, without its padding, with its label.
TEST_F(ParamsTest, TheTextOfAValueIsTheEffectsOwnDisplayWithItsLabel) {
    for (const Offered& p : kOffered) {
        if (isReadout(p)) continue;
        SCOPED_TRACE(kParameters[p.index].id);
        // A fresh effect for each parameter, so that side effects of those set before, such as
        // Sync's on the LFO, cannot reach this one's display.
        auto vst2 = testing_support::loadPlugin(state.path());
        ASSERT_NE(vst2, nullptr);
        for (double value : valuesOf(p)) {
            vst2->setParameter(p.index, effectValueOf(p, value));
            EXPECT_EQ(plugin->text(p.index, value),
                      withLabel(trimmed(vst2->parameterDisplay(p.index)), p.index))
                << value;
        }
    }
    const char* const beats[] = {"1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64"};
    for (int k = 0; k <= 6; ++k) EXPECT_EQ(plugin->text(kBeat, k), beats[k]);
    EXPECT_EQ(plugin->text(kRelease, 2.0), "2000 ms");
    EXPECT_EQ(plugin->text(kMidiActivity, 0.5), "50 %");
    EXPECT_EQ(plugin->text(kVuLeft, 0.0), "-oo dB");
    // Filled with x so that a missing terminator would show. Room for four characters holds three
    // and the terminator, so "2000 ms" becomes "200", and the call still succeeds.
    char shortText[4] = {'x', 'x', 'x', 'x'};
    ASSERT_TRUE(plugin->ext<clap_plugin_params_t>(CLAP_EXT_PARAMS)
                    ->value_to_text(plugin->plugin(), kRelease, 2.0, shortText, sizeof shortText));
    EXPECT_STREQ(shortText, "200") << "cut to the host's room";
}

TEST_F(ParamsTest, EveryTextReadsBackAsAValueWithThatText) {
    for (const Offered& p : kOffered) {
        if (isReadout(p)) continue;
        SCOPED_TRACE(kParameters[p.index].id);
        for (double value : valuesOf(p)) {
            const std::string text = plugin->text(p.index, value);
            // Lies below each parameter's range, so a call that reported success without writing a
            // value would be noticed.
            double back = -1.0;
            ASSERT_TRUE(plugin->valueOf(p.index, text, &back)) << text;
            // The text is compared, not the value: a display rounds, so several values share one
            // text and the way back may land on another of them.
            EXPECT_EQ(plugin->text(p.index, back), text) << "from " << value << " to " << back;
            if (isStepped(p)) {
                EXPECT_EQ(back, value) << "a step reads back as the step";
            }
            EXPECT_TRUE(plugin->valueOf(p.index, "  " + text + " ", &back)) << "padded";
            // Cuts the label off the end by its length: "2000 ms" less two characters is "2000 ",
            // trimmed to "2000". With an empty label nothing is cut.
            const size_t label = std::strlen(kParameters[p.index].label);
            const std::string bare = trimmed(text.substr(0, text.size() - label));
            ASSERT_TRUE(plugin->valueOf(p.index, bare, &back)) << "without its label: " << bare;
            EXPECT_EQ(plugin->text(p.index, back), text);
        }
        double value = 0.0;
        EXPECT_FALSE(plugin->valueOf(p.index, "pumpkin", &value));
    }
    double value = -1.0;
    ASSERT_TRUE(plugin->valueOf(kFreq, "1000", &value)) << "a number typed in";
    // stod reads the number at the front and stops at the label. The tolerance allows for the
    // rounding of the display.
    EXPECT_NEAR(std::stod(plugin->text(kFreq, value)), 1000.0, 10.0);
    ASSERT_TRUE(plugin->valueOf(kRelease, "1500 ms", &value));
    EXPECT_NEAR(value, 1.5, 1e-3) << "Release reaches twice the others' range";
    EXPECT_FALSE(plugin->valueOf(kFreqAlt, "1000", &value));
}

// Asking a text leaves the values the host reads as they were: Sync's side effects on the LFO
// and Sens's on the attack and release are no edits.
TEST_F(ParamsTest, AskingATextChangesNoValue) {
    // Indexed by the effect's index. Entries for parameters that are not offered stay 0 and are
    // not compared.
    double before[kNumParams] = {};
    for (const Offered& p : kOffered) before[p.index] = plugin->value(p.index);
    plugin->text(kSync, 1.0);
    plugin->text(kSens, 0.9);
    double value = 0.0;
    // The way from text to value is held to the same rule as the way from value to text.
    plugin->valueOf(kSens, "100 ms", &value);
    for (const Offered& p : kOffered) EXPECT_EQ(plugin->value(p.index), before[p.index]);
    EXPECT_TRUE(host.calls.empty()) << ::testing::PrintToString(host.calls);
}

// The host's values given by a flush, before the activation and between blocks while the plug-in
// does not process, are the effect's from the next block on, as the VST 2 plug-in's set then.
TEST_F(ParamsTest, AFlushAppliesTheHostsValuesWhileNotProcessing) {
    InputEvents first;
    first.param(0, kQ, 0.9);
    first.param(0, kFilterType, 2.0);
    first.param(0, kSens, 0.3);
    OutputEvents sent;
    plugin->flush(&first, &sent);
    // The effect keeps floats, so the host reads back 0.9f widened to a double, which is not equal
    // to the double 0.9.
    EXPECT_EQ(plugin->value(kQ), static_cast<double>(0.9f));
    EXPECT_EQ(plugin->value(kFilterType), 2.0);
    EXPECT_EQ(plugin->value(kAttack), static_cast<double>(0.3f)) << "what Sens set";
    std::vector<clap_id> told;
    // Readouts may be sent at any time and are left out. What remains must be only Attack and
    // Release, which Sens moved; the three values the host gave itself are not echoed to it.
    for (const OutputEvents::Value& v : sent.values())
        if (kParameters[v.id].kind != ParameterKind::readout) told.push_back(v.id);
    EXPECT_THAT(told, ::testing::ElementsAre(kAttack, kRelease));

    ASSERT_TRUE(plugin->start());
    const Stereo in = signal(4096);
    Stereo out = in;
    RenderSetup setup;
    setup.transport = false;
    // The same settings in the effect's own values, for the VST 2 render to compare with: the
    // filter type's step 2 is 1.0 here, and the output volume changes at frame 2048.
    setup.changes = {
        {0, kQ, 0.9f}, {0, kFilterType, 1.0f}, {0, kSens, 0.3f}, {2048, kOutputVolume, 0.25f}};
    for (int64_t b = 0; b < 4096; b += 512) {
        // The start of the fifth of eight blocks. Processing stops but the plug-in stays active,
        // the value arrives by the flush alone, and processing must start again before the next
        // block is handed over.
        if (b == 2048) {
            plugin->plugin()->stop_processing(plugin->plugin());
            InputEvents later;
            later.param(0, kOutputVolume, 0.25);
            plugin->flush(&later, nullptr);
            EXPECT_EQ(plugin->value(kOutputVolume), static_cast<double>(0.25f));
            ASSERT_TRUE(plugin->plugin()->start_processing(plugin->plugin()));
        }
        Instance::Block block;
        block.in[0] = &in.l[b];
        block.in[1] = &in.r[b];
        block.out[0] = &out.l[b];
        block.out[1] = &out.r[b];
        block.frames = 512;
        ASSERT_EQ(plugin->process(block), CLAP_PROCESS_CONTINUE);
    }
    // No frame may differ, so a flushed value that took hold a block late, or was lost when
    // processing started again, would fail here.
    EXPECT_EQ(framesThatDiffer(out, renderVst2(in, setup)), 0u);
}

}  // namespace
}  // namespace claptest
