// The state word and the state string SV_GetState renders from it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "status/state_word.h"

namespace {

constexpr const char kVersion[] = "Skyvette 0.1.0+20261018.0432";

// Base inputs with every flag on. The angle and the gas carry fractions so that rounding shows in
// the word: 41.6 becomes 42 and 57.4 becomes 57.
StateWordInputs inCar() {
    StateWordInputs in{};
    in.inCar = true;
    in.armed = true;
    in.wingMode = 2;
    in.wingDeg = 41.6f;
    in.blast = true;
    in.hud = true;
    in.crazyDownforce = true;
    in.flightMode = 4;
    in.gasPercent = 57.4f;
    in.kids = true;
    in.water = 2;
    return in;
}

// The returned length leaves out the terminator, so it has to agree with strlen.
std::string render(uint32_t word) {
    char text[kStateStringBytes];
    const uint32_t length = renderStateString(word, kVersion, text);
    EXPECT_EQ(length, std::strlen(text));
    return text;
}

TEST(StateWord, EveryFieldOfACarSessionInItsBits) {
    // The flight mode is split: its low two bits sit at bit 15 and its high bit at bit 25. Mode 4
    // therefore gives 0 at bit 15 and 1 at bit 25, and mode 5 would give 1 and 1. The angle and
    // the gas take seven bits each, from bits 5 and 17.
    const uint32_t word = composeStateWord(inCar());
    EXPECT_EQ(word, 1u | 2u | 4u | (2u << 3) | (42u << 5) | (1u << 12) | (1u << 13) | (1u << 14) | (0u << 15) |
                        (57u << 17) | (1u << 24) | (1u << 25) | (2u << 26));
    EXPECT_EQ(render(word),
              "ver=_0.1.0+20261018.0432;inCar=1;armed=1;wing=AIRBRAKE;wingDeg=42;blast=1;hud=1;downforce=CRAZY;"
              "flight=FREEFALL;gas=57;kids=1;water=BUTTON");
}

TEST(StateWord, WithoutASessionTheAngleAndFlightModeAreZero) {
    StateWordInputs in = inCar();
    // The inputs still hold 41.6 degrees and flight mode 4, so the 0 and GROUND expected below
    // come from the missing session. Armed, wing mode and gas keep their values without one.
    in.inCar = false;
    in.blast = in.hud = in.crazyDownforce = in.kids = false;
    in.water = 0;
    const uint32_t word = composeStateWord(in);
    EXPECT_EQ(render(word),
              "ver=_0.1.0+20261018.0432;inCar=0;armed=1;wing=AIRBRAKE;wingDeg=0;blast=0;hud=0;downforce=NORMAL;"
              "flight=GROUND;gas=57;kids=0;water=OFF");
}

TEST(StateWord, EveryFlightModeRoundTrips) {
    const char* names[] = {"GROUND", "HOP", "FLIGHT", "LANDING", "FREEFALL", "CATCH"};
    for (int32_t mode = 0; mode < 6; ++mode) {
        StateWordInputs in = inCar();
        in.flightMode = mode;
        const uint32_t word = composeStateWord(in);
        EXPECT_EQ(stateWordFlightMode(word), mode);
        EXPECT_NE(render(word).find(std::string(";flight=") + names[mode] + ";"), std::string::npos) << mode;
    }
    // The two index values no mode has read as GROUND.
    EXPECT_NE(render(1u | (2u << 15) | (1u << 25)).find(";flight=GROUND;"), std::string::npos);
    EXPECT_NE(render(1u | (3u << 15) | (1u << 25)).find(";flight=GROUND;"), std::string::npos);
}

TEST(StateWord, AngleAndGasAreRoundedAndClamped) {
    struct Row {
        float wingDeg, gas;
        uint32_t deg, percent;
    };
    // Halves round up, so 0.5 gives 1 and 99.5 gives 100. The angle stops at 127, the largest
    // value of its seven bits, and the gas at 100. Infinity counts as unusable like NaN and gives
    // 0, not the upper limit.
    const Row rows[] = {{-5.0f, -1.0f, 0, 0},       {0.49f, 0.5f, 0, 1},          {126.5f, 99.5f, 127, 100},
                        {400.0f, 250.0f, 127, 100}, {NAN, NAN, 0, 0},              {INFINITY, INFINITY, 0, 0}};
    for (const Row& row : rows) {
        StateWordInputs in = inCar();
        in.wingDeg = row.wingDeg;
        in.gasPercent = row.gas;
        const uint32_t word = composeStateWord(in);
        EXPECT_EQ((word >> 5) & 0x7Fu, row.deg) << row.wingDeg;
        EXPECT_EQ((word >> 17) & 0x7Fu, row.percent) << row.gas;
    }
    // A gas field above 100 (not composed, but readable) still renders 100.
    EXPECT_NE(render(1u | (127u << 17)).find(";gas=100;"), std::string::npos);
}

// A ';' or '=' left in the version would read as a field boundary in the key=value list, so both
// become '_', as blanks do.
TEST(StateWord, VersionValueLosesProductNameAndSeparators) {
    char text[kStateStringBytes];
    renderStateString(1u, "Skyvette 1.2;beta=3 x", text);
    EXPECT_EQ(std::string(text).substr(0, 24), "ver=_1.2_beta_3_x;inCar=");
}

// The return value has two meanings: without a usable buffer it is the full length, which lets a
// caller ask for the size first; with one it is the number of characters written. The terminator
// counts against the capacity, so 10 bytes hold 9 characters and 1 byte holds an empty string.
TEST(StateWord, CopyFollowsTheCallersCapacity) {
    const uint32_t word = composeStateWord(inCar());
    const std::string full = render(word);
    char buffer[300];
    EXPECT_EQ(copyStateString(word, kVersion, nullptr, 100), static_cast<int32_t>(full.size()));
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(copyStateString(word, kVersion, buffer, 0), static_cast<int32_t>(full.size()));
    EXPECT_EQ(copyStateString(word, kVersion, buffer, -3), static_cast<int32_t>(full.size()));
    EXPECT_EQ(buffer[0], 'x') << "nothing written with a capacity of 0 or less";
    EXPECT_EQ(copyStateString(word, kVersion, buffer, 10), 9);
    EXPECT_STREQ(buffer, full.substr(0, 9).c_str());
    EXPECT_EQ(copyStateString(word, kVersion, buffer, 1), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(copyStateString(word, kVersion, buffer, sizeof buffer), static_cast<int32_t>(full.size()));
    EXPECT_EQ(buffer, full);
    EXPECT_LT(full.size(), kStateStringBytes);
}

}  // namespace
