#include "Controller.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "MyVstMain.h"
#include "Stream.h"
#include "Text.h"
#include "View.h"

namespace vst3plugin {

using namespace vst3;

namespace {

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The setting whose display is of the same kind as a readout's, which shows the readout's value.
constexpr int32_t standInFor(int32_t readout) {
    for (int32_t i = 0; i < kNumParams; ++i)
        if (params::isSetting(i) && kParameters[i].display == kParameters[readout].display)
            return i;
    return -1;
}
constexpr bool everyReadoutHasAStandIn() {
    for (int32_t i = 0; i < kNumParams; ++i)
        if (params::isReadout(i) && standInFor(i) < 0) return false;
    return true;
}
static_assert(everyReadoutHasAStandIn(), "a readout's text is a setting's display of its value");

std::string trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The numbers of a display text in their order ("50/100" is 50 and 100), each as it is written;
// "-oo" is minus infinity, and a zero with a minus sign ("-0.00000", a value just below 0 with its
// digits cut) lies just below 0.
std::vector<double> numbersIn(const std::string& text) {
    std::vector<double> numbers;
    const char* p = text.c_str();
    while (*p) {
        if (std::strncmp(p, "-oo", 3) == 0) {
            numbers.push_back(-INFINITY);
            p += 3;
            continue;
        }
        const bool starts =
            std::isdigit(static_cast<unsigned char>(p[0])) ||
            ((p[0] == '-' || p[0] == '.') && std::isdigit(static_cast<unsigned char>(p[1])));
        char* end = nullptr;
        const double x = starts ? std::strtod(p, &end) : 0.0;
        if (starts && end != p) {
            numbers.push_back(x == 0.0 && p[0] == '-' ? -DBL_MIN : x);
            p = end;
        } else {
            ++p;
        }
    }
    return numbers;
}

}  // namespace

Controller::~Controller() { terminate(); }

tresult Controller::initialize(FUnknown* context) {
    if (core_) return kResultFalse;
    core_ = adapter::Core::create(&main_plugin, "Brakvane VST 3 controller");
    if (!core_) return kInternalError;
    if (context) {
        context->addRef();
        context_ = context;
    }
    for (int32_t i = 0; i < kNumParams; ++i)
        if (params::isSetting(i))
            default_[i] = normalized_[i] = params::toNormalized(i, effectValue(i));
    return kResultOk;
}

tresult Controller::terminate() {
    releaseHost(handler_);
    releaseHost(context_);
    return kResultOk;
}

float Controller::effectValue(int32_t index) const {
    return core_->effect()->getParameter(core_->effect(), index);
}

float Controller::hostValue(int32_t index) const {
    return params::toValue(index, normalized_[index]);
}

tresult Controller::setComponentState(IBStream* stream) {
    if (!core_) return kNotInitialized;
    state_record::State state;
    if (!readState(stream, &state)) return kResultFalse;
    core_->restore(0, state);
    readEffect();
    return kResultOk;
}

// The controller keeps nothing of its own: the processor's state is the whole state.
tresult Controller::setState(IBStream*) { return kResultOk; }
tresult Controller::getState(IBStream*) { return kResultOk; }

tresult Controller::getParameterInfo(int32_t paramIndex, ParameterInfo& info) {
    const ParamID id = params::idAt(paramIndex);
    if (id == kNoParamId) return kInvalidArgument;
    const int32_t index = params::indexOf(id);
    info = params::info(paramIndex, index >= 0 ? default_[index] : 0.0);
    return kResultOk;
}

std::string Controller::textOf(int32_t index, float value) {
    AEffect* const effect = core_->effect();
    if (params::isReadout(index)) index = standInFor(index);
    float before[kNumParams];
    for (int32_t i = 0; i < kNumParams; ++i)
        if (params::isSetting(i)) before[i] = effectValue(i);
    effect->setParameter(effect, index, value);
    char text[64] = {};  // the effect writes at most kParamTextSize
    effect->dispatcher(effect, effGetParamDisplay, index, 0, text, 0.0f);
    for (int32_t i = 0; i < kNumParams; ++i)
        if (params::isSetting(i) && !sameBits(effectValue(i), before[i]))
            effect->setParameter(effect, i, before[i]);
    return trimmed(text);
}

std::string Controller::textOfId(ParamID id, double normalized) {
    if (id == params::kBypass) return normalized >= 0.5 ? "On" : "Off";
    if (id == params::kProgramChange) {
        char name[kProgramNameSize] = {};
        core_->effect()->dispatcher(core_->effect(), effGetProgramNameIndexed,
                                    params::programOf(normalized), 0, name, 0.0f);
        return name;
    }
    const int32_t index = params::indexOf(id);
    return textOf(index, params::toValue(index, normalized));
}

tresult Controller::getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                          String128 string) {
    if (!core_) return kNotInitialized;
    if (!params::isKnown(id)) return kInvalidArgument;
    toUtf16(textOfId(id, valueNormalized).c_str(), string, 128);
    return kResultOk;
}

bool Controller::valueOfText(int32_t index, const std::string& text, double* normalized) {
    const int32_t steps = params::stepCount(static_cast<ParamID>(index));
    if (steps > 0) {
        for (int32_t k = 0; k <= steps; ++k) {
            const double n = static_cast<double>(k) / steps;
            if (textOf(index, params::toValue(index, n)) != text) continue;
            *normalized = n;
            return true;
        }
        return false;
    }
    const std::vector<double> wanted = numbersIn(text);
    if (wanted.empty()) return false;
    // The display's numbers rise or fall with the value, the first before the others: the first
    // value whose numbers reach the ones wanted, or the one before it where that one's text is the
    // text or its numbers are nearer.
    auto numbers = [&](double n) { return numbersIn(textOf(index, params::toValue(index, n))); };
    const bool rising = !(numbers(1.0) < numbers(0.0));
    auto reaches = [&](double n) { return rising ? numbers(n) >= wanted : numbers(n) <= wanted; };
    double low = 0.0, high = 1.0;
    if (reaches(low)) {
        high = low;
    } else if (reaches(high)) {
        for (int step = 0; step < 60; ++step) {
            const double middle = 0.5 * (low + high);
            (reaches(middle) ? high : low) = middle;
        }
    } else {
        low = high;
    }
    auto distance = [&](double n) {
        const std::vector<double> x = numbers(n);
        return x.empty() ? INFINITY : std::fabs(x[0] - wanted[0]);
    };
    const std::string atLow = textOf(index, params::toValue(index, low));
    const std::string atHigh = textOf(index, params::toValue(index, high));
    const bool lowNearer = atHigh != text && (atLow == text || distance(low) < distance(high));
    *normalized = params::toNormalized(index, params::toValue(index, lowNearer ? low : high));
    return true;
}

tresult Controller::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) {
    if (!core_) return kNotInitialized;
    if (!params::isKnown(id) || !string) return kInvalidArgument;
    const std::string text = trimmed(fromUtf16(string, 128));
    if (id == params::kBypass || id == params::kProgramChange) {
        for (int32_t k = 0; k <= params::stepCount(id); ++k) {
            const double n = static_cast<double>(k) / params::stepCount(id);
            if (textOfId(id, n) != text) continue;
            valueNormalized = n;
            return kResultOk;
        }
        return kResultFalse;
    }
    return valueOfText(params::indexOf(id), text, &valueNormalized) ? kResultOk : kResultFalse;
}

// A stepped parameter's plain value is its step; a continuous one's the effect's value.
ParamValue Controller::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) {
    const int32_t steps = params::stepCount(id);
    const double n = valueNormalized >= 0.0 ? std::fmin(valueNormalized, 1.0) : 0.0;
    if (id == params::kProgramChange) return params::programOf(n);
    const int32_t index = params::indexOf(id);
    // Between two steps the effect's own reading of the value decides: the step it shows.
    if (steps > 0 && core_ && index >= 0) {
        const std::string shown = textOf(index, params::toValue(index, n));
        for (int32_t k = 0; k <= steps; ++k)
            if (textOf(index, params::toValue(index, static_cast<double>(k) / steps)) == shown)
                return k;
    }
    if (steps > 0) return std::fmin(steps, std::floor(n * (steps + 1)));
    return id == kRelease ? 2.0 * n : n;
}

ParamValue Controller::plainParamToNormalized(ParamID id, ParamValue plainValue) {
    const int32_t steps = params::stepCount(id);
    const double n = steps > 0        ? plainValue / steps
                     : id == kRelease ? plainValue / 2.0
                                      : plainValue;
    return n >= 0.0 ? std::fmin(n, 1.0) : 0.0;
}

ParamValue Controller::getParamNormalized(ParamID id) {
    if (!core_) return 0.0;
    if (id == params::kProgramChange) return params::normalizedOfProgram(core_->program());
    if (id == params::kBypass) return bypass_;
    const int32_t index = params::indexOf(id);
    return index >= 0 ? normalized_[index] : 0.0;
}

tresult Controller::setParamNormalized(ParamID id, ParamValue value) {
    if (!core_) return kNotInitialized;
    if (!params::isKnown(id)) return kInvalidArgument;
    const double n = value >= 0.0 ? std::fmin(value, 1.0) : 0.0;
    if (id == params::kBypass) {
        bypass_ = n;
        return kResultOk;
    }
    if (id == params::kProgramChange) {
        const int32_t program = params::programOf(n);
        if (program == core_->program()) return kResultOk;
        core_->program(0, program);
        readEffect();
        if (handler_) handler_->restartComponent(kParamValuesChanged);
        return kResultOk;
    }
    const int32_t index = params::indexOf(id);
    if (index < 0) return kInvalidArgument;
    normalized_[index] = n;
    if (params::isSetting(index)) {
        AEffect* const effect = core_->effect();
        effect->setParameter(effect, index, params::toValue(index, n));
        if (view_) view_->hostValue(index, params::toValue(index, n));
    }
    return kResultOk;
}

void Controller::readEffect() {
    for (int32_t i = 0; i < kNumParams; ++i) {
        if (!params::isSetting(i)) continue;
        normalized_[i] = params::toNormalized(i, effectValue(i));
        if (view_) view_->hostValue(i, hostValue(i));
    }
}

tresult Controller::setComponentHandler(IComponentHandler* handler) {
    if (handler) handler->addRef();
    releaseHost(handler_);
    handler_ = handler;
    return kResultOk;
}

void Controller::beginEdit(int32_t index) {
    if (handler_) handler_->beginEdit(static_cast<ParamID>(index));
}

void Controller::performEdit(int32_t index, float value) {
    AEffect* const effect = core_->effect();
    effect->setParameter(effect, index, value);
    normalized_[index] = params::toNormalized(index, value);
    if (handler_) handler_->performEdit(static_cast<ParamID>(index), normalized_[index]);
}

void Controller::endEdit(int32_t index) {
    if (handler_) handler_->endEdit(static_cast<ParamID>(index));
}

tresult Controller::getUnitInfo(int32_t unitIndex, UnitInfo& info) {
    if (unitIndex != 0) return kInvalidArgument;
    info = UnitInfo{};
    info.id = kRootUnitId;
    info.parentUnitId = kNoParentUnitId;
    toUtf16("Root", info.name, 128);
    info.programListId = kPrograms;
    return kResultOk;
}

tresult Controller::getProgramListInfo(int32_t listIndex, ProgramListInfo& info) {
    if (listIndex != 0) return kInvalidArgument;
    info = ProgramListInfo{};
    info.id = kPrograms;
    toUtf16("Programs", info.name, 128);
    info.programCount = kNumPrograms;
    return kResultOk;
}

tresult Controller::getProgramName(ProgramListID listId, int32_t programIndex, String128 name) {
    if (!core_) return kNotInitialized;
    if (listId != kPrograms || !isProgram(programIndex)) return kInvalidArgument;
    toUtf16(textOfId(params::kProgramChange, params::normalizedOfProgram(programIndex)).c_str(),
            name, 128);
    return kResultOk;
}

tresult Controller::getProgramInfo(ProgramListID, int32_t, const char*, String128) {
    return kResultFalse;
}

tresult Controller::hasProgramPitchNames(ProgramListID, int32_t) { return kResultFalse; }

tresult Controller::getProgramPitchName(ProgramListID, int32_t, int16_t, String128) {
    return kResultFalse;
}

tresult Controller::selectUnit(UnitID unitId) {
    return unitId == kRootUnitId ? kResultOk : kInvalidArgument;
}

tresult Controller::getUnitByBus(MediaType, BusDirection, int32_t, int32_t, UnitID& unitId) {
    unitId = kRootUnitId;
    return kResultOk;
}

tresult Controller::setUnitProgramData(int32_t, int32_t, IBStream*) { return kNotImplemented; }

IPlugView* Controller::createView(FIDString name) {
    if (!core_ || !name || std::strcmp(name, ViewType::kEditor) != 0) return nullptr;
    return new (std::nothrow) View(*this);
}

}  // namespace vst3plugin
