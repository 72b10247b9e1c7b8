/*
 * Tests the parsers that turn one value's text into a number, switch, vector or nozzle, and the
 * clamps that bring numbers into a key's range. Parsing and clamping are separate steps: a parser
 * decides only whether the text is usable, so it may return a number far outside any key's range.
 * The tests put a marker or a default into the output first, to show that refused integers, reals,
 * vectors and nozzles leave it untouched.
 */
#include "config/settings_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

struct IntegerCase {
    const char* text;
    bool valid;
    int64_t value;
};

class IntegerValues : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerValues, ParseAsTheFileGrammarSays) {
    const IntegerCase c = GetParam();
    int64_t value = -777;
    EXPECT_EQ(parseSettingInteger(c.text, &value), c.valid) << '"' << c.text << '"';
    EXPECT_EQ(value, c.valid ? c.value : -777) << '"' << c.text << '"';
}

// Too many digits stop at 2^62 with the right sign instead of failing, so a later clamp still has
// a number to work on. A comma ends the number, which makes "1,2" read as 1, while a point, a
// letter or a second number makes the text unusable.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerValues,
    ::testing::Values(IntegerCase{"75", true, 75}, IntegerCase{"0x4B", true, 75}, IntegerCase{"0X4b", true, 75},
                      IntegerCase{" \t-12 \t", true, -12}, IntegerCase{"+7", true, 7},
                      IntegerCase{"-0x10", true, -16}, IntegerCase{"1,2", true, 1},  // "," ends a number
                      IntegerCase{"007", true, 7}, IntegerCase{"0", true, 0},
                      IntegerCase{"99999999999999999999999999", true, int64_t{1} << 62},  // saturates
                      IntegerCase{"-99999999999999999999999999", true, -(int64_t{1} << 62)},
                      IntegerCase{"0x", false, 0}, IntegerCase{"1.5", false, 0}, IntegerCase{"12abc", false, 0},
                      IntegerCase{"", false, 0}, IntegerCase{"-", false, 0}, IntegerCase{"1 2", false, 0},
                      IntegerCase{"0xG", false, 0}, IntegerCase{"--1", false, 0}, IntegerCase{"x10", false, 0}));

struct RealCase {
    std::string text;
    bool valid;
    double value;
};

class RealValues : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealValues, ParseAsTheFileGrammarSays) {
    const RealCase& c = GetParam();
    double value = -777.0;
    EXPECT_EQ(parseSettingReal(c.text.c_str(), &value), c.valid) << '"' << c.text << '"';
    if (c.valid) {
        // The tolerance is relative to the expected value. For an expected 0 it is 0 as well, so
        // the underflow case must give exactly zero.
        EXPECT_NEAR(value, c.value, std::fabs(c.value) * 1e-12) << '"' << c.text << '"';
    } else {
        EXPECT_EQ(value, -777.0) << '"' << c.text << '"';
    }
}

// Too small and too large are treated differently: 400 zeros before the 1 give a usable 0, while
// 400 zeros behind it overflow and are refused. The words nan and inf are refused too, and so is
// the hexadecimal form that integers allow.
INSTANTIATE_TEST_SUITE_P(
    Cases, RealValues,
    ::testing::Values(RealCase{"8", true, 8.0}, RealCase{"-0.3", true, -0.3}, RealCase{".5", true, 0.5},
                      RealCase{"5.", true, 5.0}, RealCase{"1e3", true, 1000.0}, RealCase{"1E-2", true, 0.01},
                      RealCase{"2.5e+1", true, 25.0}, RealCase{" \t3 ,x", true, 3.0}, RealCase{"+0.0045", true, 0.0045},
                      RealCase{"3.14159265358979323846264338", true, 3.14159265358979323846},
                      RealCase{"0." + std::string(400, '0') + "1", true, 0.0},  // underflows to zero
                      RealCase{"1" + std::string(30, '0'), true, 1e30},
                      RealCase{".", false, 0}, RealCase{"", false, 0}, RealCase{"-", false, 0},
                      RealCase{"1e", false, 0}, RealCase{"1e+", false, 0}, RealCase{"e5", false, 0},
                      RealCase{"1e999", false, 0},  // not finite
                      RealCase{"1" + std::string(400, '0'), false, 0}, RealCase{"nan", false, 0},
                      RealCase{"inf", false, 0}, RealCase{"1.2.3", false, 0}, RealCase{"0x10", false, 0},
                      RealCase{"1 5", false, 0}, RealCase{"12m", false, 0}));

TEST(RealValues, ScanStopsAtTheCommaThatEndsTheNumber) {
    double value = 0.0;
    const char* text = "1.5 , 2";
    // The scan also skips the blank behind the number and returns the place of the comma, from
    // which a caller can go on to the next component.
    const char* end = scanSettingReal(text, &value);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(*end, ',');
    EXPECT_DOUBLE_EQ(value, 1.5);
}

struct BoolCase {
    const char* text;
    bool valid;
    bool value;
};

class BoolValues : public ::testing::TestWithParam<BoolCase> {};

TEST_P(BoolValues, AcceptNumbersAndTheSixWords) {
    const BoolCase c = GetParam();
    // Starts as the opposite of the expected value, so a parser that accepts the text but writes
    // nothing fails.
    bool value = !c.value;
    EXPECT_EQ(parseSettingBool(c.text, &value), c.valid) << '"' << c.text << '"';
    if (c.valid) {
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BoolValues,
                         ::testing::Values(BoolCase{"yes", true, true}, BoolCase{"YES", true, true},
                                           BoolCase{"On", true, true}, BoolCase{"true", true, true},
                                           BoolCase{"1", true, true}, BoolCase{"2", true, true},
                                           BoolCase{"0x1", true, true}, BoolCase{"-1", true, true},
                                           BoolCase{"off", true, false}, BoolCase{"No", true, false},
                                           BoolCase{"FALSE", true, false}, BoolCase{"0", true, false},
                                           BoolCase{"yes;", false, false}, BoolCase{"y", false, true},
                                           BoolCase{"enabled", false, true}, BoolCase{"", false, true}));

TEST(VectorValues, NeedThreeFiniteComponentsAndIgnoreTheRest) {
    struct Case {
        const char* text;
        bool valid;
        double x, y, z;
    };
    const Case cases[] = {
        {"1,2,3", true, 1, 2, 3},       {" 1 , -2 ,\t3 ", true, 1, -2, 3}, {"1,2,3,4", true, 1, 2, 3},
        {"1,2,3,junk", true, 1, 2, 3},  {"1,2", false, 0, 0, 0},           {"1,,3", false, 0, 0, 0},
        {"1,2,1e999", false, 0, 0, 0},  {"a,b,c", false, 0, 0, 0},         {"1;2;3", false, 0, 0, 0},
        {"", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // In "1,2,1e999" the first two numbers are good and only the third fails. The -7 must
        // survive even then, so the parser may write its output only after it has read three
        // usable numbers.
        double xyz[3] = {-7, -7, -7};
        EXPECT_EQ(parseSettingVector(c.text, xyz), c.valid) << c.text;
        if (!c.valid) {
            EXPECT_EQ(xyz[0], -7) << c.text;  // nothing written
            continue;
        }
        EXPECT_DOUBLE_EQ(xyz[0], c.x) << c.text;
        EXPECT_DOUBLE_EQ(xyz[1], c.y) << c.text;
        EXPECT_DOUBLE_EQ(xyz[2], c.z) << c.text;
    }
}

TEST(NozzleValues, AcceptSixNumbersAndATypeWordAndNormaliseTheDirection) {
    // Direction (0, 0, -2) has length 2 and becomes (0, 0, -1); further down, (3, 0, 4) has length
    // 5 and becomes (0.6, 0, 0.8). Blanks round the type word are trimmed, and text after the next
    // comma is ignored.
    Nozzle nozzle = kDefaultNozzles[4];
    nozzle.hasRotation = true;
    ASSERT_TRUE(parseNozzleValue("-0.8, 0.9, -0.481, 0, 0, -2, Lift", &nozzle));
    EXPECT_FLOAT_EQ(nozzle.position.x, -0.8f);
    EXPECT_FLOAT_EQ(nozzle.position.z, -0.481f);
    EXPECT_FLOAT_EQ(nozzle.direction.z, -1.0f);
    EXPECT_EQ(nozzle.type, kNozzleLift);
    EXPECT_TRUE(nozzle.hasRotation);  // the rotation is not the T key's business

    ASSERT_TRUE(parseNozzleValue("1,2,3,3,0,4, LATERAL ,anything", &nozzle));
    EXPECT_FLOAT_EQ(nozzle.direction.x, 0.6f);
    EXPECT_FLOAT_EQ(nozzle.direction.z, 0.8f);
    EXPECT_EQ(nozzle.type, kNozzleLateral);
}

TEST(NozzleValues, RefuseBrokenValuesWithoutTouchingTheNozzle) {
    const char* broken[] = {
        "0,0,0,0,0,0,lateral",         // zero direction
        "0,0,0,0,0.3,0,boost",         // too short to be a direction
        "1,2,3,4,5,boost",             // five numbers
        "1,2,3,0,1,0",                 // no type word
        "1,2,3,0,1,0,",                // empty type word
        "1,2,3,0,1,0,rocket",          // unknown type word
        "1,2,x,0,1,0,boost",           // not a number
        "1,2,3,0,1e999,0,boost",       // not finite
        "1e39,0,0,0,0,1,lift",         // finite as a double, beyond a float
        "0,0,-1e39,0,0,1,lift",
        "1,2,3,0,1,0,boostboostboostboost",  // longer than a type word can be
        "",
    };
    for (const char* text : broken) {
        // A new copy for each text, so that a change made by one case cannot show up in the next.
        Nozzle nozzle = kDefaultNozzles[8];
        EXPECT_FALSE(parseNozzleValue(text, &nozzle)) << text;
        EXPECT_FLOAT_EQ(nozzle.position.x, kDefaultNozzles[8].position.x) << text;
        EXPECT_EQ(nozzle.type, kDefaultNozzles[8].type) << text;
    }
}

TEST(NozzleValues, AVeryLongDirectionIsNormalisedNotRefused) {
    Nozzle nozzle{};
    // Squaring 3e300 overflows a double, so the direction has to be scaled down before its length
    // is taken. The check for a too short direction must still use the size before scaling, or
    // 1e-300 would grow to length 1 and pass. Unlike a position, a direction may exceed the float
    // range, since only its unit form is stored.
    ASSERT_TRUE(parseNozzleValue("0,0,0,3e300,0,4e300,boost", &nozzle));
    EXPECT_FLOAT_EQ(nozzle.direction.x, 0.6f);
    EXPECT_FLOAT_EQ(nozzle.direction.z, 0.8f);
    ASSERT_TRUE(parseNozzleValue("0,0,0,0,-1e308,-1e308,lift", &nozzle));
    EXPECT_FLOAT_EQ(nozzle.direction.y, -0.70710678f);
    EXPECT_FLOAT_EQ(nozzle.direction.z, -0.70710678f);
    // Tiny components still make a too-short direction.
    EXPECT_FALSE(parseNozzleValue("0,0,0,1e-300,0,0,lift", &nozzle));
}

TEST(NozzleValues, TypeWordFieldHoldsFifteenCharactersBeforeTrimming) {
    Nozzle nozzle{};
    // "boost" and ten blanks fill the field; what follows is cut off.
    EXPECT_TRUE(parseNozzleValue("0,0,0,0,1,0,boost          x", &nozzle));
    // With one blank less, the x is the fifteenth character and stays in the field, so the word is
    // no longer "boost".
    EXPECT_FALSE(parseNozzleValue("0,0,0,0,1,0,boost         x", &nozzle));
}

TEST(Clamping, KeepsValuesInsideTheCatalogueRange) {
    EXPECT_EQ(clampSettingInteger(300, 0, 255), 255);
    EXPECT_EQ(clampSettingInteger(-5, -1, 1), -1);
    // 2^40 has 32 zero bits at its low end, so cutting it to 32 bits before the comparison would
    // give 0 and not the upper limit. In the same way, the real clamp has to compare as double
    // before it converts to float.
    EXPECT_EQ(clampSettingInteger(int64_t{1} << 40, -2147483647, 2147483647), 2147483647);
    EXPECT_FLOAT_EQ(clampSettingReal(1e300, 0.0f, 40.0f), 40.0f);  // finite double, beyond float
    EXPECT_FLOAT_EQ(clampSettingReal(-1e300, 0.0f, 40.0f), 0.0f);
    EXPECT_FLOAT_EQ(clampSettingReal(0.25, 0.0f, 40.0f), 0.25f);
}

}  // namespace
