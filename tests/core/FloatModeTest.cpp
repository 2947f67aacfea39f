// The block's floating-point mode (FloatMode.h) on the processor that runs the tests: inside it
// subnormal results and operands count as zero, in float and in double, and afterwards the
// thread's mode is as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "FloatControl.h"
#include "FloatMode.h"

namespace {

// Computed at run time under the mode in force, not folded by the compiler.
__attribute__((noinline)) float product(float a, float b) {
    volatile float x = a, y = b;
    return x * y;
}
__attribute__((noinline)) double product(double a, double b) {
    volatile double x = a, y = b;
    return x * y;
}
__attribute__((noinline)) double widened(float a) {
    volatile float x = a;
    return x;
}

constexpr float kSmallest = std::numeric_limits<float>::min();
constexpr float kSubnormal = kSmallest / 4;
constexpr double kSmallestDouble = std::numeric_limits<double>::min();

}  // namespace

TEST(DenormalsOffTest, SubnormalsCountAsZeroWhileItLastsAndTheModeComesBack) {
    ASSERT_EQ(product(kSmallest, 0.5f), kSmallest / 2) << "a thread starts with subnormals kept";
    // On x86 the word holds the sticky exception flags too, which the checks raise.
    const uint64_t before = vsthost::floatControlWord();
    {
        DenormalsOff off;
        EXPECT_NE(vsthost::floatControlWord(), before);
        EXPECT_EQ(product(kSmallest, 0.5f), 0.0f) << "a subnormal float result";
        EXPECT_EQ(product(kSubnormal, 4.0f), 0.0f) << "a subnormal float operand";
        EXPECT_EQ(product(kSmallestDouble, 0.5), 0.0) << "a subnormal double result";
        EXPECT_EQ(widened(kSubnormal), 0.0) << "a subnormal sample read into a double";
        EXPECT_EQ(product(kSmallest, 2.0f), kSmallest * 2) << "normal numbers as ever";
    }
    EXPECT_EQ(vsthost::floatControlWord(), before);
    EXPECT_EQ(product(kSmallest, 0.5f), kSmallest / 2);
    EXPECT_EQ(widened(kSubnormal), double(kSubnormal));
}
