// Faults of the plug-in's own files as the tick meets them: a settings file
// gone or unreadable at a live reload (an editor's delete-and-rename save, a
// save in progress), status files that cannot be written, lost log lines.
#include <gtest/gtest.h>

#include <string>

#include "tick_game.h"

namespace {

using tick_test::TickFixture;

constexpr char kKeptLine[] = "Skyvette.ini missing at reload: the settings in force stay; trying again";

class SettingsSave : public TickFixture {
protected:
    // The quiet settings with another [Live] Serial, and more after them.
    std::string fileWith(int serial, const std::string& extra = "") {
        std::string text = tick_test::kQuietSettings;
        text.replace(text.find("Serial=1"), 8, "Serial=" + std::to_string(serial));
        return text + extra;
    }
    size_t reloads() { return game.linesStartingWith("Config reloaded").size(); }
};

// [Rules] RequireHostMenuState defaults to on: a reload that fell back to the
// defaults would lock the controls behind the missing menu companion.
TEST_F(SettingsSave, AnEditorsDeleteAndRenameKeepsTheSettingsInForce) {
    runFor(1.0f);
    ASSERT_FALSE(context().settings.rules.requireHostMenuState);
    // The editor deletes the file, and renames its new one in 0.8 s later.
    game.settingsPresent = false;
    runFor(0.8f);
    EXPECT_FALSE(context().settings.rules.requireHostMenuState);
    EXPECT_EQ(reloads(), 0u);
    EXPECT_EQ(game.linesStartingWith(kKeptLine).size(), 1u);
    game.settings = fileWith(2, "[Hud]\nShow=0\n");
    game.settingsPresent = true;
    runFor(1.2f);
    EXPECT_FALSE(context().settings.rules.requireHostMenuState);
    EXPECT_FALSE(context().settings.hud.show);
    EXPECT_EQ(game.linesStartingWith("Config reloaded from Skyvette.ini: ").size(), 1u);
    EXPECT_EQ(game.linesStartingWith(kKeptLine).size(), 1u);
}

TEST_F(SettingsSave, AnUnreadableFileWithTheSameSerialIsTriedAgainAndApplied) {
    runFor(1.0f);
    game.settings = fileWith(2, "[Hud]\nShow=0\n");
    game.settingsUnreadable = true;  // a sharing violation while the editor writes
    runFor(1.0f);
    EXPECT_TRUE(context().settings.hud.show);
    EXPECT_FALSE(context().settings.rules.requireHostMenuState);
    game.settingsUnreadable = false;
    runFor(1.0f);
    EXPECT_FALSE(context().settings.hud.show);
    EXPECT_EQ(reloads(), 1u);
}

TEST_F(SettingsSave, AFileGoneForMoreThanAFewSecondsGivesTheDefaultsAndSaysSo) {
    runFor(1.0f);
    game.settingsPresent = false;
    runFor(2.0f);
    EXPECT_FALSE(context().settings.rules.requireHostMenuState);
    runFor(2.0f);
    EXPECT_TRUE(context().settings.rules.requireHostMenuState);
    EXPECT_EQ(game.linesStartingWith("Config reloaded (Skyvette.ini absent; defaults): ").size(), 1u);
    // Not again while it stays gone.
    runFor(2.0f);
    EXPECT_EQ(reloads(), 1u);
}

constexpr char kHeldLine[] =
    "Skyvette.ini could not be read (another program holds it open): the settings in force stay until it can be read";
constexpr char kReadAgainLine[] = "Skyvette.ini can be read again: unchanged, the settings in force stay";

// An editor or a sync tool holds the file open without sharing it for
// longer than the grace a deleted file gets: the profile reader answers 0
// for the serial meanwhile, which is no edit, and the file is still there.
TEST_F(SettingsSave, AFileHeldOpenLongerThanTheGraceKeepsTheSettingsInForce) {
    runFor(1.0f);
    game.settingsUnreadable = true;
    runFor(6.0f);
    EXPECT_FALSE(context().settings.rules.requireHostMenuState) << "never the defaults while the file is there";
    EXPECT_EQ(reloads(), 0u);
    EXPECT_EQ(game.linesStartingWith(kHeldLine).size(), 1u) << "said once, with the reason";
    game.settingsUnreadable = false;
    runFor(1.0f);
    EXPECT_EQ(game.linesStartingWith(kReadAgainLine).size(), 1u);
    EXPECT_EQ(reloads(), 0u) << "the same file: nothing to apply";
    runFor(2.0f);
    EXPECT_EQ(game.linesStartingWith(kReadAgainLine).size(), 1u);
    EXPECT_EQ(game.linesStartingWith(kHeldLine).size(), 1u);
}

TEST_F(SettingsSave, AnEditSavedWhileTheFileWasHeldIsAppliedOnceItCanBeRead) {
    runFor(1.0f);
    game.settingsUnreadable = true;
    game.settings = fileWith(2, "[Hud]\nShow=0\n");
    runFor(5.0f);
    EXPECT_TRUE(context().settings.hud.show);
    game.settingsUnreadable = false;
    runFor(1.0f);
    EXPECT_FALSE(context().settings.hud.show);
    EXPECT_FALSE(context().settings.rules.requireHostMenuState);
    EXPECT_EQ(game.linesStartingWith("Config reloaded from Skyvette.ini: ").size(), 1u);
    EXPECT_TRUE(game.linesStartingWith(kReadAgainLine).empty());
}

// Held, then deleted: from the deletion on it is a file gone, whose grace
// starts then.
TEST_F(SettingsSave, AHeldFileThatIsThenDeletedGivesTheDefaultsAfterTheGrace) {
    runFor(1.0f);
    game.settingsUnreadable = true;
    runFor(5.0f);
    game.settingsUnreadable = false;
    game.settingsPresent = false;
    runFor(2.0f);
    EXPECT_FALSE(context().settings.rules.requireHostMenuState);
    EXPECT_EQ(game.linesStartingWith(kKeptLine).size(), 1u);
    runFor(2.0f);
    EXPECT_TRUE(context().settings.rules.requireHostMenuState);
    EXPECT_EQ(game.linesStartingWith("Config reloaded (Skyvette.ini absent; defaults): ").size(), 1u);
}

TEST_F(SettingsSave, AFolderInTheFilesPlaceIsSaidToBeOne) {
    runFor(1.0f);
    game.settingsFolder = true;
    runFor(1.0f);
    EXPECT_EQ(game.linesStartingWith("Skyvette.ini is a folder at reload: the settings in force stay; trying again").size(),
              1u);
    runFor(3.0f);
    EXPECT_EQ(game.linesStartingWith("Config reloaded (Skyvette.ini is a folder; defaults): ").size(), 1u);
}

// Held when the game starts: the defaults for now, and the file once it can
// be read, without a new serial.
TEST_F(SettingsSave, AFileHeldAtTheFirstLoadIsAppliedOnceItCanBeRead) {
    game.settingsUnreadable = true;
    runFor(2.0f);
    EXPECT_EQ(game.linesStartingWith("Config loaded (Skyvette.ini could not be read: another program holds it open; "
                                     "defaults): ").size(),
              1u);
    EXPECT_TRUE(context().settings.rules.requireHostMenuState);
    game.settingsUnreadable = false;
    runFor(1.0f);
    EXPECT_FALSE(context().settings.rules.requireHostMenuState);
    EXPECT_EQ(reloads(), 1u);
}

// A reload that caught the file half-written (the serial line already
// there, the rest not yet) looks again at the next poll and applies it whole.
TEST_F(SettingsSave, AHalfWrittenFileThatBecomesWholeIsAppliedWhole) {
    runFor(1.0f);
    const std::string whole = fileWith(2, "[Hud]\nShow=0\n[Flight]\nClimbSpeed=3\n");
    game.settings = whole.substr(0, whole.find("[Hud]") + 6);
    runFor(1.2f);
    ASSERT_EQ(reloads(), 1u);
    EXPECT_TRUE(context().settings.hud.show);
    game.settings = whole;
    runFor(1.2f);
    EXPECT_FALSE(context().settings.hud.show);
    EXPECT_FLOAT_EQ(context().settings.flight.climbSpeed, 3.0f);
    EXPECT_EQ(reloads(), 2u);
    // Once it reads as applied, no more reloads; and a while after the
    // reload, an edit without a new serial is again left alone.
    runFor(4.0f);
    EXPECT_EQ(reloads(), 2u);
    game.settings = whole + "[Gas]\nMax=50\n";
    runFor(2.0f);
    EXPECT_EQ(reloads(), 2u);
}

TEST_F(SettingsSave, TheFirstLoadOfAnAbsentFileStillGivesTheDefaults) {
    game.settingsPresent = false;
    runFor(1.0f);
    EXPECT_EQ(game.linesStartingWith("Config loaded (Skyvette.ini absent; defaults): ").size(), 1u);
    EXPECT_TRUE(game.linesStartingWith(kKeptLine).empty());
}

// ---- the status file and the log ----

TEST_F(TickFixture, LostStatusWritesAreCountedSaidOnceAndReported) {
    runFor(0.5f);
    game.statusRefused = true;
    runFor(3.0f);
    EXPECT_EQ(game.linesStartingWith("Status file could not be written; the last complete one stays").size(), 1u);
    const uint32_t lost = context().tick.stats.statusWritesLost;
    EXPECT_GE(lost, 3u);
    game.statusRefused = false;
    runFor(1.0f);
    EXPECT_EQ(game.linesStartingWith("Status file written again (" + std::to_string(lost) + " write(s) lost)").size(),
              1u);
    const json_check::Parsed status = lastStatus();
    ASSERT_TRUE(status.ok) << status.error;
    EXPECT_EQ(status.value("faults.statusWritesLost"), std::to_string(lost));
}

TEST_F(TickFixture, LostLogLinesAreReportedInTheStatusFile) {
    game.logLinesLost = 12;
    runFor(1.0f);
    const json_check::Parsed status = lastStatus();
    ASSERT_TRUE(status.ok) << status.error;
    EXPECT_EQ(status.value("faults.logLinesLost"), "12");
    EXPECT_EQ(status.value("faults.statusOverflows"), "0");
}

}  // namespace
