// The automatic test's machine without a game: the model list, a stage that
// gets no result in time, the settings turning the test off while it runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings.h"
#include "harness/m1_harness.h"

namespace {

// Only the first lineCount entries are current; whatever the array holds beyond them is ignored.
std::vector<std::string> linesOf(const M1Requests& out) {
    std::vector<std::string> lines;
    for (int32_t i = 0; i < out.lineCount; ++i) lines.emplace_back(out.lines[i].c_str());
    return lines;
}

// An observation with which m1StartTest starts at once. Each test then changes the single field it
// is about, such as driving or speedMps.
M1Observation drivingCar() {
    M1Observation seen;
    seen.dt = 1.0f / 60.0f;
    seen.carExists = true;
    seen.driving = true;
    seen.controlOn = true;
    seen.supportedModel = true;
    seen.armed = true;
    return seen;
}

TEST(M1Models, TheListIsSplitAtCommasAndTrimmed) {
    M1Model models[kM1MaxModels];
    // The commas cut this text into four pieces; the empty one between ",," is dropped, which
    // leaves three names.
    ASSERT_EQ(m1ParseModels(" svnoop, skyvette ,,taxi", models, kM1MaxModels), 3);
    EXPECT_STREQ(models[0].name.c_str(), "svnoop");
    EXPECT_STREQ(models[1].name.c_str(), "skyvette");
    EXPECT_STREQ(models[2].name.c_str(), "taxi");
    EXPECT_EQ(m1ParseModels("", models, kM1MaxModels), 0);
    // The last argument is the room in the array: the third name is dropped and the result counts
    // only what was stored.
    EXPECT_EQ(m1ParseModels("a,b,c", models, 2), 2);
}

TEST(M1Test, AStageWithoutAResultInTimeEndsInATimeout) {
    M1AutoTest test;
    M1Requests out;
    M1Observation seen = drivingCar();
    m1StartTest(test, seen, 0x101, out);
    ASSERT_EQ(test.state, kM1TestRunning);
    seen.speedMps = 5.0f;  // the car never stands still: the settle never passes
    std::vector<std::string> lines;
    // 660 frames make 11 s, just past the 10 s limit. The loop ends earlier once the stage moves
    // on, and the bound keeps a stuck stage from hanging the test.
    for (int i = 0; i < 60 * 11 && test.stage == 0; ++i) {
        // Emptied before each step so that the loop gathers only the lines of that step.
        out.lineCount = 0;
        m1TestStep(test, seen, out);
        for (const std::string& line : linesOf(out)) lines.push_back(line);
    }
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("M1 STAGE settle (1/9) t=", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "M1 RESULT settle timeout no result after 10 s");
    EXPECT_EQ(test.results[0], kM1ResultTimeout);
}

TEST(M1Test, TurningAutoTestOffCancelsARunningTest) {
    M1Harness harness;
    Settings settings;
    settings.debug.autoSpawn = true;
    settings.debug.warpInto = true;
    settings.debug.autoTest = true;
    M1Requests out;
    m1SettingsChanged(harness, settings, out);
    // The settings alone only set the test waiting; it takes m1StartTest with a fitting
    // observation to make it run.
    EXPECT_EQ(harness.test.state, kM1TestWaiting);
    m1StartTest(harness.test, drivingCar(), 0x101, out);
    ASSERT_EQ(harness.test.state, kM1TestRunning);
    // Drops the lines of the start, so that what follows comes from the settings change alone.
    out.lineCount = 0;
    settings.debug.autoTest = false;
    m1SettingsChanged(harness, settings, out);
    const std::vector<std::string> lines = linesOf(out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("M1 AutoTest cancelled: AutoTest turned off (stage settle, t=", 0), 0u) << lines.back();
    EXPECT_EQ(harness.test.state, kM1TestCancelled);
    EXPECT_STREQ(out.message.c_str(), "M1 test cancelled");
}

TEST(M1Test, APlayerWhoNeverDrivesTheWarpedCarIsNotTested) {
    M1AutoTest test;
    test.state = kM1TestWaiting;
    M1Requests out;
    M1Observation seen = drivingCar();
    seen.driving = false;
    // The wait advances only through these calls, one per frame. 1260 frames make 21 s, one more
    // than the 20 s limit.
    for (int i = 0; i < 60 * 21 && test.state == kM1TestWaiting; ++i) m1StartTest(test, seen, 0x101, out);
    // The requests are not emptied inside the loop, so a single line means that the waiting frames
    // logged nothing.
    ASSERT_EQ(out.lineCount, 1);
    EXPECT_STREQ(out.lines[0].c_str(),
                 "M1 SUMMARY NOT RUN: the player was not driving the warped car within 20 s (or a mission is running)");
    EXPECT_EQ(test.state, kM1TestNotRun);
    EXPECT_STREQ(m1StatusStage(test), "not_run");
}

}  // namespace
