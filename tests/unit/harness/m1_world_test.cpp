// The M1 self-test in the simulated world: the player on foot on the test
// ground, the harness spawns the listed models beside him, warps him into the
// last one and runs its nine stages; every line is held to what happened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/m1_harness.h"
#include "host/context.h"
#include "hud/messages.h"
#include "sim/host/plugin_host.h"
#include "support/sim_plugin.h"

namespace {

// The log callback gets just the text of a line, with no pointer to the fixture, so lines are
// collected in a global. SetUp clears it, which keeps one test's find and count from seeing the
// lines of the test before.
std::vector<std::string> gLines;
// A null text is stored as an empty line, because building a std::string from null is undefined.
void recordLine(const char* text) { gLines.push_back(text ? text : ""); }

class M1World : public ::testing::Test {
protected:
    sim::World world;
    sim_plugin::GameFolder folder{"m1"};
    // Set once startPlugin has succeeded, so TearDown does not stop a plug-in that failed to
    // start.
    bool started = false;

    void SetUp() override {
        gLines.clear();
        sim::resetWorld(world);
        sim::buildTestGround(world);
        // An object of the game's image that is not a car.
        sim::addModel(world, "lamppost", "LAMPPOST", false);
    }
    // The plug-in is stopped before the misuse count is read, so misuse recorded during its
    // shutdown fails the test too.
    void TearDown() override {
        if (started) sim::stopPlugin();
        EXPECT_EQ(world.diag.misuseCount, 0u) << world.diag.misuse[0].c_str();
    }
    // `more` is written ahead of the [Debug] header and must therefore be whole sections, each
    // ending in a newline; `debug` holds bare keys that land under [Debug]. A failed ASSERT_TRUE
    // in here returns from start alone, and the test body carries on.
    void start(const std::string& debug, const std::string& more = "") {
        folder.write("Skyvette.ini", std::string(sim_plugin::kRunSettings) + more + "[Debug]\n" + debug);
        sim::PluginHostOptions options;
        options.onLogLine = recordLine;
        ASSERT_TRUE(sim::startPlugin(world, folder.c_str(), options));
        started = true;
    }
    // Plays frames until a line starting with `prefix` is logged or `seconds` pass.
    bool runUntil(const std::string& prefix, float seconds) {
        // Time is simulated at a fixed 60 frames a second, so 120 s means up to 7200 frames. The
        // whole log is searched after each frame: a line logged before the call ends the wait
        // after one more frame.
        for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) {
            sim::runGameFrame(1.0f / 60.0f);
            if (!find(prefix).empty()) return true;
        }
        return false;
    }
    // Returns the first line that starts with `prefix`, or an empty string. Comparing the result
    // with "" therefore tells whether such a line was logged at all.
    static std::string find(const std::string& prefix) {
        for (const std::string& line : gLines)
            if (line.rfind(prefix, 0) == 0) return line;
        return "";
    }
    static size_t count(const std::string& prefix) {
        size_t n = 0;
        // rfind from position 0 can match only at the start of the line, and each match adds 1 to
        // the count.
        for (const std::string& line : gLines) n += line.rfind(prefix, 0) == 0;
        return n;
    }
    const M1Harness& harness() { return processContext().harness.m1; }
};

// Keys for the [Debug] section. The lamppost comes first so that its failure has to be survived
// before the car is spawned, and the car comes last because the warp goes into the last model.
constexpr const char* kFullRun = "AutoSpawn=1\nSpawnModels=lamppost,skyvette\nWarpInto=1\nAutoTest=1\nCalibrate=1\n";

TEST_F(M1World, NineStagesRunEndToEnd) {
    start(kFullRun);
    // On a timeout the last logged line is printed, which shows how far the run got.
    ASSERT_TRUE(runUntil("M1 SUMMARY", 120.0f)) << (gLines.empty() ? "" : gLines.back());
    EXPECT_EQ(find("M1 harness on:"), "M1 harness on: AutoSpawn=1 SpawnModels=lamppost,skyvette WarpInto=1 AutoTest=1 Calibrate=1");
    EXPECT_NE(find("M1 SPAWN: gameplay live; spawning in 6 s"), "");
    EXPECT_EQ(find("M1 SPAWN start:"), "M1 SPAWN start: 2 model(s): lamppost,skyvette");
    // The object fails, the car still spawns.
    EXPECT_EQ(find("M1 SPAWN FAIL lamppost:"),
              "M1 SPAWN FAIL lamppost: not a vehicle model (GET_DISPLAY_NAME_FROM_VEHICLE_MODEL = CARNOTFOUND): not requested, not created");
    const std::string spawned = find("M1 SPAWN skyvette: car=0x");
    EXPECT_NE(spawned.find(" (match) GET_CAR_MASS=1400 kg display=SKYVETTE"), std::string::npos) << spawned;
    EXPECT_NE(spawned.find(" at right 6 m z=ground+1 heading=0.0 on_ground=1"), std::string::npos) << spawned;
    EXPECT_EQ(find("M1 SPAWN done:"), "M1 SPAWN done: 1 of 2 spawned");
    EXPECT_NE(find("M1 WARP: player into car=0x"), "");
    EXPECT_NE(find("M1 AutoTest start: car=0x").find(
                  "; stages settle wing_sweep arm hop settle calibrate vapor jets flip; any Skyvette key cancels"),
              std::string::npos);
    // One start and one result line per stage, in order.
    EXPECT_EQ(count("M1 STAGE "), 9u);
    EXPECT_EQ(count("M1 RESULT "), 9u);
    // Settle runs twice among the nine stages and find returns one line, so the two results are
    // told apart only in the summary checked below. Where a number varies from run to run, just
    // the text before it is compared.
    EXPECT_EQ(find("M1 RESULT settle pass").rfind("M1 RESULT settle pass speed=", 0), 0u) << find("M1 RESULT settle");
    EXPECT_EQ(find("M1 RESULT wing_sweep").rfind("M1 RESULT wing_sweep pass samples=", 0), 0u) << find("M1 RESULT wing_sweep");
    EXPECT_GT(count("M1 WING t="), 10u);
    EXPECT_EQ(find("M1 RESULT arm"), "M1 RESULT arm pass already armed") << "[Rules] ArmedOnEnter arms the car";
    EXPECT_EQ(find("M1 RESULT hop").rfind("M1 RESULT hop pass height=", 0), 0u) << find("M1 RESULT hop");
    EXPECT_EQ(find("M1 RESULT calibrate").rfind("M1 RESULT calibrate pass forward=", 0), 0u) << find("M1 RESULT calibrate");
    EXPECT_NE(find("CAL summary:"), "");
    // The jets on the frozen car: the four rear ones, then lift, fenders and all ten.
    EXPECT_NE(find("M1 VAPOR: FREEZE_CAR_POSITION true; rear jets on for 8 s, no impulses"), "");
    EXPECT_EQ(find("M1 RESULT vapor"), "M1 RESULT vapor pass jets=4 rear=4/4 fail=0 not restarted=0 frozen 8 s");
    EXPECT_EQ(find("M1 RESULT jets").rfind("M1 RESULT jets pass lift=4/4 fenders=2/2 all=10/10 restarted=", 0), 0u)
        << find("M1 RESULT jets");
    EXPECT_NE(find("M1 RESULT jets").find(" fail=0 ok=yes"), std::string::npos);
    EXPECT_NE(find("M1 JETS: FREEZE_CAR_POSITION true; lift jets 4 s, fender jets 4 s, all ten 8 s, no impulses"), "");
    // The vapor and jets stages each freeze the car once, and both releases are expected under the
    // M1 VAPOR prefix, hence two.
    EXPECT_EQ(count("M1 VAPOR: FREEZE_CAR_POSITION false"), 2u);
    EXPECT_EQ(find("M1 RESULT flip").rfind("M1 RESULT flip pass upright, max tilt ", 0), 0u) << find("M1 RESULT flip");
    const std::string summary = find("M1 SUMMARY");
    EXPECT_EQ(summary.rfind("M1 SUMMARY settle=pass wing_sweep=pass arm=pass hop=pass settle=pass calibrate=pass "
                            "vapor=pass jets=pass flip=pass t=", 0),
              0u)
        << summary;
    EXPECT_EQ(harness().test.state, kM1TestDone);
    const sim::Car* car = sim::findCar(world, harness().warpedCar);
    ASSERT_NE(car, nullptr);
    // The log alone could claim a release that did not happen, so the simulated car itself is
    // checked.
    EXPECT_FALSE(car->frozen);
}

TEST_F(M1World, TheArmStageArmsADisarmedCar) {
    start(kFullRun, "[Rules]\nArmedOnEnter=0\n");
    // Waiting for the hop result, the stage after arm, also shows that the car armed by the stage
    // can hop.
    ASSERT_TRUE(runUntil("M1 RESULT hop", 60.0f));
    EXPECT_EQ(find("M1 RESULT arm"), "M1 RESULT arm pass armed");
    EXPECT_NE(find("Systems ARMED"), "");
    EXPECT_EQ(find("M1 RESULT hop").rfind("M1 RESULT hop pass height=", 0), 0u) << find("M1 RESULT hop");
}

TEST_F(M1World, AStageWhoseFeatureIsOffIsSkippedWithItsReason) {
    start(kFullRun, "[Features]\nWing=0\n");
    ASSERT_TRUE(runUntil("M1 RESULT wing_sweep", 60.0f));
    EXPECT_EQ(find("M1 RESULT wing_sweep"), "M1 RESULT wing_sweep skip no wing ([Features] Wing=0 or CONTROL_CAR_DOOR missing)");
}

TEST_F(M1World, TeleportMovesThePlayerToTheRoadNodeNearestTheTarget) {
    start("Teleport=1\nTeleportTo=200 -55 0\n");
    // Half a second of frames; the count below shows that the teleport is not repeated in the
    // later ones.
    for (int i = 0; i < 30; ++i) sim::runGameFrame(1.0f / 60.0f);
    // The east road's last node, (200, -60), heading -90.
    EXPECT_EQ(find("M1 TELEPORT"), "M1 TELEPORT to road node (200.0, -60.0, 0.0) heading -90.0");
    const sim::Ped* player = sim::findPed(world, world.player.character);
    ASSERT_NE(player, nullptr);
    EXPECT_NEAR(player->position.x, 200.0f, 0.01f);
    EXPECT_NEAR(player->position.y, -60.0f, 0.01f);
    EXPECT_EQ(count("M1 TELEPORT"), 1u);
}

TEST_F(M1World, AutoTestWithoutWarpIntoNeverStarts) {
    start("AutoSpawn=1\nSpawnModels=skyvette\nAutoTest=1\n");
    // The result is not checked here, since a timeout shows up in the "M1 SPAWN done:" comparison
    // below.
    runUntil("M1 SPAWN done", 20.0f);
    // Two more seconds give a wrongly started test or warp time to appear in the log.
    for (int i = 0; i < 120; ++i) sim::runGameFrame(1.0f / 60.0f);
    EXPECT_EQ(count("M1 AutoTest=1 needs AutoSpawn=1 and WarpInto=1: AutoTest stays off"), 1u);
    // AutoTest=1 was written, but the line reports 0, the value in force after the missing
    // WarpInto switched it off.
    EXPECT_EQ(find("M1 harness on:"), "M1 harness on: AutoSpawn=1 SpawnModels=skyvette WarpInto=0 AutoTest=0 Calibrate=0");
    EXPECT_EQ(find("M1 SPAWN done:"), "M1 SPAWN done: 1 of 1 spawned");
    EXPECT_EQ(find("M1 AutoTest start"), "");
    EXPECT_EQ(find("M1 WARP"), "");
    EXPECT_EQ(harness().test.state, kM1TestOff);
}

TEST_F(M1World, TheArmKeyCancelsARunningStage) {
    start(kFullRun);
    ASSERT_TRUE(runUntil("M1 STAGE wing_sweep", 60.0f));
    // The key is held for three frames, 50 ms, and then released, with half a second more for the
    // cancel to be logged.
    world.devices.keyDown[static_cast<uint8_t>('K')] = true;
    for (int i = 0; i < 3; ++i) sim::runGameFrame(1.0f / 60.0f);
    world.devices.keyDown[static_cast<uint8_t>('K')] = false;
    for (int i = 0; i < 30; ++i) sim::runGameFrame(1.0f / 60.0f);
    const std::string cancelled = find("M1 AutoTest cancelled:");
    EXPECT_EQ(cancelled.rfind("M1 AutoTest cancelled: the player pressed the arm input (stage wing_sweep, t=", 0), 0u)
        << cancelled;
    EXPECT_EQ(harness().test.state, kM1TestCancelled);
    EXPECT_EQ(find("M1 SUMMARY"), "");
    EXPECT_STREQ(latestMessage(processContext().hud), "M1 test cancelled");
}

TEST_F(M1World, LeavingTheCarAbortsTheTestAndLetsAFrozenCarGo) {
    start(kFullRun);
    // The car must already be frozen when the player leaves, or there would be nothing to let go.
    ASSERT_TRUE(runUntil("M1 VAPOR: FREEZE_CAR_POSITION true", 90.0f));
    sim::Car* car = sim::findCar(world, harness().warpedCar);
    ASSERT_NE(car, nullptr);
    EXPECT_TRUE(car->frozen);
    sim::unseatPed(world, sim::findPed(world, world.player.character));
    for (int i = 0; i < 10; ++i) sim::runGameFrame(1.0f / 60.0f);
    EXPECT_EQ(find("M1 AutoTest aborted:").rfind("M1 AutoTest aborted: the player is not driving (stage vapor, t=", 0), 0u)
        << find("M1 AutoTest aborted:");
    EXPECT_FALSE(car->frozen);
    // One release rather than the full run's two: the test ends in the vapor stage, before jets
    // can freeze the car again.
    EXPECT_EQ(count("M1 VAPOR: FREEZE_CAR_POSITION false"), 1u);
}

// The harness freezes the car for its jets stages; the unfreeze watch
// ([Rules] Unfreeze) leaves a car the harness holds alone, at every frame rate.
class M1Frozen : public M1World, public ::testing::WithParamInterface<float> {};

TEST_P(M1Frozen, TheUnfreezeWatchLeavesTheHarnessFrozenCarAlone) {
    start(kFullRun, "[Rules]\nUnfreeze=1\n");
    const float dt = 1.0f / GetParam();
    bool frozen = false;
    int frames = 0;
    // The frames are stepped here because runUntil is fixed at 60 a second; the limit is 120
    // simulated seconds at any rate, about 3600 frames at 30 fps.
    for (; frames < static_cast<int>(120.0f / dt) && !frozen; ++frames) {
        sim::runGameFrame(dt);
        frozen = !find("M1 VAPOR: FREEZE_CAR_POSITION true").empty();
    }
    ASSERT_TRUE(frozen);
    const sim::Car* car = sim::findCar(world, harness().warpedCar);
    ASSERT_NE(car, nullptr);
    // Checked for 7.5 s, short of the 8 s hold, so the stage's own release cannot be mistaken for
    // the watch's. The flag is accumulated, so one unfrozen frame fails the test even if the car
    // is frozen again later.
    bool stayedFrozen = true;
    // The vapor stage holds the car 8 s; a mission starts and ends meanwhile.
    for (int i = 0; i < static_cast<int>(7.5f / dt); ++i) {
        const float t = static_cast<float>(i) * dt;
        // The mission runs between 2 s and 3 s, leaving over 4 s of frozen frames after its end
        // for the watch to act in.
        world.frame.missionFlag = t > 2.0f && t < 3.0f;
        sim::runGameFrame(dt);
        stayedFrozen = stayedFrozen && car->frozen;
    }
    EXPECT_TRUE(stayedFrozen);
    EXPECT_EQ(count("Unfreeze:"), 0u);
    // About half a second of the hold is left, so 2 s is ample; these last frames run at 60 a
    // second whatever the parameter.
    ASSERT_TRUE(runUntil("M1 RESULT vapor", 2.0f));
    EXPECT_EQ(find("M1 RESULT vapor"), "M1 RESULT vapor pass jets=4 rear=4/4 fail=0 not restarted=0 frozen 8 s");
}

INSTANTIATE_TEST_SUITE_P(Fps, M1Frozen, ::testing::Values(30.0f, 60.0f, 144.0f));

}  // namespace
