// The start-up and the tick in the simulated world: the same roads as the
// small game of tick_game.h, against the world's own answers (its Player
// values, model hashes, masses and out values), with no call the game would
// not expect.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/json_check.h"
#include "support/sim_plugin.h"

namespace {

// At file level because the callbacks below take no fixture pointer; SetUp empties both, so one
// test's lines do not count in the next.
std::vector<std::string> gLog;
std::vector<std::string> gStatus;

void recordLog(const char* text) { gLog.emplace_back(text); }
// The length bounds the text, so the bytes need no closing zero.
void recordStatus(const char* bytes, uint32_t length) { gStatus.emplace_back(bytes, length); }

// Pads with zeros to eight upper-case digits, 0x2A becoming 0000002A, because the log lines are
// compared in full.
std::string hex8(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

// Starts the plug-in in a world where the player already sits in `first`; `second` stands by for
// the change of car.
class TickInWorld : public ::testing::Test {
protected:
    void SetUp() override {
        gLog.clear();
        gStatus.clear();
        first = sim_plugin::worldWithPlayerInCar(world);
        second = sim::spawnCar(world, "skyvette", Vec3{12.0f, 0.0f, 0.0f}, 0.0f);
        folder.write("Skyvette.ini", sim_plugin::kRunSettings);
        sim::PluginHostOptions options;
        options.onLogLine = recordLog;
        options.onStatusFile = recordStatus;
        ASSERT_TRUE(sim::startPlugin(world, folder.c_str(), options));
    }
    void TearDown() override {
        sim::stopPlugin();
        // Read after stopPlugin, so a misused call made while stopping fails the test too.
        EXPECT_EQ(world.diag.misuseCount, 0u) << world.diag.misuse[0].c_str();
        const std::vector<json_check::Parsed> parsed = json_check::parseAll(gStatus);
        for (size_t i = 0; i < parsed.size(); ++i) {
            ASSERT_TRUE(parsed[i].ok) << parsed[i].error;
            EXPECT_EQ(parsed[i].topLevel(), json_check::kTopLevelMembers);
        }
    }
    void frames(int count, float dtS = 1.0f / 60.0f) {
        for (int i = 0; i < count; ++i) sim::runGameFrame(dtS);
    }
    size_t count(const std::string& line) const {
        size_t n = 0;
        for (const std::string& l : gLog) n += l == line;
        return n;
    }
    std::string entered(const sim::Car* car) const {
        return "Entered Skyvette car=" + hex8(car->handle) + " model=" + hex8(car->modelHash) + " mass=1400 kg";
    }

    sim::World world;
    sim_plugin::GameFolder folder{"tick"};
    sim::Car* first = nullptr;
    sim::Car* second = nullptr;
};

TEST_F(TickInWorld, DrivingTheSupportedCarOpensOneSession) {
    frames(30);
    EXPECT_EQ(count("Natives: 76/76 resolved (0 by hash)"), 1u);
    EXPECT_EQ(count(entered(first)), 1u);
    EXPECT_EQ(processContext().session.car, first->handle);
    EXPECT_TRUE(processContext().tick.player.driver);
    EXPECT_EQ(scriptThreadId(processHostBinding().threadId), world.frame.scriptThreadId);
}

// The plug-in's own count of the tick's native calls is the world's: the
// thread-id call made early in the tick included.
TEST_F(TickInWorld, TheTicksNativeCallCountIsTheWorlds) {
    for (int i = 0; i < 30; ++i) {
        frames(1);
        // Frames 0 to 2 are skipped; the remaining 27 must agree one by one, not just in their
        // sum.
        if (i < 3) continue;  // the ready step and the session's start
        ASSERT_EQ(processContext().tick.stats.nativeCalls, world.diag.nativeCallsThisFrame) << "frame " << i;
    }
}

TEST_F(TickInWorld, ChangingCarInOneTick) {
    processContext().settings.debug.logJets = false;  // the jets' own lines are checked by the effects' tests
    frames(10);
    const size_t before = gLog.size();
    // Both moves fall between two ticks, so the plug-in never sees the player on foot: the reason
    // logged is "changed car", not "left the car".
    sim::unseatPed(world, sim::playerPed(world));
    sim::seatPed(world, sim::playerPed(world), second, -1);
    frames(1);
    const std::vector<std::string> added(gLog.begin() + static_cast<long>(before), gLog.end());
    // The whole list is compared: the old session closes before the new one opens, and no further
    // line may appear.
    const std::vector<std::string> expected = {"Left Skyvette car=" + hex8(first->handle) + ": changed car",
                                               entered(second), "Seats: 3 passenger places (native)",
                                               "Hint shown (literal fallback)"};
    EXPECT_EQ(added, expected);
}

TEST_F(TickInWorld, FrameTimesOfTheWorldAreClamped) {
    frames(1, 0.2f);
    EXPECT_FLOAT_EQ(processContext().tick.stats.dtS, 0.0667f);
    frames(1, 0.0005f);
    EXPECT_FLOAT_EQ(processContext().tick.stats.dtS, 0.001f);
    // The frames still pass 1/60 s; the zero scale alone stops time, and the tick counter must
    // stand still for those five frames.
    world.frame.timeScale = 0.0f;
    const uint32_t ticks = processContext().tick.stats.ticks;
    frames(5);
    EXPECT_TRUE(processContext().tick.pause.timeStopped);
    EXPECT_EQ(processContext().tick.stats.ticks, ticks);
}

TEST_F(TickInWorld, PauseMenuStopsTheStatusFile) {
    // 1.5 s of game time covers the first write and the one due a second later.
    frames(90);
    const size_t writes = gStatus.size();
    ASSERT_GE(writes, 2u);
    world.frame.pauseMenu = true;
    // Three seconds, long enough for about three writes if the countdown ran on.
    frames(180);
    EXPECT_EQ(gStatus.size(), writes);
    world.frame.pauseMenu = false;
    // 70 frames are about 1.17 s, more than one write period, so a write falls due whatever the
    // countdown held at the pause.
    frames(70);
    EXPECT_GT(gStatus.size(), writes);
    const json_check::Parsed status = json_check::parse(gStatus.back());
    EXPECT_EQ(status.value("inCar"), "true");
    EXPECT_EQ(status.value("playerDrives"), "true");
}

TEST_F(TickInWorld, LeavingTheCarEndsTheSession) {
    frames(10);
    sim::unseatPed(world, sim::playerPed(world));
    // One tick is enough to notice the empty seat, close the session and log the reason.
    frames(1);
    EXPECT_EQ(count("Left Skyvette car=" + hex8(first->handle) + ": left the car"), 1u);
    EXPECT_EQ(processContext().session.car, 0u);
}

}  // namespace
