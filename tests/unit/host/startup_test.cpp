/*
 * Follows startup from build classification to the first running tick, judged by the log lines,
 * the status file and the shared context. A test adjusts the simulated game first (stamps,
 * settings text, missing natives) and then ticks, because the first tick runs the one-time startup
 * if nobody has. A process-wide state decides who does that work: not started, running or done.
 * Later tests cover the degraded modes and the script thread id, which is read anew as ticks go
 * on.
 */
#include <gtest/gtest.h>

#include "host/version.h"
#include "host/startup.h"
#include "tick_game.h"

namespace {

using tick_test::TickFixture;

struct BuildCase {
    uint32_t timeStamp;
    uint32_t imageSize;
    const char* name;
    int32_t switchPlatform;
};

// The name needs both the time stamp and the image size to match, while the platform flag follows
// the time stamp alone: 0x57C6FB75 with a foreign size is an unknown build but still gives 1.
const BuildCase kBuildCases[] = {
    {0x63D3E735u, 0x01BE6400u, "CE 1.2.0.59", 0},
    {0x57C6FB75u, 0x018B2000u, "1.0.8.0", 1},
    {0x57C6FB75u, 0x01000000u, "unknown build (natives-only mode)", 1},  // the Switch stamp still tells
    {0x63D3E735u, 0x01000000u, "unknown build (natives-only mode)", 0},
    {0u, 0u, "unknown build (natives-only mode)", 0},  // no "MZ" header
};

TEST(GameBuild, ClassifiedByTimeStampAndImageSize) {
    for (const BuildCase& c : kBuildCases) {
        const GameBuildClass build = classifyGameBuild(c.timeStamp, c.imageSize);
        // std::hex prints a failing case the way the table writes it.
        EXPECT_STREQ(build.name, c.name) << std::hex << c.timeStamp << " " << c.imageSize;
        EXPECT_EQ(build.switchPlatform, c.switchPlatform) << std::hex << c.timeStamp << " " << c.imageSize;
    }
}

TEST(GameBuild, DescriptionIsCutAt159Characters) {
    char buffer[kBuildDescriptionBytes];
    TextBuilder text(buffer, kBuildDescriptionBytes);
    // Far more than fits. The text before the pad name takes 62 characters, so 97 of the 300
    // letters survive to make 159.
    const std::string longPad(300, 'p');
    composeBuildDescription(text, 0xABCu, 0x1u, "CE 1.2.0.59", longPad.c_str());
    EXPECT_EQ(text.length, 159u);
    // Both numbers are padded to eight uppercase hex digits. Building a string from the buffer
    // also needs the cut text to be null-terminated.
    EXPECT_EQ(std::string(buffer).rfind("game EXE timestamp=00000ABC image=00000001 (CE 1.2.0.59), pad=ppp", 0), 0u);
}

TEST_F(TickFixture, StartupLogsTheBannerThenLoadsTheSettings) {
    // Called directly, without a tick, so the log holds startup lines alone and can be checked by
    // position.
    runOneTimeStartup();
    // Stops the test here if lines are missing, since the checks below index the log.
    ASSERT_GE(game.log.size(), 3u);
    EXPECT_EQ(game.log[0], "----");
    EXPECT_EQ(game.log[1],
              std::string(kSkyvetteVersion) + " loaded; game EXE timestamp=63D3E735 image=01BE6400 (CE 1.2.0.59), "
              "pad=none");
    EXPECT_EQ(game.log[2].rfind("Config loaded from Skyvette.ini: 3 keys, ", 0), 0u) << game.log[2];
    EXPECT_EQ(processStartupState().load(), kStartupDone);
    // Slots 19 and 20 complete the table.
    EXPECT_EQ(context().platform.switchPlatform, 0);
    EXPECT_STREQ(context().platform.buildDescription,
                 "game EXE timestamp=63D3E735 image=01BE6400 (CE 1.2.0.59), pad=none");
}

TEST_F(TickFixture, StartupOnTheSwitchBuildMarksTheSwitchPlatform) {
    // Both values must be in place before the first tick, because startup classifies the build
    // there and keeps the result.
    game.imageTimeStamp = 0x57C6FB75u;
    game.imageSize = 0x018B2000u;
    tick();
    EXPECT_EQ(context().platform.switchPlatform, 1);
    const auto ready = game.linesStartingWith("Skyvette ready: ");
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0],
              std::string("Skyvette ready: ") + kSkyvetteVersion + ", platform Switch, game EXE timestamp=57C6FB75 "
              "image=018B2000 (1.0.8.0), pad=none");
}

TEST_F(TickFixture, PlatformForceDecidesThePlatformWord) {
    // The simulated build is still the CE one, which reports Helm by default, so the word Switch
    // can come only from this setting.
    game.settings += "[Platform]\nForce=2\n";
    tick();
    ASSERT_EQ(game.linesStartingWith("Skyvette ready: ").size(), 1u);
    EXPECT_NE(game.linesStartingWith("Skyvette ready: ")[0].find(", platform Switch, "), std::string::npos);
    // The status value is compared as raw JSON text, quotes included.
    EXPECT_EQ(lastStatus().value("platform"), "\"switch\"");
}

TEST_F(TickFixture, FirstTickRunsTheStartupTheReadyStepAndTheFirstRunningTick) {
    tick();
    const std::vector<std::string> expected = {
        "----",
        std::string(kSkyvetteVersion) + " loaded; game EXE timestamp=63D3E735 image=01BE6400 (CE 1.2.0.59), pad=none",
    };
    ASSERT_GE(game.log.size(), 4u);
    // Compares the first two lines alone; what follows is checked by content, so its order is left
    // open.
    EXPECT_EQ(std::vector<std::string>(game.log.begin(), game.log.begin() + 2), expected);
    EXPECT_EQ(game.countLines("Natives: 76/76 resolved (0 by hash)"), 1u);
    EXPECT_EQ(game.countLines(std::string("Skyvette ready: ") + kSkyvetteVersion + ", platform Helm, game EXE "
                              "timestamp=63D3E735 image=01BE6400 (CE 1.2.0.59), pad=none"),
              1u);
    // Only the reader's own line and the model line come between the banner and the natives.
    EXPECT_EQ(game.linesStartingWith("Config loaded").size(), 1u);
    EXPECT_TRUE(context().tick.ready);
    EXPECT_TRUE(context().tick.active);
    // The countdown starts at 0: the first running tick writes the status file.
    EXPECT_EQ(game.statusWrites.size(), 1u);
}

TEST_F(TickFixture, StartupRunByInitializeAsiIsNotRepeatedByTheTick) {
    int32_t notStarted = kStartupNotStarted;
    // Claims the startup the way another caller would, by moving the state from not started to
    // running. The expected value has to be a variable because a failed exchange overwrites it.
    ASSERT_TRUE(processStartupState().compare_exchange_strong(notStarted, kStartupRunning));
    runOneTimeStartup();
    // The state is done by now, so three ticks must add neither a second banner nor a second
    // settings load.
    tick(3);
    EXPECT_EQ(game.countLines("----"), 1u);
    EXPECT_EQ(game.linesStartingWith("Config loaded").size(), 1u);
}

TEST_F(TickFixture, TickWaitsWhileAnotherThreadIsStartingUp) {
    // Nobody ever finishes this startup, so each tick has to return at once, without a log line or
    // a native call.
    processStartupState().store(kStartupRunning);
    tick(5);
    EXPECT_TRUE(game.log.empty());
    EXPECT_EQ(game.nativeCalls, 0u);
}

TEST_F(TickFixture, AbsentSettingsFileRunsOnDefaults) {
    game.settingsPresent = false;
    tick();
    EXPECT_EQ(game.linesStartingWith("Config loaded (Skyvette.ini absent; defaults): 0 keys, ").size(), 1u);
}

TEST_F(TickFixture, ModelHashListBuiltWithGetHashKeyOnceNativesResolve) {
    game.settings += "[Model]\nExtraNames=turismo\n";
    tick();
    const ModelHashList& models = context().settings.modelHashes;
    // The built-in name comes first and the one from ExtraNames second. The count must hold before
    // the entries are read.
    ASSERT_EQ(models.count, 2);
    EXPECT_EQ(models.hashes[0], tick_test::TickGame::hashOf("skyvette"));
    EXPECT_EQ(models.hashes[1], tick_test::TickGame::hashOf("turismo"));
}

// A core native missing: one line, then idle for good, while the thread id
// export still answers.
TEST_F(TickFixture, MissingCoreNativeLeavesThePluginIdle) {
    // One of 76 natives is gone, hence 75/76 below, and its group is the one the plugin cannot run
    // without.
    game.missing = {"GET_FRAME_TIME"};
    tick();
    EXPECT_EQ(game.countLines("native GET_FRAME_TIME=0x00000000 group=core MISSING"), 1u);
    EXPECT_EQ(game.countLines("feature group 'core' disabled: a native is missing; everything else is unaffected"), 1u);
    EXPECT_EQ(game.countLines("Natives: 75/76 resolved (0 by hash)"), 1u);
    EXPECT_EQ(game.countLines("A core native is missing: Skyvette stays idle"), 1u);
    EXPECT_TRUE(game.linesStartingWith("Skyvette ready: ").empty());
    const size_t linesAfterReady = game.log.size();
    const uint32_t car = game.addCar("skyvette");
    // A seated player in a matching car would give a working plugin something to do; the session's
    // car staying 0 shows that the ticks ignore it.
    game.seatPlayer(car);
    const uint32_t callsBefore = game.nativeCalls;
    tick(180);
    EXPECT_EQ(game.log.size(), linesAfterReady);
    // Each tick still asks the game for the thread id, and nothing else.
    EXPECT_EQ(game.nativeCalls - callsBefore, 180u);
    EXPECT_TRUE(game.statusWrites.empty());
    EXPECT_EQ(context().session.car, 0u);
    EXPECT_STREQ(context().lastError.c_str(), "A core native is missing: Skyvette stays idle");
    EXPECT_EQ(scriptThreadId(processHostBinding().threadId), game.threadId);
}

TEST_F(TickFixture, ThreadIdComesFromGetIdOfThisThread) {
    // No tick has run yet, so there is no id to give out and the answer is 0.
    EXPECT_EQ(scriptThreadId(processHostBinding().threadId), 0u);
    tick();
    EXPECT_EQ(scriptThreadId(processHostBinding().threadId), 0x2Au);
    // A changed id must show after the next tick, so the value cannot be read once and kept.
    game.threadId = 0x77;
    tick();
    EXPECT_EQ(scriptThreadId(processHostBinding().threadId), 0x77u);
    // Once the hook lets go of the thread, a late tick cannot bring the id back.
    clearScriptThreadRecord(processHostBinding().threadId);
    tick();
    EXPECT_EQ(scriptThreadId(processHostBinding().threadId), 0u);
}

TEST_F(TickFixture, ThreadIdIsZeroWhenTheGameLacksItsNative) {
    // Unlike GET_FRAME_TIME, this native belongs to the identity group: without it the id stays 0,
    // but the plugin still becomes active.
    game.missing = {"GET_ID_OF_THIS_THREAD"};
    tick(3);
    EXPECT_EQ(game.countLines("native GET_ID_OF_THIS_THREAD=0x00000000 group=identity MISSING"), 1u);
    EXPECT_EQ(game.countLines("Natives: 75/76 resolved (0 by hash)"), 1u);
    EXPECT_EQ(scriptThreadId(processHostBinding().threadId), 0u);
    EXPECT_TRUE(context().tick.active);
}

}  // namespace
