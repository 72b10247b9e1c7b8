// The automatic Kids Drive source over its poll cycle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "companions/kids_source.h"

namespace {

// The companions' files as the platform would serve them.
struct Files {
    bool iniExists = true;
    int32_t modeAtLaunch = -1;
    int32_t serial = 0;
    int32_t mode = -1;
    // Counts failed reads as well, since it goes up before the file is looked for; the tests use
    // it to tell how often the source polled.
    int iniReads = 0;
    bool padRelayReadable = true;
    int32_t padRelayMode = 0;
    int padRelayReads = 0;
    std::vector<std::string> log;
};
// The services are plain functions with no access to the fixture, so they reach the current test's
// files through this pointer. It is valid only between SetUp and TearDown.
Files* gFiles = nullptr;

// Returns 1 with all three values set, or 0 with none of them touched.
int32_t readIni(int32_t* modeAtLaunch, int32_t* serial, int32_t* mode) {
    ++gFiles->iniReads;
    if (!gFiles->iniExists) return 0;
    *modeAtLaunch = gFiles->modeAtLaunch;
    *serial = gFiles->serial;
    *mode = gFiles->mode;
    return 1;
}

int32_t readPadRelay(int32_t* mode) {
    ++gFiles->padRelayReads;
    if (!gFiles->padRelayReadable) return 0;
    *mode = gFiles->padRelayMode;
    return 1;
}

void log(const char* text) { gFiles->log.emplace_back(text); }

// GoogleTest builds a new fixture for each test, so the source starts without memory; within a
// test it carries its state from one run to the next.
class KidsSource : public ::testing::Test {
protected:
    void SetUp() override { gFiles = &files; }
    void TearDown() override { gFiles = nullptr; }
    // `seconds` of ticks at 60 per second; the value of the last one.
    bool run(float seconds, bool mission = false) {
        bool kids = false;
        // The half rounds to the nearest tick, so 2.1 seconds are 126 ticks and not one fewer.
        // That exceeds the 120 ticks of a poll interval, so a run of 2.1 seconds contains at least
        // one poll.
        const int ticks = static_cast<int>(seconds * 60.0f + 0.5f);
        for (int i = 0; i < ticks; ++i) kids = tick(mission);
        return kids;
    }
    bool tick(bool mission = false) {
        const KidsSourceFrame frame{rule, switchPlatform, mission, true, 1.0f / 60.0f};
        return kidsDriveSourceStep(source, services, frame);
    }

    Files files;
    KidsDriveSource source;
    KidsSourceServices services{readIni, readPadRelay, log};
    // -1 leaves the choice to the automatic source; 0 and 1 fix Kids Drive off and on. It is read
    // anew on each tick, so a test can change it midway.
    int32_t rule = -1;
    bool switchPlatform = false;
};

TEST_F(KidsSource, ModeAtLaunchOnTheFirstPollThenOnlyANewSerialChangesTheMode) {
    files.modeAtLaunch = 2;
    files.serial = 5;
    files.mode = 0;
    EXPECT_TRUE(tick()) << "the first tick polls; ModeAtLaunch 2 is Kids Drive";
    EXPECT_EQ(files.iniReads, 1);
    // 1 + 114 = 115 ticks so far, still short of 120; the 12 ticks of the next run pass it and
    // bring the second read.
    EXPECT_TRUE(run(1.9f));
    EXPECT_EQ(files.iniReads, 1) << "one poll per 2 s";
    EXPECT_TRUE(run(0.2f));
    EXPECT_EQ(files.iniReads, 2);
    // [Live] Mode changes alone: no effect.
    files.mode = 0;
    EXPECT_TRUE(run(4.0f));
    // A new serial publishes it.
    files.serial = 6;
    EXPECT_FALSE(run(2.1f));
    // A new serial with a mode out of range keeps the mode.
    files.serial = 7;
    files.mode = 9;
    EXPECT_FALSE(run(2.1f));
    files.serial = 8;
    files.mode = 2;
    EXPECT_TRUE(run(2.1f));
    // Serial 0 is no new serial.
    files.serial = 0;
    files.mode = 1;
    EXPECT_TRUE(run(2.1f));
}

TEST_F(KidsSource, AMissionHoldsTheCompanionsKidsModeOff) {
    files.modeAtLaunch = 2;
    EXPECT_TRUE(tick());
    EXPECT_FALSE(tick(true));
    // The mode returns without a new poll: the mission masks the value and does not erase it.
    EXPECT_TRUE(tick(false));
}

TEST_F(KidsSource, WithoutTheCompanionsFileNothingIsRemembered) {
    files.iniExists = false;
    EXPECT_FALSE(run(3.0f));
    files.iniExists = true;
    files.modeAtLaunch = 2;
    files.serial = 3;
    // The mode is still -1, so only ModeAtLaunch can give true here. Had the failed reads counted
    // as the first poll, it would have been ignored.
    EXPECT_TRUE(run(2.1f)) << "the first read that works is the first poll";
}

TEST_F(KidsSource, SwitchPlatformFollowsPadRelayModeTwoAndSaysSo) {
    switchPlatform = true;
    files.padRelayMode = 2;
    EXPECT_TRUE(tick());
    EXPECT_EQ(files.log, std::vector<std::string>{kSwitchKidsOnLine});
    files.padRelayReadable = false;  // stale or unreadable
    EXPECT_FALSE(run(2.1f));
    files.padRelayReadable = true;
    files.padRelayMode = 1;
    EXPECT_FALSE(run(2.1f));
    EXPECT_EQ(files.log, (std::vector<std::string>{kSwitchKidsOnLine, kSwitchKidsOffLine})) << "said on changes only";
    // False because PadRelay reports mode 1; the mission has no part in it, as the next check
    // shows.
    EXPECT_TRUE(tick(true) == false);
    files.padRelayMode = 2;
    EXPECT_TRUE(run(2.1f, true)) << "the Switch flag does not wait for the mission to end";
}

TEST_F(KidsSource, PadRelayIsNotAskedOffTheSwitchPlatform) {
    files.padRelayMode = 2;
    EXPECT_FALSE(run(5.0f));
    EXPECT_EQ(files.padRelayReads, 0);
}

TEST_F(KidsSource, AFixedRuleIsTheValueAndNothingIsPolled) {
    files.modeAtLaunch = 2;
    rule = 0;
    // ModeAtLaunch 2 would turn Kids Drive on under the automatic rule, so false shows that the
    // fixed rule wins.
    EXPECT_FALSE(run(5.0f));
    rule = 1;
    EXPECT_TRUE(run(5.0f));
    EXPECT_EQ(files.iniReads, 0);
    // The API's request does nothing under a fixed rule.
    EXPECT_TRUE(requestKidsDriveFromApi(source, false, rule, true));
    EXPECT_TRUE(tick());
}

TEST_F(KidsSource, TheApiRequestReplacesTheAutomaticValueForGood) {
    files.modeAtLaunch = 2;
    EXPECT_TRUE(tick());
    EXPECT_FALSE(requestKidsDriveFromApi(source, false, rule, true));
    EXPECT_FALSE(run(5.0f));
    EXPECT_TRUE(requestKidsDriveFromApi(source, true, rule, false));
    // A new serial with mode 0 would switch Kids Drive off in the automatic source; after the
    // API's request it no longer counts.
    files.serial = 4;
    files.mode = 0;
    EXPECT_TRUE(run(5.0f));
}

}  // namespace
