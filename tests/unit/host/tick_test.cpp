/*
 * Drives the per-tick step against a table double of the game and checks what a tick leaves in the
 * process context, the written status JSON, the log and the native-call counts. A test sets fields
 * on `game`, lets `tick()` or `runFor()` advance it, then reads `context()`, `lastStatus()` or the
 * recorded calls. The first tick also does start-up, so settings and missing natives must be in
 * place before it. Later edits to the settings text count only through the live-reload poll, which
 * compares serial numbers. The last tests pin how often natives are asked, so an extra or a
 * dropped query fails them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host/version.h"
#include "hud/messages.h"
#include "tick_game.h"

namespace {

using tick_test::TickFixture;

// One frame time fed to a tick and what should come of it. For a stopped tick `dtS` is not
// compared, since such a tick leaves the statistics alone.
struct FrameTimeCase {
    float frameTimeS;
    bool stopped;   // time-stopped tick
    float dtS;      // the clamped frame time of a running tick
};

// Running ticks are held to 0.001..0.0667 s, and infinity ends at the upper bound. NaN compares
// false with everything, so it has its own result, 1/30 s. Time counts as stopped somewhere
// between 0.00009 and 0.0001: the first stops, the second still runs and is raised to 0.001.
const FrameTimeCase kFrameTimeCases[] = {
    {0.2f, false, 0.0667f},
    {0.0667f, false, 0.0667f},
    {0.05f, false, 0.05f},
    {0.0005f, false, 0.001f},
    {0.0001f, false, 0.001f},
    {std::numeric_limits<float>::infinity(), false, 0.0667f},
    {std::numeric_limits<float>::quiet_NaN(), false, 1.0f / 30.0f},
    {0.00009f, true, 0.0f},
    {0.0f, true, 0.0f},
    {-0.02f, true, 0.0f},
};

TEST_F(TickFixture, FrameTimeIsClampedOrStopsTime) {
    tick();  // start-up and ready
    for (const FrameTimeCase& c : kFrameTimeCases) {
        // Taken anew for each case because the counter runs on across the whole table.
        const uint32_t ticksBefore = context().tick.stats.ticks;
        game.frameTimeS = c.frameTimeS;
        tick();
        EXPECT_EQ(context().tick.pause.timeStopped, c.stopped) << c.frameTimeS;
        if (c.stopped) {
            // A stopped tick must not be counted, or the averages built on the counter would
            // include frames in which no game time passed.
            EXPECT_EQ(context().tick.stats.ticks, ticksBefore) << c.frameTimeS;
        } else {
            EXPECT_EQ(context().tick.stats.ticks, ticksBefore + 1) << c.frameTimeS;
            EXPECT_FLOAT_EQ(context().tick.stats.dtS, c.dtS) << c.frameTimeS;
        }
    }
}

TEST_F(TickFixture, StatusReportsTheClampedFrameTimeAndTheSmoothedRate) {
    // 0.2 s is clamped to 0.0667 s, and the rate follows from the clamped value: 1 / 0.0667 =
    // 14.99, printed as 15.0 rather than the 5.0 of the raw frame time.
    game.frameTimeS = 0.2f;
    tick();
    json_check::Parsed status = lastStatus();
    EXPECT_EQ(status.value("dt"), "0.0667");
    EXPECT_EQ(status.value("fps"), "15.0");  // the first counted tick takes the instant rate
    game.frameTimeS = 1.0f / 60.0f;
    runFor(1.5f);
    // 5 % of the way per tick: after 90 ticks close to 60 but not there.
    const float fps = context().tick.stats.fps;
    // The gap to 60 starts at about 45 and shrinks by 0.95 a tick: 45 * 0.95^90 is about 0.45, so
    // the rate stands near 59.55.
    EXPECT_GT(fps, 59.0f);
    EXPECT_LT(fps, 60.0f);
}

TEST_F(TickFixture, StatusIsWrittenAboutOncePerSecondOfGameTime) {
    game.frameTimeS = 0.02f;
    runFor(5.0f);  // 250 ticks
    // t = 0 (the countdown starts at 0), then every second of game time.
    EXPECT_GE(game.statusWrites.size(), 5u);
    // Six writes are allowed because the one due at 5 s may fall just inside or just outside the
    // run, depending on how the 0.02 s steps add up.
    EXPECT_LE(game.statusWrites.size(), 6u);
    // Half speed: game time runs slower than the clock, so do the writes.
    game.statusWrites.clear();
    game.frameTimeS = 0.0667f;
    runFor(3.0f);
    EXPECT_GE(game.statusWrites.size(), 2u);
    EXPECT_LE(game.statusWrites.size(), 4u);
}

TEST_F(TickFixture, NoStatusWriteWhilePausedOrTimeStopped) {
    // Long enough for at least one write, so the count compared below is not trivially zero.
    runFor(1.5f);
    const size_t writes = game.statusWrites.size();
    game.pauseMenu = true;
    // Three seconds is well past the one-second write period, so a countdown that still ran during
    // the pause would show up as an extra write.
    runFor(3.0f);
    EXPECT_EQ(game.statusWrites.size(), writes);
    EXPECT_TRUE(context().tick.pause.paused);
    game.pauseMenu = false;
    game.fadedOut = true;
    runFor(2.0f);
    EXPECT_EQ(game.statusWrites.size(), writes);
    game.fadedOut = false;
    game.frameTimeS = 0.0f;
    // With no frame time to add up, this stretch is given as a number of ticks.
    tick(120);
    EXPECT_EQ(game.statusWrites.size(), writes);
    game.frameTimeS = 1.0f / 60.0f;
    // A little more than one period, so a write must come whatever was left on the countdown when
    // time stopped.
    runFor(1.1f);
    EXPECT_GT(game.statusWrites.size(), writes);
}

TEST_F(TickFixture, PausedTickSuppressesOverlaysAndCountsStoppedTicks) {
    tick();
    game.pauseMenu = true;
    tick(4);
    EXPECT_TRUE(context().tick.pause.overlaysSuppressed);
    // The counter holds the length of the current run of stopped ticks; the next running tick sets
    // it back to 0.
    EXPECT_EQ(context().tick.pause.stoppedTicks, 4u);
    game.pauseMenu = false;
    tick();
    EXPECT_EQ(context().tick.pause.stoppedTicks, 0u);
    EXPECT_FALSE(context().tick.pause.overlaysSuppressed);
}

TEST_F(TickFixture, TimeStopWithACarSessionLogsOncePerRun) {
    const uint32_t car = game.addCar("skyvette");
    game.seatPlayer(car);
    // Opens the car session first, since the log line under test belongs to a stop with a session.
    tick();
    game.frameTimeS = 0.0f;
    tick(10);
    game.frameTimeS = 1.0f / 60.0f;
    // Running ticks between the two stops end the first run. The 10 and the 3 stopped ticks are
    // then two runs and give two lines, not thirteen.
    tick(2);
    game.frameTimeS = 0.0f;
    tick(3);
    EXPECT_EQ(game.countLines("Game time stopped: Skyvette paused"), 2u);
}

// ---- live reload ----

class LiveReload : public TickFixture {
protected:
    // Rebuilds the text from the quiet settings on each call, so additions from an earlier call
    // are gone. The 8 is the length of "Serial=1"; if the base text lost that entry, `find` would
    // return npos and `replace` would throw.
    void setSerial(int serial, const char* extra = "") {
        game.settings = std::string(tick_test::kQuietSettings);
        const size_t at = game.settings.find("Serial=1");
        game.settings.replace(at, 8, "Serial=" + std::to_string(serial));
        game.settings += extra;
    }
    // [ms] from now until the reload line appears; -1 when it does not within `limitMs`.
    int msUntilReload(uint32_t limitMs) {
        // The unsigned difference below stays right even if the millisecond clock wraps.
        const uint32_t start = game.nowMs;
        // Counting the lines already logged makes a second call wait for a new reload instead of
        // finding the old one.
        const size_t before = game.linesStartingWith("Config reloaded").size();
        while (game.nowMs - start <= limitMs) {
            // The loop ends only because a tick moves `game.nowMs` forward.
            tick();
            if (game.linesStartingWith("Config reloaded").size() > before) return static_cast<int>(game.nowMs - start);
        }
        return -1;
    }
};

TEST_F(LiveReload, EditWithoutSerialChangeDoesNotReload) {
    runFor(1.0f);
    setSerial(1, "[Hud]\nShow=0\n");
    // The text did change, but the serial is the same as the remembered one, so the new Show=0
    // must not take effect.
    EXPECT_EQ(msUntilReload(2000), -1);
    EXPECT_TRUE(context().settings.hud.show);
}

TEST_F(LiveReload, SerialChangeReloadsWithinHalfASecond) {
    runFor(1.0f);
    setSerial(2, "[Hud]\nShow=0\n");
    const int ms = msUntilReload(2000);
    ASSERT_GE(ms, 0);
    // Half a second for the poll, plus room for the frame in which it falls.
    EXPECT_LE(ms, 520);
    EXPECT_FALSE(context().settings.hud.show);
    EXPECT_EQ(game.linesStartingWith("Config reloaded from Skyvette.ini: ").size(), 1u);
    // Reloaded once, not again on later polls.
    EXPECT_EQ(msUntilReload(1500), -1);
}

TEST_F(LiveReload, FirstValueIsOnlyRemembered) {
    // Set before the first tick, so 7 is the first serial the poll sees. There is nothing to
    // compare it with yet, and it becomes the baseline instead of a change.
    setSerial(7);
    runFor(2.0f);
    EXPECT_TRUE(game.linesStartingWith("Config reloaded").empty());
    EXPECT_EQ(context().tick.live.lastSerial, 7);
}

TEST_F(LiveReload, ReloadWhileDrivingShowsTheMessage) {
    const uint32_t car = game.addCar("skyvette");
    game.seatPlayer(car);
    runFor(1.0f);
    setSerial(3);
    ASSERT_GE(msUntilReload(1000), 0);
    // The message must reach both places: the HUD's own state and the game's print native.
    EXPECT_STREQ(latestMessage(context().hud), "Skyvette.ini reloaded");
    ASSERT_FALSE(game.printedMessages.empty());
    EXPECT_EQ(game.printedMessages.back(), "Skyvette.ini reloaded");
}

TEST_F(LiveReload, ReloadOnFootShowsNoMessage) {
    runFor(1.0f);
    setSerial(3);
    // The reload itself still happens on foot; just the message is left out, and `latestMessage`
    // then gives an empty string rather than null.
    ASSERT_GE(msUntilReload(1000), 0);
    EXPECT_STREQ(latestMessage(context().hud), "");
}

TEST_F(LiveReload, ReloadKeepsTheModelHashes) {
    runFor(1.0f);
    setSerial(4, "[Model]\nName=turismo\n");
    ASSERT_GE(msUntilReload(1000), 0);
    // The hash has to follow the reloaded name. Were it left stale or empty, the car below would
    // not be recognised and no session would open.
    EXPECT_EQ(context().settings.modelHashes.hashes[0], tick_test::TickGame::hashOf("turismo"));
    const uint32_t car = game.addCar("turismo");
    game.seatPlayer(car);
    tick();
    EXPECT_EQ(context().session.car, car);
}

// ---- menu gating ----

TEST_F(TickFixture, WithoutAMenuQueryTheRequiredHostStateGatesEveryTick) {
    // Replaces the quiet settings altogether, because those turn the requirement off.
    game.settings = "[Debug]\nLogNatives=0\n";  // [Rules] RequireHostMenuState on by default
    tick(3);
    EXPECT_TRUE(context().tick.pause.menuGated);
    EXPECT_TRUE(context().tick.pause.overlaysSuppressed);
    // A menu-gated tick still writes the status, unlike a paused one. `value` returns the raw JSON
    // text, so strings keep their quotes in the comparisons.
    const json_check::Parsed status = lastStatus();
    EXPECT_EQ(status.value("menu.reason"), "\"consumer-callback-missing\"");
    EXPECT_EQ(status.value("menu.required"), "true");
    EXPECT_EQ(status.value("menu.blocking"), "true");
}

// One answer from the companion, combined with the setting, and whether the tick is gated by it.
struct MenuCase {
    const char* name;
    int32_t state;
    bool knownOpen;
    bool required;
    bool gated;
};

// An open menu gates even when the state is not required, and `knownOpen` gates even when the
// state says closed. The requirement decides just the unknown state.
const MenuCase kMenuCases[] = {
    {"closed", kMenuClosed, false, true, false},
    {"open", kMenuOpen, false, false, true},
    {"unknown, not required", kMenuUnknown, false, false, false},
    {"unknown, required", kMenuUnknown, false, true, true},
    {"known open from another companion", kMenuClosed, true, false, true},
};

TEST_F(TickFixture, CompanionMenuStateGates) {
    game.menuQuery = true;
    game.menuReason = "host-closed";
    for (const MenuCase& c : kMenuCases) {
        game.settings = tick_test::kQuietSettings;
        // 22 is the length of "RequireHostMenuState=0"; the replacement has the same length.
        if (c.required) game.settings.replace(game.settings.find("RequireHostMenuState=0"), 22, "RequireHostMenuState=1");
        // A fresh plug-in per case: the setting is read at start-up.
        resetProcessContext();
        game.menuAnswer = MenuState{};
        game.menuAnswer.state = c.state;
        game.menuAnswer.knownOpen = c.knownOpen;
        // The first tick of a fresh context goes through start-up, the second is an ordinary one.
        tick(2);
        EXPECT_EQ(context().tick.pause.menuGated, c.gated) << c.name;
    }
}

TEST_F(TickFixture, CompanionReasonWithQuotesAndControlCharactersKeepsTheStatusValid) {
    game.menuQuery = true;
    // Covers the characters JSON needs escaped: quotes, a tab, a control character without a short
    // form, and a trailing backslash that would otherwise swallow the closing quote.
    game.menuReason = "odd \"reason\"\t\x01\\";
    game.menuAnswer.state = kMenuClosed;
    context().session.gas.amount = std::numeric_limits<float>::quiet_NaN();
    tick();
    const json_check::Parsed status = lastStatus();
    ASSERT_TRUE(status.ok) << status.error;
    EXPECT_EQ(status.value("menu.reason"), "\"odd \\\"reason\\\"\\t\\u0001\\\\\"");
}

TEST_F(TickFixture, NonFiniteValuesRenderAsNull) {
    tick();
    context().session.gas.amount = std::numeric_limits<float>::infinity();
    // An expired countdown makes the next tick write, so the status read below holds the value
    // just set.
    context().tick.statusCountdownS = 0.0f;
    tick();
    EXPECT_EQ(lastStatus().value("gas"), "null");
}

TEST_F(TickFixture, StatusJsonOffNeverWritesTheFile) {
    game.settings += "[Debug]\nStatusJson=0\n";
    // The first write would normally come at t = 0, so even a single early write would be caught.
    runFor(3.0f);
    EXPECT_TRUE(game.statusWrites.empty());
}

TEST_F(TickFixture, StatusCarriesTheTickCountersAndTheNativeCounts) {
    // Must be set before the first tick, which resolves the natives.
    game.missing = {"IS_AREA_OCCUPIED", "GET_ID_OF_THIS_THREAD"};
    runFor(1.0f);
    context().tick.statusCountdownS = 0.0f;
    // Read before the tick: the status carries the clock as the tick found it, not as it stands
    // afterwards.
    const uint32_t writtenAtMs = game.nowMs;
    tick();
    const json_check::Parsed status = lastStatus();
    EXPECT_EQ(status.value("build"), std::string("\"") + kSkyvetteVersion + "\"");
    EXPECT_EQ(status.value("platform"), "\"helm\"");
    EXPECT_EQ(status.value("missingNatives"), "2");
    EXPECT_EQ(status.value("missingGroups"),
              std::to_string((1u << 26) | (1u << 24)));  // building-proximity and identity
    EXPECT_EQ(status.value("timeMs"), std::to_string(writtenAtMs));
    EXPECT_NE(status.value("nativeCalls"), "0");
    EXPECT_EQ(status.value("forceCalls"), "0");
    EXPECT_EQ(status.value("inCar"), "false");
    EXPECT_EQ(status.value("water.mode"), "\"AUTO\"");
}

TEST_F(TickFixture, MissionFlagIsReadEveryRunningTick) {
    tick();
    game.mission = true;
    tick();
    EXPECT_TRUE(context().tick.missionFlag);
    // The previous flag lags one tick behind, so on the tick where the mission starts the two
    // differ.
    EXPECT_FALSE(context().tick.previousMissionFlag);
    EXPECT_TRUE(context().tick.missionFlag);
    context().tick.statusCountdownS = 0.0f;
    tick();
    EXPECT_EQ(lastStatus().value("mission"), "true");
}

TEST_F(TickFixture, LosingControlSetsTheControlLostAndNeutralReleaseFlags) {
    tick();
    game.controlOn = false;
    tick();
    EXPECT_TRUE(context().tick.pause.controlLost);
    EXPECT_TRUE(context().tick.pause.neutralRelease);
    EXPECT_TRUE(context().tick.pause.overlaysSuppressed);
    game.controlOn = true;
    tick();
    EXPECT_FALSE(context().tick.pause.controlLost);
}

TEST_F(TickFixture, AbsentPlayerTakesTheControlLostPath) {
    // One normal tick first, so the character disappears from a running game instead of being
    // absent at start-up.
    tick();
    game.characterExists = false;
    tick();
    EXPECT_TRUE(context().tick.pause.controlLost);
}

// The player's index is the process's and a car keeps its model while the
// player sits in it: both are asked once, and every check on the player and
// the car stays on every tick.
TEST_F(TickFixture, ThePlayersIndexAndTheCarsModelAreAskedOnceAndTheChecksEveryTick) {
    const uint32_t car = game.addCar("skyvette");
    game.seatPlayer(car);
    tick(60);
    EXPECT_EQ(context().session.car, car);
    EXPECT_EQ(game.count(MainNative::GET_PLAYER_ID), 1u);
    EXPECT_EQ(game.count(MainNative::CONVERT_INT_TO_PLAYERINDEX), 1u);
    // Once for the stay, once for the "Entered Skyvette" line.
    EXPECT_EQ(game.count(MainNative::GET_CAR_MODEL), 2u);
    for (const MainNative check : {MainNative::GET_PLAYER_CHAR, MainNative::DOES_CHAR_EXIST, MainNative::IS_CHAR_DEAD,
                                   MainNative::IS_PLAYER_PLAYING, MainNative::IS_CHAR_IN_ANY_CAR,
                                   MainNative::STORE_CAR_CHAR_IS_IN_NO_SAVE, MainNative::DOES_VEHICLE_EXIST,
                                   MainNative::GET_DRIVER_OF_CAR}) {
        // Exactly 60 for 60 ticks: a check skipped on one tick fails here, and so does one asked
        // twice.
        EXPECT_EQ(game.count(check), 60u) << nativeSlot(check).name;
    }
}

TEST_F(TickFixture, ACarThatIsGoneOrLeftIsAskedItsModelAgain) {
    const uint32_t car = game.addCar("skyvette");
    game.seatPlayer(car);
    tick(10);
    // The player gets out, and a car of another model turns up under the
    // same handle: the model is asked again, and no session opens.
    game.seatPlayer(0);
    tick(2);
    EXPECT_EQ(context().session.car, 0u);
    game.cars[car].model = tick_test::TickGame::hashOf("banshee");
    game.seatPlayer(car);
    tick(10);
    // The banshee is asked once in ten ticks although it opens no session, so the answer is kept
    // for cars of other models too.
    EXPECT_EQ(game.count(MainNative::GET_CAR_MODEL), 3u);  // the first stay and its entry line, then this one
    EXPECT_EQ(context().session.car, 0u);
    // A car the game no longer has ends the session it had, and its model
    // is asked again when a car of that handle comes back.
    game.cars[car].model = tick_test::TickGame::hashOf("skyvette");
    game.seatPlayer(0);
    // One tick on foot ends the banshee's stay; without it the kept model would still be used for
    // the same handle.
    tick(1);
    game.seatPlayer(car);
    tick(2);
    EXPECT_EQ(context().session.car, car);
    // The player stays seated, so the session can end only through the car's existence check.
    game.cars[car].exists = false;
    tick(1);
    EXPECT_EQ(context().session.car, 0u);
    game.cars[car].exists = true;
    tick(1);
    EXPECT_EQ(context().session.car, car);
    // Two more stays, each with its entry line.
    EXPECT_EQ(game.count(MainNative::GET_CAR_MODEL), 7u);
}

TEST_F(TickFixture, ThePlayersIndexIsAskedAgainUntilHisCharacterIsThere) {
    game.characterExists = false;
    tick(3);
    EXPECT_EQ(game.count(MainNative::GET_PLAYER_ID), 3u);
    game.characterExists = true;
    tick(3);
    // One more than before: the first tick with a character asks and keeps the index, and the next
    // two use it.
    EXPECT_EQ(game.count(MainNative::GET_PLAYER_ID), 4u);
    // Dead, he is looked up again from the tick after his death until he is back.
    game.dead = true;
    tick(2);
    game.dead = false;
    tick(2);
    // From 4, the second dead tick asks once and the first tick alive once more; the first dead
    // tick and the last tick use a kept index.
    EXPECT_EQ(game.count(MainNative::GET_PLAYER_ID), 6u);
}

}  // namespace
