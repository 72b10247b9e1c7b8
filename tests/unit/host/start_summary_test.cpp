// What a player reads first: the banner with the date and time, then, at the
// ready step, the plain summary of what works before the detail (the first
// load's settings dump and the natives' lines), which is still all there.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/settings_dump.h"
#include "host/host_wait.h"
#include "host/version.h"
#include "tick_game.h"

namespace {

using tick_test::TickFixture;

// The settings dump is handed a plain function that carries no state, so the lines it reports
// gather in this global; a test clears it before each use.
std::vector<std::string> gDump;
void recordDump(const char* text) { gDump.emplace_back(text); }

// The summary is located by its opening words, not by a fixed index, because start-up lines of
// varying number come before it in the log.
class StartSummary : public TickFixture {
protected:
    // The log lines from the first plain summary line on.
    std::vector<std::string> fromSummary() const {
        // rfind with position 0 can match only at the start of the line, so it is a starts-with
        // test. With neither opening present the result is an empty vector, which the callers'
        // size checks or comparisons turn into a failure.
        const auto at = std::find_if(game.log.begin(), game.log.end(),
                                     [](const std::string& l) { return l.rfind("Game: ", 0) == 0 || l.rfind("Not working: ", 0) == 0; });
        return std::vector<std::string>(at, game.log.end());
    }
    std::vector<std::string> summary() const {
        std::vector<std::string> lines = fromSummary();
        // The min keeps a short log short: resize alone would pad it to five with empty strings.
        lines.resize(std::min<size_t>(lines.size(), 5));
        return lines;
    }
};

TEST_F(StartSummary, TheBannerGainsTheDateAndTime) {
    struct Case {
        LocalDateTime now;
        const char* line;
    };
    const Case cases[] = {{{2026, 1, 2, 3, 4, 5}, "Started 2026-01-02 03:04:05 (local time)"},
                          {{2027, 12, 31, 23, 59, 59}, "Started 2027-12-31 23:59:59 (local time)"}};
    for (const Case& c : cases) {
        // Clearing the process context lets the one-time start-up run again for the second date
        // within the same test.
        resetProcessContext();
        game.log.clear();
        // The fixture's service filler supplies localDateTime only while this flag is set, so it
        // has to be on before the start-up runs.
        game.clock = true;
        game.now = c.now;
        runOneTimeStartup();
        // Stops the test before log[0] to log[3] are read from a shorter log.
        ASSERT_GE(game.log.size(), 4u);
        EXPECT_EQ(game.log[0], "----");
        EXPECT_EQ(game.log[1].rfind(std::string(kSkyvetteVersion) + " loaded; ", 0), 0u);
        EXPECT_EQ(game.log[2], c.line);
        EXPECT_EQ(game.log[3].rfind("Config loaded from Skyvette.ini: ", 0), 0u) << game.log[3];
    }
}

// One row of game state and the summary it must produce. An empty settings text still means a
// settings file that is present, so the defaults apply.
struct SummaryCase {
    const char* label;
    const char* settings;
    bool menuQuery;  // a companion answers
    int32_t menuState;
    const char* reason;
    uint32_t sources;
    const char* missing;  // a native the game lacks, or ""
    // Five lines when the plug-in gets ready, fewer when it stays idle; the count also selects the
    // extra check at the end of the loop.
    std::vector<std::string> lines;
};

TEST_F(StartSummary, SaysWhatWorksInPlainWords) {
    // The waiting text comes from the header, so rewording it there does not break these cases.
    const std::string noHost = std::string("Companions: ") + kHostWaitText;
    const std::string game76 = "Game: CE 1.2.0.59; the script hook serves all 76 game commands Skyvette uses";
    const std::string car = "Car: Skyvette flies cars of the model \"skyvette\" ([Model] Name); get into one";
    const std::string keys = "Controls: keyboard K = systems on/off, E = Skyvette button; no pad module found (keyboard only)";
    const std::string sound = "Sound: Skyvette's own sounds are on at volume 0.90 ([Sound] Volume); if none play, look for a "
                              "line starting \"sfx:\" that ends in \"sound off\"";
    // The rows also pin how settings are read: "svnoop , " gives one extra model, with the spaces
    // and the blank entry after the comma dropped, key 0x4C prints as L, and key 0 prints as
    // (unbound).
    const SummaryCase cases[] = {
        {"the package's defaults, alone", "", false, 0, "", 0, "", {game76, car, keys, sound, noHost}},
        {"alone, the rule off", "[Rules]\nRequireHostMenuState=off\n", false, 0, "", 0, "",
         {game76, car, keys, sound, "Companions: none loaded, none needed ([Rules] RequireHostMenuState is off)"}},
        {"a host module reports the menu closed", "", true, 1, "host-closed", 1, "",
         {game76, car, keys, sound,
          "Companions: the host module answers: the game menu is closed (host-closed) (loaded: HelmInput.asi or "
          "HarborCore.asi)"}},
        {"a host module that answers unknown", "", true, 0, "host-unknown", 1, "",
         {game76, car, keys, sound,
          "Companions: the game menu's state is unknown (host-unknown): Skyvette waits ([Rules] RequireHostMenuState) "
          "(loaded: HelmInput.asi or HarborCore.asi)"}},
        {"rebound, two cars, no sound",
         "[Model]\nExtraNames = svnoop , \n[Keys]\nArm=0x4C\nButton=0\n[Sound]\nEnabled=off\n[Rules]\nRequireHostMenuState=0\n",
         false, 0, "", 0, "",
         {game76, "Car: Skyvette flies cars of the models \"skyvette\", \"svnoop\" ([Model] Name, ExtraNames); get into one",
          "Controls: keyboard L = systems on/off, (unbound) = Skyvette button; no pad module found (keyboard only)",
          "Sound: Skyvette's own sounds are off ([Sound] Enabled = off)",
          "Companions: none loaded, none needed ([Rules] RequireHostMenuState is off)"}},
        {"no car named, silent", "[Model]\nName=\n[Sound]\nVolume=0\n", false, 0, "", 0, "",
         {game76, "Car: no car model is named ([Model] Name is empty): Skyvette flies no car", keys,
          "Sound: Skyvette's own sounds are on but silent ([Sound] Volume is 0)", noHost}},
        {"a platform without a sound engine", "", false, 0, "", 0, "",
         {game76, car, keys, "Sound: this build has no sound engine: Skyvette plays no sounds of its own", noHost}},
        {"the wing's native missing", "", false, 0, "", 0, "CONTROL_CAR_DOOR",
         {"Game: CE 1.2.0.59; the script hook serves 75 of 76 game commands Skyvette uses; off for want of the "
          "rest: wing",
          car, keys, sound, noHost}},
        {"a core native missing", "", false, 0, "", 0, "GET_FRAME_TIME",
         {"Not working: the script hook lacks game commands Skyvette cannot do without (1 of 76 missing): update "
          "ScriptHook.dll"}},
    };
    // All rows share one game object, so each pass sets every field that a row can vary; a value
    // left over from the row before would otherwise leak in.
    for (const SummaryCase& c : cases) {
        resetProcessContext();
        // The summary search takes the first match, so an uncleared log would yield the previous
        // row's lines.
        game.log.clear();
        game.settings = c.settings;
        game.menuQuery = c.menuQuery;
        game.menuAnswer = MenuState{};
        game.menuAnswer.state = c.menuState;
        game.menuAnswer.sources = c.sources;
        // The menu service points the answer's reason at this string's buffer on each query, so
        // the text is held by the game and not by a temporary.
        game.menuReason = c.reason;
        game.missing.clear();
        if (c.missing[0] != 0) game.missing.insert(c.missing);
        // The row's label itself switches the sound engine off, so renaming that label here or in
        // the table alone changes what the row tests.
        game.soundEngine = std::string(c.label) != "a platform without a sound engine";
        tick();
        std::vector<std::string> lines = summary();
        // Cuts the five lines to the expected count: for the missing core native 5 becomes 1. A
        // log with too few lines stays short and fails the comparison.
        lines.resize(std::min(lines.size(), c.lines.size()));
        EXPECT_EQ(lines, c.lines) << c.label;
        if (c.lines.size() < 5) {
            // Idle: the detail follows at once, the settings dump first.
            const std::vector<std::string> after = fromSummary();
            ASSERT_GT(after.size(), c.lines.size()) << c.label;
            EXPECT_EQ(after[c.lines.size()], "Model.Name=skyvette") << c.label;
        }
    }
}

// With [Debug] Log and LogNatives on (the defaults) the first load's settings
// dump and the natives' lines come after the summary, whole and once.
TEST_F(StartSummary, TheDetailFollowsTheSummaryWhole) {
    // This replaces the fixture's quiet settings entirely, so the host menu rule is back at its
    // default too.
    game.settings = "[Debug]\nLog=on\nLogNatives=on\n";
    game.missing = {"CONTROL_CAR_DOOR"};
    tick();
    gDump.clear();
    // The expected dump is generated from the settings the tick loaded, so the test follows added
    // settings without a list of its own. It must therefore come after the tick.
    logSettingsDump(context().settings, recordDump);
    // An empty dump would match an empty slice and leave front() with nothing to return.
    ASSERT_GT(gDump.size(), 300u);
    const std::vector<std::string> after = fromSummary();
    // Keeps the iterator arithmetic below inside the vector, with lines left over for the natives.
    ASSERT_GT(after.size(), 5 + gDump.size());
    // The load's own line came before, at the start-up.
    const auto config = std::find_if(game.log.begin(), game.log.end(),
                                     [](const std::string& l) { return l.rfind("Config loaded", 0) == 0; });
    ASSERT_NE(config, game.log.end());
    // The summary runs to the end of the log, so the size difference is the index of its first
    // line: with 10 lines logged and 7 from the summary on, the config line must be below index 3.
    EXPECT_LT(config - game.log.begin(), static_cast<long>(game.log.size() - after.size()));
    EXPECT_EQ(std::vector<std::string>(after.begin() + 5, after.begin() + 5 + static_cast<long>(gDump.size())), gDump);
    EXPECT_EQ(game.countLines(gDump.front()), 1u) << "the dump is written once";
    // Then every native's line, the missing one and its group, then the count.
    const std::vector<std::string> natives(after.begin() + 5 + static_cast<long>(gDump.size()), after.end());
    // 76 native lines, one group line and the count fill indexes 0 to 77; the check asks for at
    // least one line more.
    ASSERT_GT(natives.size(), 78u);
    for (size_t i = 0; i < 76; ++i) EXPECT_EQ(natives[i].rfind("native ", 0), 0u) << natives[i];
    EXPECT_EQ(game.countLines("native CONTROL_CAR_DOOR=0x00000000 group=wing MISSING"), 1u);
    EXPECT_EQ(natives[76], "feature group 'wing' disabled: a native is missing; everything else is unaffected");
    // 76 less the missing one is 75, and none come by hash because the fixture leaves the by-hash
    // resolver null.
    EXPECT_EQ(natives[77], "Natives: 75/76 resolved (0 by hash)");
}

// With LogNatives off there is no dump and only the missing natives' lines.
TEST_F(StartSummary, QuietSettingsKeepTheDetailShort) {
    // The settings stay as the fixture set them, with LogNatives=0.
    game.missing = {"CONTROL_CAR_DOOR"};
    tick();
    const std::vector<std::string> after = fromSummary();
    ASSERT_GT(after.size(), 8u);
    // The summary fills indexes 0 to 4, so index 5 being a native's line shows that nothing was
    // logged in between.
    EXPECT_EQ(after[5], "native CONTROL_CAR_DOOR=0x00000000 group=wing MISSING");
    EXPECT_EQ(after[6], "feature group 'wing' disabled: a native is missing; everything else is unaffected");
    EXPECT_EQ(after[7], "Natives: 75/76 resolved (0 by hash)");
    // Model.Name is the line the dump opens with, so its absence stands for the whole dump.
    EXPECT_TRUE(game.linesStartingWith("Model.Name=").empty());
}

}  // namespace
