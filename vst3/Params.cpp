/*
 * Translates between the host's view of the parameters, ids and values normalised to 0 to 1, and
 * the effect's indices and floats. A place in the host's list becomes an id in idAt; info builds
 * on that and takes the steps from stepCount. Values pass through toValue and back through
 * toNormalized, program changes through programOf and normalizedOfProgram. Nothing here keeps
 * state: results follow from the arguments and the parameter table.
 */
#include "Params.h"

#include <cmath>

#include "Text.h"

namespace vst3plugin::params {

namespace {

double rangeOf(int32_t index) { return largestValue(index); }

// Readouts count as continuous, whatever steps the table gives them.
bool isStepped(int32_t index) { return isSetting(index) && kParameters[index].steps > 0; }

}  // namespace

ParamID idAt(int32_t place) {
    if (place < 0 || place >= kCount) return vst3::kNoParamId;
    if (place == kOffered) return kProgramChange;
    if (place == kOffered + 1) return kBypass;
    // seen counts offered parameters only, as && leaves it alone for the others: were index 3
    // alone not offered, place 3 would give id 4.
    int32_t seen = 0;
    for (int32_t i = 0; i < kNumParams; ++i)
        if (isOffered(i) && seen++ == place) return static_cast<ParamID>(i);
    return vst3::kNoParamId;
}

int32_t stepCount(ParamID id) {
    if (id == kProgramChange) return kNumPrograms - 1;
    if (id == kBypass) return 1;
    const int32_t index = indexOf(id);
    return index >= 0 && isStepped(index) ? kParameters[index].steps - 1 : 0;
}

// Hosts pass a step's k / n as the float nearest it too (Ardour does), which may lie just
// below the step: within this of a step, the value is the step's.
constexpr double kStepTolerance = 1e-6;

float toValue(int32_t index, double normalized) {
    if (!(normalized >= 0.0)) normalized = 0.0;  // NaN too
    if (normalized > 1.0) normalized = 1.0;
    if (isStepped(index)) {
        const double steps = kParameters[index].steps - 1;
        // With seven positions, steps is 6: the float nearest 5/6, times 6, rounds to 5, and 5/6
        // as a double replaces it.
        const double nearest = std::round(normalized * steps) / steps;
        if (std::fabs(normalized - nearest) <= kStepTolerance) normalized = nearest;
    }
    const double plain = normalized * rangeOf(index);
    float value = static_cast<float>(plain);
    // The cast may round below the exact product; one float up puts the value back in its step.
    if (isStepped(index) && static_cast<double>(value) < plain) value = std::nextafter(value, 2.0f);
    return value;
}

double toNormalized(int32_t index, float value) {
    const double n = static_cast<double>(value) / rangeOf(index);
    if (!(n >= 0.0)) return 0.0;
    return n > 1.0 ? 1.0 : n;
}

vst3::ParameterInfo info(int32_t place, double defaultNormalized) {
    using Flags = vst3::ParameterInfo;
    vst3::ParameterInfo info{};
    info.id = idAt(place);
    info.stepCount = stepCount(info.id);
    info.defaultNormalizedValue = defaultNormalized;
    info.unitId = vst3::kRootUnitId;
    const char* title = "";
    const char* units = "";
    if (info.id == kProgramChange) {
        title = "Program";
        info.flags = Flags::kCanAutomate | Flags::kIsProgramChange | Flags::kIsList;
    } else if (info.id == kBypass) {
        title = "Bypass";
        info.flags = Flags::kCanAutomate | Flags::kIsBypass;
    } else if (const int32_t index = indexOf(info.id); index >= 0) {
        title = kParameters[index].name;
        units = kParameters[index].label;
        if (isReadout(index))
            info.flags = Flags::kIsReadOnly;
        else
            // The switches of three positions and the Beat name their steps: a list.
            info.flags = Flags::kCanAutomate | (info.stepCount > 1 ? Flags::kIsList : 0);
    }
    toUtf16(title, info.title, 128);
    toUtf16(title, info.shortTitle, 128);
    toUtf16(units, info.units, 128);
    return info;
}

int32_t programOf(double normalized) {
    if (!(normalized >= 0.0)) return 0;
    if (normalized >= 1.0) return kNumPrograms - 1;
    // Rounded, as k / (count - 1) need not come back exact: with 5 programs, 0.6 * 4 = 2.4 gives
    // program 2.
    return static_cast<int32_t>(std::lround(normalized * (kNumPrograms - 1)));
}

double normalizedOfProgram(int32_t program) {
    return static_cast<double>(program) / (kNumPrograms - 1);
}

}  // namespace vst3plugin::params
