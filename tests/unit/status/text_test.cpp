/*
 * Pins down the exact output of the text builder that writes into a caller's fixed buffer, and of
 * the case-blind comparisons beside it. Most tests pass a small function to one helper, which runs
 * it on a fresh builder and returns the text. The tests of cutting and of zero capacity use their
 * own buffers, because they also look at the length and at bytes left untouched.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The capacity may be set lower to force a cut, but must stay within the 256 bytes of the local
// buffer.
template <typename Fn>
std::string build(Fn fn, uint32_t capacity = 64) {
    char buffer[256];
    TextBuilder text(buffer, capacity);
    fn(text);
    return std::string(text.c_str());
}

struct RealCase {
    double value;
    int decimals;
    const char* expected;
};

class RealWriter : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealWriter, PrintsFixedPointWithItsRoundingRules) {
    const RealCase c = GetParam();
    EXPECT_EQ(build([&](TextBuilder& t) { t.appendReal(c.value, c.decimals); }), c.expected)
        << "value " << c.value << " decimals " << c.decimals;
}

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. A negative number of decimals
// counts as 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, RealWriter,
    ::testing::Values(RealCase{2.5, 1, "2.5"}, RealCase{36.0, 1, "36.0"}, RealCase{0.0667, 4, "0.0667"},
                      RealCase{-0.0004, 3, "0.000"},  // rounds to zero: no minus sign
                      RealCase{-0.0006, 3, "-0.001"}, RealCase{2.5, 0, "3"}, RealCase{-2.5, 0, "-3"},
                      RealCase{-0.4, 0, "0"}, RealCase{1.0 / 3.0, 6, "0.333333"},
                      RealCase{1.5, 9, "1.500000"},  // decimals clamp to 6
                      RealCase{1.25, -1, "1"}, RealCase{1e20, 0, "big"}, RealCase{-1e20, 2, "-big"},
                      RealCase{std::numeric_limits<double>::quiet_NaN(), 2, "nan"},
                      RealCase{std::numeric_limits<double>::infinity(), 2, "inf"},
                      RealCase{-std::numeric_limits<double>::infinity(), 0, "-inf"}));

// The plain writer's words nan, inf and big are not JSON, so the JSON writers put null in their
// place. A triple does this for the component alone and stays a triple.
TEST(JsonNumber, NonFiniteAndHugeValuesPrintNull) {
    EXPECT_EQ(build([](TextBuilder& t) { t.appendJsonNumber(std::nan(""), 2); }), "null");
    EXPECT_EQ(build([](TextBuilder& t) { t.appendJsonNumber(2e12, 2); }), "null");
    EXPECT_EQ(build([](TextBuilder& t) { t.appendJsonNumber(-12.345, 2); }), "-12.35");
    EXPECT_EQ(build([](TextBuilder& t) { t.appendJsonTriple(1.0f, std::nanf(""), -2.0f, 1); }), "[1.0,null,-2.0]");
}

TEST(JsonString, EscapesQuotesBackslashesAndControlBytes) {
    EXPECT_EQ(build([](TextBuilder& t) { t.appendJsonString("a\"b\\c\nd\te\x01"); }),
              "\"a\\\"b\\\\c\\nd\\u0009e\\u0001\"");
    EXPECT_EQ(build([](TextBuilder& t) { t.appendJsonString(nullptr); }), "\"\"");
    EXPECT_EQ(build([](TextBuilder& t) { t.appendJsonString("\xC3\xA9"); }), "\"\xC3\xA9\"");
}

TEST(IntegerWriters, DecimalSignedAndPaddedHex) {
    EXPECT_EQ(build([](TextBuilder& t) { t.appendUnsigned(0).appendChar(' ').appendUnsigned(18446744073709551615ull); }),
              "0 18446744073709551615");
    // The smallest 64-bit value has no positive counterpart, so negating it in the signed type
    // would overflow. It is spelt as a subtraction because its digits alone do not fit the
    // literal's type.
    EXPECT_EQ(build([](TextBuilder& t) { t.appendSigned(-9223372036854775807ll - 1); }), "-9223372036854775808");
    EXPECT_EQ(build([](TextBuilder& t) { t.appendHex(0x4B, 2).appendChar(' ').appendHex(0x100, 4); }), "4B 0100");
    // The digit count is a minimum: shorter values are padded with zeros, and this one keeps all
    // ten digits.
    EXPECT_EQ(build([](TextBuilder& t) { t.appendHex(0xDEADBEEF12ull, 8); }), "DEADBEEF12");
}

TEST(TextBuilder, DropsWhatDoesNotFitAndStaysTerminated) {
    char buffer[8];
    TextBuilder text(buffer, sizeof buffer);
    // Eight bytes hold seven characters and the terminator, so the second append gets in just its
    // 'g'.
    text.append("abcdef").append("ghij");
    EXPECT_STREQ(text.c_str(), "abcdefg");
    EXPECT_EQ(text.length, 7u);
    text.appendUnsigned(42);
    EXPECT_STREQ(text.c_str(), "abcdefg");
    text.truncate(3);
    EXPECT_STREQ(text.c_str(), "abc");
    EXPECT_TRUE(text.endsWith("bc"));
    EXPECT_FALSE(text.endsWith("abcd"));
}

TEST(TextBuilder, ZeroCapacityWritesNothing) {
    // With no room even for a terminator, the byte must stay as it was.
    char buffer[1] = {'x'};
    TextBuilder text(buffer, 0);
    text.append("abc");
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(text.length, 0u);
}

TEST(TextCompare, IgnoresAsciiCaseOnly) {
    EXPECT_TRUE(equalsIgnoreCase("Flight", "fLIGHT"));
    EXPECT_FALSE(equalsIgnoreCase("Flight", "Flights"));
    // The length applies to the first text, and the second must match in full: "Lif" fails against
    // "lift".
    EXPECT_TRUE(equalsIgnoreCaseN("LiftXYZ", 4, "lift"));
    EXPECT_FALSE(equalsIgnoreCaseN("Lif", 3, "lift"));
}

}  // namespace
