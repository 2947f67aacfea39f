// The parameters as the controller offers them: which, with what flags and steps, their texts
// (the VST 2 plug-in's own, through the binary) both ways, Release's range, plain values, and
// the host's values as the controller keeps them.
#include <cmath>
#include <set>
#include <string>

#include "Identity.h"
#include "ParameterTable.h"
#include "Vst3Fixture.h"

namespace vst3test {
namespace {

// Holds the controller to the parameter table and to the effect's own behaviour. The helpers go
// through the fixture's controller: textOf and valueOf turn a value into text and back, and infoOf
// finds a description by id. The tests walk kParameters, pick settings with isSetting, try the
// values of kGrid, and compare with the table, with a VST 2 instance loaded beside the controller,
// or with the text read back. Ids below kNumParams are also indices into the table; the program
// change and the bypass have ids outside it. The host's values run from 0 to 1, and rangeOf scales
// them to the effect's.
class ParameterTest : public Vst3Test {
protected:
    // A refusal is recorded as a failure but does not stop the test, so this is for ids that must
    // have a text; ids to be refused are asked directly.
    std::string textOf(ParamID id, double n) {
        String128 s{};
        EXPECT_EQ(plugin->controller->getParamStringByValue(id, n, s), kResultOk) << id;
        return text(s);
    }
    // Hands the result back unchecked, because some tests expect kResultFalse for a text that
    // means nothing.
    tresult valueOf(ParamID id, const std::string& t, double* n) {
        String128 s{};
        toText(t, s);
        return plugin->controller->getParamValueByString(id, s, *n);
    }
    // Searches by id because the host's index is not the id: leaving out kFreqAlt and kSpare
    // shifts what follows them. An id not found fails the test and yields an empty description.
    ParameterInfo infoOf(ParamID id) {
        for (int32_t i = 0; i < plugin->controller->getParameterCount(); ++i) {
            ParameterInfo info{};
            plugin->controller->getParameterInfo(i, info);
            if (info.id == id) return info;
        }
        ADD_FAILURE() << "no parameter " << id;
        return {};
    }
};

// Strips spaces at both ends and keeps inner ones. For "  50 " the first other character is at 2
// and the last at 3, so 3 - 2 + 1 = 2 characters remain. A text of spaces alone gives an empty
// string.
std::string trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? "" : s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Reads the table without a bounds check, so i must lie below kNumParams. Readouts are left out,
// as are rows without a symbol.
bool isSetting(int32_t i) {
    return kParameters[i].symbol && kParameters[i].kind == ParameterKind::user;
}
double rangeOf(int32_t i) { return i == kRelease ? 2.0 : 1.0; }

// Both ends, fractions that fall on steps (0.5 is step 3 of 6, 2/3 is step 4) and values between
// steps, such as 0.61.
const double kGrid[] = {0.0, 0.02, 0.1, 0.25, 1.0 / 3.0, 0.5, 0.61, 2.0 / 3.0, 0.8, 0.999, 1.0};

TEST_F(ParameterTest, TheEffectsParametersOfTheirOwnThenTheProgramChangeAndTheBypass) {
    IEditController& c = *plugin->controller;
    ASSERT_EQ(c.getParameterCount(), 27);
    std::vector<ParamID> ids;
    for (int32_t i = 0; i < c.getParameterCount(); ++i) {
        ParameterInfo info{};
        ASSERT_EQ(c.getParameterInfo(i, info), kResultOk);
        ids.push_back(info.id);
        EXPECT_EQ(info.unitId, kRootUnitId);
        // The program change and the bypass have no row in the table, so indexing with their ids
        // would run past it; they are checked at the end.
        if (info.id >= static_cast<ParamID>(kNumParams)) continue;
        const ParameterRow& row = kParameters[info.id];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(text(info.title), row.name);
        EXPECT_EQ(text(info.shortTitle), row.name);
        EXPECT_EQ(text(info.units), row.label);
        if (row.kind == ParameterKind::readout) {
            EXPECT_EQ(info.flags, ParameterInfo::kIsReadOnly) << "the host cannot set it";
            EXPECT_EQ(info.stepCount, 0);
        } else {
            EXPECT_EQ(info.flags & ParameterInfo::kCanAutomate, ParameterInfo::kCanAutomate);
            // The table counts positions, VST 3 the intervals between them: 7 positions give a
            // stepCount of 6. A continuous parameter has 0 in both.
            EXPECT_EQ(info.stepCount, row.steps > 0 ? row.steps - 1 : 0);
            // Two positions make a switch, which is not flagged as a list.
            EXPECT_EQ((info.flags & ParameterInfo::kIsList) != 0, row.steps > 2);
        }
    }
    std::vector<ParamID> expected;
    for (int32_t i = 0; i < kNumParams; ++i)
        if (i != kFreqAlt && i != kSpare) expected.push_back(static_cast<ParamID>(i));
    expected.push_back(identity::kVst3ProgramChangeId);
    expected.push_back(identity::kVst3BypassId);
    EXPECT_EQ(ids, expected);
    ParameterInfo none{};
    EXPECT_NE(c.getParameterInfo(27, none), kResultOk);
    EXPECT_NE(c.getParameterInfo(-1, none), kResultOk);

    const ParameterInfo program = infoOf(identity::kVst3ProgramChangeId);
    EXPECT_EQ(program.flags, ParameterInfo::kCanAutomate | ParameterInfo::kIsProgramChange |
                                 ParameterInfo::kIsList);
    // 16 programs, so program p is at p / 15.
    EXPECT_EQ(program.stepCount, 15);
    const ParameterInfo bypass = infoOf(identity::kVst3BypassId);
    EXPECT_EQ(bypass.flags, ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass);
    EXPECT_EQ(bypass.stepCount, 1);
    EXPECT_EQ(bypass.defaultNormalizedValue, 0.0);
}

// What the host shows at first, and what it resets a parameter to, is what the effect holds
// after it was made: program 0 applied.
TEST_F(ParameterTest, TheDefaultsAndTheFirstValuesAreTheEffectsAfterItWasMade) {
    auto vst2 = testing_support::loadPlugin(state.path());
    ASSERT_NE(vst2, nullptr);
    for (int32_t i = 0; i < kNumParams; ++i) {
        if (!isSetting(i)) continue;
        SCOPED_TRACE(kParameters[i].id);
        // Exact equality is fair here: the effect's float widens to a double unchanged, and
        // dividing by 1 or 2 loses nothing.
        const double n = static_cast<double>(vst2->getParameter(i)) / rangeOf(i);
        EXPECT_EQ(infoOf(static_cast<ParamID>(i)).defaultNormalizedValue, n);
        EXPECT_EQ(plugin->controller->getParamNormalized(static_cast<ParamID>(i)), n);
    }
    EXPECT_EQ(plugin->controller->getParamNormalized(identity::kVst3ProgramChangeId), 0.0);
}

// The VST 2 plug-in sets each value in turn and shows its display, without its padding.
TEST_F(ParameterTest, TheTextOfAValueIsTheEffectsOwnDisplayOfIt) {
    for (int32_t i = 0; i < kNumParams; ++i) {
        if (!isSetting(i)) continue;
        SCOPED_TRACE(kParameters[i].id);
        // A new instance for each parameter, since setting one can change others, as Sync does
        // with the LFO, and would colour the displays that follow.
        auto vst2 = testing_support::loadPlugin(state.path());
        ASSERT_NE(vst2, nullptr);
        for (double n : kGrid) {
            vst2->setParameter(i, static_cast<float>(n * rangeOf(i)));
            EXPECT_EQ(textOf(static_cast<ParamID>(i), n), trimmed(vst2->parameterDisplay(i))) << n;
        }
    }
}

TEST_F(ParameterTest, AReadoutsTextIsItsValueAsItsUnitShowsIt) {
    EXPECT_EQ(textOf(kMidiActivity, 0.0), "0");
    EXPECT_EQ(textOf(kMidiActivity, 0.5), "50");
    EXPECT_EQ(textOf(kMidiActivity, 1.0), "100");
    EXPECT_EQ(textOf(kVuLeft, 0.0), "-oo");
    EXPECT_EQ(textOf(kVuRight, 1.0), "0.000000");
    // 20 * log10(0.5) is -6.0205999, so the expected digits are cut off, not rounded. Zero has no
    // logarithm and reads "-oo".
    EXPECT_EQ(textOf(kVuRight, 0.5), "-6.02059");
    for (double n : kGrid) EXPECT_EQ(textOf(kEnvelopeOut, n), textOf(kFreq, n)) << "in Hz";
}

// Asking the text of a value leaves the controller's effect as it was: Sync's side effects on
// the LFO, whose rate's text depends on them, and Sens's on the attack and release are undone.
TEST_F(ParameterTest, AskingATextLeavesEverythingAsItWas) {
    IEditController& c = *plugin->controller;
    // The multiple and the rate are what Sync resets, so they are given known values before Sync's
    // texts are asked for.
    ASSERT_EQ(c.setParamNormalized(kLfoRateMultiple, 1.0), kResultOk);
    ASSERT_EQ(c.setParamNormalized(kLfoRate, 0.8), kResultOk);
    const std::string rate = textOf(kLfoRate, 0.8), attack = textOf(kAttack, 0.3);
    double before[kNumParams];
    for (int32_t i = 0; i < kNumParams; ++i) before[i] = c.getParamNormalized(i);
    textOf(kSync, 1.0);
    textOf(kSync, 0.0);
    textOf(kSens, 0.9);
    double found = 0.0;
    // Reading a text is tried as well as writing one. Its result is of no interest here, only what
    // it might leave behind.
    valueOf(kSens, "100/200", &found);
    EXPECT_EQ(textOf(kLfoRate, 0.8), rate);
    EXPECT_EQ(textOf(kAttack, 0.3), attack);
    for (int32_t i = 0; i < kNumParams; ++i)
        if (isSetting(i)) {
            EXPECT_EQ(c.getParamNormalized(i), before[i]) << kParameters[i].id;
        }
}

TEST_F(ParameterTest, EveryTextReadsBackAsAValueWithThatText) {
    for (int32_t i = 0; i < kNumParams; ++i) {
        if (!isSetting(i)) continue;
        SCOPED_TRACE(kParameters[i].id);
        const int32_t steps = infoOf(i).stepCount;
        for (double n : kGrid) {
            const std::string t = textOf(i, n);
            double back = -1.0;
            ASSERT_EQ(valueOf(i, t, &back), kResultOk) << t;
            // Texts are compared, not values, because several values can share a text: Beat reads
            // 1/8 at 0.5 and at 0.6.
            EXPECT_EQ(textOf(i, back), t) << "from " << n << " to " << back;
            // Only values that lie on a step must come back exactly. The small tolerance absorbs
            // rounding in the product; 0.61 * 6 = 3.66 is between steps and is passed over.
            if (steps > 0 && std::fabs(n * steps - std::round(n * steps)) < 1e-12) {
                EXPECT_EQ(back * steps, std::round(n * steps)) << "a step reads back as the step";
            }
            EXPECT_EQ(valueOf(i, "  " + t + " ", &back), kResultOk) << "padded";
        }
        double n = 0.0;
        EXPECT_EQ(valueOf(i, "pumpkin", &n), kResultFalse);
    }
    double n = -1.0;
    ASSERT_EQ(valueOf(kFreq, "1000", &n), kResultOk) << "a number typed in";
    EXPECT_NEAR(std::stod(textOf(kFreq, n)), 1000.0, 10.0);
    ASSERT_EQ(valueOf(kVolume, "-oo", &n), kResultOk);
    EXPECT_EQ(n, 0.0);
    for (int32_t p = 0; p < kNumPrograms; ++p) {
        // The value must return to the same p, so two programs with one name would fail here.
        const std::string name = textOf(identity::kVst3ProgramChangeId, p / 15.0);
        ASSERT_EQ(valueOf(identity::kVst3ProgramChangeId, name, &n), kResultOk);
        EXPECT_EQ(n, p / 15.0) << name;
    }
    EXPECT_EQ(valueOf(identity::kVst3ProgramChangeId, "pumpkin", &n), kResultFalse);
    EXPECT_EQ(textOf(identity::kVst3BypassId, 1.0), "On");
    ASSERT_EQ(valueOf(identity::kVst3BypassId, "Off", &n), kResultOk);
    EXPECT_EQ(n, 0.0);
    String128 s{};
    EXPECT_NE(plugin->controller->getParamStringByValue(kFreqAlt, 0.5, s), kResultOk);
    EXPECT_NE(plugin->controller->getParamStringByValue(999, 0.5, s), kResultOk);
}

// A host's step k of a stepped parameter lands in the effect's step k: each has its own text.
TEST_F(ParameterTest, EveryStepOfASteppedParameterIsOneOfItsOwn) {
    for (int32_t i = 0; i < kNumParams; ++i) {
        // Passing over continuous parameters also keeps the division by steps below from dividing
        // by zero.
        if (!isSetting(i) || kParameters[i].steps == 0) continue;
        SCOPED_TRACE(kParameters[i].id);
        const int32_t steps = infoOf(i).stepCount;
        // The set merges equal texts, so it reaches steps + 1 entries only if no two steps read
        // alike.
        std::set<std::string> texts;
        for (int32_t k = 0; k <= steps; ++k)
            texts.insert(textOf(i, static_cast<double>(k) / steps));
        EXPECT_EQ(texts.size(), static_cast<size_t>(steps + 1));
    }
    const char* const beats[] = {"1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64"};
    for (int k = 0; k <= 6; ++k) EXPECT_EQ(textOf(kBeat, k / 6.0), beats[k]);
}

TEST_F(ParameterTest, ReleaseReachesTwiceTheRangeOfTheOthers) {
    IEditController& c = *plugin->controller;
    // Half of Release's travel equals the whole of Attack's. Its plain value is the normalized one
    // doubled, 0.75 to 1.5, while a continuous parameter such as kQ keeps the same number.
    EXPECT_EQ(textOf(kRelease, 0.5), "1000");
    EXPECT_EQ(textOf(kRelease, 1.0), "2000");
    EXPECT_EQ(textOf(kAttack, 1.0), "1000");
    EXPECT_EQ(c.normalizedParamToPlain(kRelease, 0.75), 1.5);
    EXPECT_EQ(c.plainParamToNormalized(kRelease, 1.5), 0.75);
    EXPECT_EQ(c.normalizedParamToPlain(kQ, 0.3), 0.3);
    EXPECT_EQ(c.plainParamToNormalized(kQ, 0.3), 0.3);
}

// A stepped parameter's plain value is its step, as VST 3 hosts count them.
TEST_F(ParameterTest, ASteppedParametersPlainValueIsItsStep) {
    IEditController& c = *plugin->controller;
    EXPECT_EQ(c.normalizedParamToPlain(kBeat, 5.0 / 6.0), 5.0);
    EXPECT_EQ(c.normalizedParamToPlain(kBeat, 1.0), 6.0);
    EXPECT_EQ(c.plainParamToNormalized(kBeat, 5.0), 5.0 / 6.0);
    EXPECT_EQ(c.normalizedParamToPlain(kFilterType, 0.5), 1.0);
    EXPECT_EQ(c.normalizedParamToPlain(kSync, 1.0), 1.0);
    EXPECT_EQ(c.normalizedParamToPlain(identity::kVst3ProgramChangeId, 7.0 / 15.0), 7.0);
    EXPECT_EQ(c.plainParamToNormalized(identity::kVst3ProgramChangeId, 7.0), 7.0 / 15.0);
    // A step as the nearest float, below it, is still that step.
    EXPECT_EQ(c.normalizedParamToPlain(kBeat, static_cast<float>(5.0 / 6.0)), 5.0);
    // Between steps, the step the effect takes and shows: program 0's Beat 0.6 plays 1/8.
    EXPECT_EQ(textOf(kBeat, 0.6), "1/8");
    // Beat takes the step at or below the value: 0.6 * 6 = 3.6 gives 3, where rounding would give
    // 4 and disagree with the text.
    EXPECT_EQ(c.normalizedParamToPlain(kBeat, 0.6), 3.0);
    // The program change goes to the nearest step instead: 0.11 * 15 = 1.65 gives 2.
    EXPECT_EQ(c.normalizedParamToPlain(identity::kVst3ProgramChangeId, 0.11), 2.0);
}

TEST_F(ParameterTest, TheControllerKeepsWhatTheHostSetsWithinZeroToOne) {
    IEditController& c = *plugin->controller;
    // Values outside the range are pulled to the nearer end and still accepted. NaN needs its own
    // case, since comparisons with it are false and a simple clamp can let it through; it is kept
    // as 0.
    const struct {
        double set, kept;
    } cases[] = {{0.3, 0.3}, {1.5, 1.0}, {-1.0, 0.0}, {std::nan(""), 0.0}};
    for (const auto& k : cases) {
        ASSERT_EQ(c.setParamNormalized(kQ, k.set), kResultOk);
        EXPECT_EQ(c.getParamNormalized(kQ), k.kept) << k.set;
    }
    ASSERT_EQ(c.setParamNormalized(identity::kVst3BypassId, 1.0), kResultOk);
    EXPECT_EQ(c.getParamNormalized(identity::kVst3BypassId), 1.0);
    // Read-only bars the user, not this call, through which the host also passes on what the
    // processor reports.
    ASSERT_EQ(c.setParamNormalized(kVuLeft, 0.4), kResultOk) << "a readout the host was sent";
    EXPECT_EQ(c.getParamNormalized(kVuLeft), 0.4);
    // The two indices that are not offered are refused like an id that does not exist.
    EXPECT_NE(c.setParamNormalized(kFreqAlt, 0.5), kResultOk);
    EXPECT_NE(c.setParamNormalized(kSpare, 0.5), kResultOk);
    EXPECT_NE(c.setParamNormalized(5000, 0.5), kResultOk);
}

}  // namespace
}  // namespace vst3test
