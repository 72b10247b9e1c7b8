// The status file's "sound" object: ready once the engine's thread has
// opened the device and loaded the bank, with the bank's counts; not ready
// (and no counts) before that or once sound is off. Taking the snapshot
// clears the engine's output peak.
#include <gtest/gtest.h>

#include <memory>

#include "host/context.h"
#include "host/status_report.h"

namespace {

TEST(StatusSound, ReadyWithTheBankCountsOnlyWhileTheEngineRuns) {
    auto context = std::make_unique<MainContext>();
    AudioShared& audio = context->audio;
    audio.bankStatus = SoundBankStatus{1, 4096, 46, 4};
    audio.peakPermille.store(870);
    StatusSnapshot snapshot;
    takeStatusSnapshot(*context, 0, snapshot);
    EXPECT_FALSE(snapshot.sound.ready);  // the thread has not opened the device yet
    EXPECT_EQ(snapshot.sound.loaded, 0u);
    EXPECT_EQ(audio.peakPermille.load(), 0u);

    audio.bankReady.store(1);
    takeStatusSnapshot(*context, 0, snapshot);
    EXPECT_TRUE(snapshot.sound.ready);
    EXPECT_EQ(snapshot.sound.loaded, 46u);
    EXPECT_EQ(snapshot.sound.failed, 4u);

    audio.soundOn.store(0);
    takeStatusSnapshot(*context, 0, snapshot);
    EXPECT_FALSE(snapshot.sound.ready);
    EXPECT_EQ(snapshot.sound.failed, 0u);
}

// A thread blocked in the wave-out driver plays nothing: not ready while the
// tick's watch says so, ready again once it runs.
TEST(StatusSound, NotReadyWhileTheAudioThreadIsBlocked) {
    auto context = std::make_unique<MainContext>();
    context->audio.bankReady.store(1);
    context->audioWatch.blocked = true;
    StatusSnapshot snapshot;
    takeStatusSnapshot(*context, 0, snapshot);
    EXPECT_FALSE(snapshot.sound.ready);
    context->audioWatch.blocked = false;
    takeStatusSnapshot(*context, 0, snapshot);
    EXPECT_TRUE(snapshot.sound.ready);
}

}  // namespace
