// The tick's watch of the audio thread: a thread blocked inside the wave-out
// driver stops beating; past the device's stall limit of ticks the log says
// so once and sound counts as not ready, and when the beat moves again both
// say it is back. Time between ticks counts only up to a cap, so a game that
// stalled (the script thread held too) is no blocked audio thread.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sound/audio_shared.h"
#include "sound/audio_watch.h"

namespace {

std::vector<std::string> gLines;
void record(const char* text) { gLines.emplace_back(text); }

struct AudioThreadWatchTest : ::testing::Test {
    std::unique_ptr<AudioShared> shared = std::make_unique<AudioShared>();
    AudioThreadWatch watch;
    uint32_t nowMs = 1000;

    void SetUp() override { gLines.clear(); }
    // Ticks every `stepMs` for `forMs`, the audio thread beating between
    // them when `beating`.
    void ticks(uint32_t forMs, bool beating, uint32_t stepMs = 16) {
        for (uint32_t t = 0; t < forMs; t += stepMs) {
            if (beating) shared->threadBeat.fetch_add(3);
            nowMs += stepMs;
            watchAudioThread(watch, *shared, nowMs, record);
        }
    }
};

TEST_F(AudioThreadWatchTest, ABlockedThreadIsSaidOnceAndItsReturnToo) {
    ticks(500, true);
    EXPECT_FALSE(watch.blocked);
    ticks(1950, false);
    EXPECT_FALSE(watch.blocked) << "within the device's own stall limit";
    ticks(100, false);
    EXPECT_TRUE(watch.blocked);
    ticks(5000, false);
    ASSERT_EQ(gLines.size(), 1u) << "said once";
    EXPECT_EQ(gLines[0].rfind("sfx: the audio thread has not run for 20", 0), 0u) << gLines[0];
    EXPECT_NE(gLines[0].find(" ms (blocked in the wave-out driver): sound not ready"), std::string::npos) << gLines[0];
    ticks(16, true);
    EXPECT_FALSE(watch.blocked);
    ASSERT_EQ(gLines.size(), 2u);
    EXPECT_EQ(gLines[1], "sfx: the audio thread runs again after 7072 ms: sound back");
}

TEST_F(AudioThreadWatchTest, TheGameStallingBetweenTicksIsNoBlockedThread) {
    ticks(200, true);
    // Three ticks 5 s apart (the game itself hung): at most 100 ms each.
    ticks(15000, false, 5000);
    EXPECT_FALSE(watch.blocked);
    EXPECT_TRUE(gLines.empty());
}

TEST_F(AudioThreadWatchTest, NothingIsWatchedBeforeTheFirstBeatOrOnceSoundIsOff) {
    ticks(5000, false);  // the set-up loads the bank before the loop beats
    EXPECT_FALSE(watch.blocked);
    ticks(100, true);
    shared->soundOn.store(0);  // the thread ended, having said why
    ticks(5000, false);
    EXPECT_FALSE(watch.blocked);
    EXPECT_TRUE(gLines.empty());
}

}  // namespace
