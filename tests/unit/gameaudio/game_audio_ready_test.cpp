// The game audio alias at the plug-in's ready step and in its status file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unit/host/tick_game.h"

namespace {

using tick_test::TickFixture;

// The audio line comes right after the ready line.
std::string lineAfterReady(const std::vector<std::string>& log) {
    // Adding 1 to i, not subtracting from size(), keeps an empty log from wrapping the unsigned
    // bound, and log[i + 1] stays in range when the ready line is last.
    for (size_t i = 0; i + 1 < log.size(); ++i)
        if (log[i].rfind("Skyvette ready: ", 0) == 0) return log[i + 1];
    // Reached with no ready line or nothing after it; the callers' comparisons then fail on the
    // empty text.
    return "";
}

TEST_F(TickFixture, AudioModeZeroLogsOffAtTheReadyStep) {
    game.settings += "[Audio]\nMode=0\n";
    tick(3);
    EXPECT_EQ(lineAfterReady(game.log), "Audio: off ([Audio] Mode=0)");
    // Catches a repeated audio line elsewhere in the log, which lineAfterReady would miss.
    EXPECT_EQ(game.linesStartingWith("Audio: ").size(), 1u);
    EXPECT_EQ(lastStatus().value("audio"), "\"off\"");
}

TEST_F(TickFixture, AKnownBuildWithoutItsSignaturesIsRefusedPlainly) {
    tick(3);
    EXPECT_EQ(lineAfterReady(game.log),
              "Audio: refused, CE 1.2.0.59 code signatures are not included in this Skyvette build: nothing read");
    EXPECT_EQ(game.linesStartingWith("Audio: ").size(), 1u);
    EXPECT_EQ(lastStatus().value("audio"), "\"refused\"");
}

TEST_F(TickFixture, AnUnknownExecutableIsRefusedWithItsHeader) {
    // Only the timestamp changes, so the refusal prints it as 12345678 beside the fixture's own
    // image size.
    game.imageTimeStamp = 0x12345678u;
    tick(3);
    EXPECT_EQ(lineAfterReady(game.log),
              "Audio: refused, unknown game EXE (timestamp 12345678, image 01BE6400): nothing read");
    EXPECT_EQ(lastStatus().value("audio"), "\"refused\"");
}

// A live reload hands the alias the file's [Audio] Key and Donor as the
// other keys are applied.
TEST_F(TickFixture, AReloadHandsTheAliasItsKeyAndDonor) {
    game.settings += "[Audio]\nKey=SKYVETTE\nDonor=TURISMO\n";
    runFor(1.0f);
    EXPECT_STREQ(context().gameAudio.key.c_str(), "SKYVETTE");
    std::string edited = game.settings;
    edited.replace(edited.find("Serial=1"), 8, "Serial=2");
    edited.replace(edited.find("Key=SKYVETTE"), 12, "Key=SKYVETTE2");
    edited.replace(edited.find("Donor=TURISMO"), 13, "Donor=BANSHEE");
    game.settings = edited;
    runFor(1.0f);
    ASSERT_EQ(game.linesStartingWith("Config reloaded from Skyvette.ini").size(), 1u);
    EXPECT_STREQ(context().gameAudio.key.c_str(), "SKYVETTE2");
    EXPECT_STREQ(context().gameAudio.donor.c_str(), "BANSHEE");
}

}  // namespace
