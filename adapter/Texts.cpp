#include "Texts.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace adapter {

namespace {

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The setting whose display is of the same kind as a readout's, which shows the readout's value.
constexpr int32_t standInFor(int32_t readout) {
    for (int32_t i = 0; i < kNumParams; ++i)
        if (isSetting(i) && kParameters[i].display == kParameters[readout].display) return i;
    return -1;
}
constexpr bool everyReadoutHasAStandIn() {
    for (int32_t i = 0; i < kNumParams; ++i)
        if (isReadout(i) && standInFor(i) < 0) return false;
    return true;
}
static_assert(everyReadoutHasAStandIn(), "a readout's text is a setting's display of its value");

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

// Hosts pass a step's k / n as the float nearest it too (Ardour does), which may lie just
// below the step: within this of a step, the position is the step's.
constexpr double kStepTolerance = 1e-6;

float valueAt(int32_t index, double position) {
    if (!(position >= 0.0)) position = 0.0;  // NaN too
    if (position > 1.0) position = 1.0;
    if (const int32_t steps = stepCount(index); steps > 0) {
        const double nearest = std::round(position * steps) / steps;
        if (std::fabs(position - nearest) <= kStepTolerance) position = nearest;
    }
    const double plain = position * rangeOf(index);
    float value = static_cast<float>(plain);
    if (stepCount(index) > 0 && static_cast<double>(value) < plain)
        value = std::nextafter(value, 2.0f);
    return value;
}

double positionOf(int32_t index, float value) {
    const double n = static_cast<double>(value) / rangeOf(index);
    if (!(n >= 0.0)) return 0.0;
    return n > 1.0 ? 1.0 : n;
}

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string textOf(AEffect* effect, int32_t index, float value) {
    if (isReadout(index)) index = standInFor(index);
    float before[kNumParams];
    for (int32_t i = 0; i < kNumParams; ++i)
        if (isSetting(i)) before[i] = effect->getParameter(effect, i);
    effect->setParameter(effect, index, value);
    char text[64] = {};  // the effect writes at most kParamTextSize
    effect->dispatcher(effect, effGetParamDisplay, index, 0, text, 0.0f);
    for (int32_t i = 0; i < kNumParams; ++i)
        if (isSetting(i) && !sameBits(effect->getParameter(effect, i), before[i]))
            effect->setParameter(effect, i, before[i]);
    return trimmed(text);
}

bool positionOfText(AEffect* effect, int32_t index, const std::string& text, double* position) {
    auto textAt = [&](double n) { return textOf(effect, index, valueAt(index, n)); };
    const int32_t steps = stepCount(index);
    if (steps > 0) {
        for (int32_t k = 0; k <= steps; ++k) {
            const double n = static_cast<double>(k) / steps;
            if (textAt(n) != text) continue;
            *position = n;
            return true;
        }
        return false;
    }
    const std::vector<double> wanted = numbersIn(text);
    if (wanted.empty()) return false;
    // The display's numbers rise or fall with the value, the first before the others: the first
    // value whose numbers reach the ones wanted, or the one before it where that one's text is the
    // text or its numbers are nearer.
    auto numbers = [&](double n) { return numbersIn(textAt(n)); };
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
    const std::string atLow = textAt(low), atHigh = textAt(high);
    const bool lowNearer = atHigh != text && (atLow == text || distance(low) < distance(high));
    *position = positionOf(index, valueAt(index, lowNearer ? low : high));
    return true;
}

}  // namespace adapter
