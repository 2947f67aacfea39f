// The interface layer's display texts, as hosts show them.
#include <gtest/gtest.h>

#include <limits>

#include "audioeffect.h"

namespace {

std::string longText(long v) {
    char t[32];
    AudioEffect::long2string(v, t);
    return t;
}
std::string floatText(float v) {
    char t[32];
    AudioEffect::float2string(v, t);
    return t;
}
std::string dBText(float v) {
    char t[32];
    AudioEffect::dB2string(v, t);
    return t;
}

}  // namespace

TEST(TextTest, LongIsRightAlignedInSevenPlaces) {
    const struct {
        long value;
        const char* text;
    } cases[] = {
        {0, "      0"},       {19, "     19"},        {-1000, "  -1000"},
        {1234567, "1234567"}, {12345678, "12345678"}, {99999999, "99999999"},
        {100000000, "Huge!"}, {-9999999, "-9999999"}, {-10000000, "Huge!"},
    };
    for (const auto& c : cases) EXPECT_EQ(longText(c.value), c.text) << c.value;
}

TEST(TextTest, FloatFillsEightCharactersAndCutsTheFraction) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.285f, "0.284999"},
        {0.4f, "0.400000"},
        {1.0f, "1.000000"},
        {0.0f, "0.000000"},
        {-6.0205999f, "-6.02059"},
        {123.456f, "123.4560"},
        {-0.5f, "-0.50000"},
        {0.99999994f, "0.999999"},
        {1234567.0f, "1234567."},
        {99999999.0f, "Huge!"},
        {1.0e9f, "Huge!"},
        {-1.0e8f, "Huge!"},
        {std::numeric_limits<float>::infinity(), "Huge!"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
    };
    for (const auto& c : cases) EXPECT_EQ(floatText(c.value), c.text) << c.value;
}

TEST(TextTest, DecibelsOfAGain) {
    EXPECT_EQ(dBText(0.5f), "-6.02059");
    EXPECT_EQ(dBText(1.0f), "0.000000");
    EXPECT_EQ(dBText(2.0f), "6.020599");
    EXPECT_EQ(dBText(0.0f), "-oo");
    EXPECT_EQ(dBText(-1.0f), "-oo");
}
