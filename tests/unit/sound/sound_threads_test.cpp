// The script thread and the audio thread together: the command ring under a
// real producer and consumer, and the audio thread's loop on a device of its
// own while the test starts sounds. Run under the thread sanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "sound/audio_thread.h"
#include "sound_fixture.h"

namespace {

TEST(SoundRingThreads, NoCommandIsLostOrDuplicatedAndDropsAreCounted) {
    auto shared = std::make_unique<AudioShared>();
    constexpr uint32_t kCommands = 200000;
    std::atomic<bool> producerDone{false};
    uint32_t failedPushes = 0;
    std::thread producer([&] {
        uint32_t sequence = 0;
        while (sequence < kCommands) {
            SoundCommand command;
            command.type = kCommandSetGroup;
            command.handle = sequence;
            if (pushSoundCommand(*shared, command)) {
                ++sequence;
            } else {
                ++failedPushes;
            }
            if (sequence % 7 == 0 || shared->pendingCommands > 500) CommitCommands(*shared);
        }
        CommitCommands(*shared);
        producerDone.store(true);
    });
    uint32_t expected = 0;
    uint32_t outOfOrder = 0;
    SoundCommand command;
    while (expected < kCommands) {
        if (ringTake(shared->ring, &command, 1) == 1) {
            outOfOrder += command.handle != expected ? 1 : 0;
            expected = command.handle + 1;
        } else if (producerDone.load() && ringCount(shared->ring) == 0) {
            break;
        }
    }
    producer.join();
    EXPECT_EQ(expected, kCommands);
    EXPECT_EQ(outOfOrder, 0u);
    EXPECT_EQ(ringCount(shared->ring), 0u);
    EXPECT_EQ(shared->droppedCommands.load(), failedPushes);
}

// A device that plays on the audio thread itself: every written buffer is
// back after the next sleep. Writes fail once `gEndWrites` is set, which
// ends the thread (no loss is tolerated).
std::atomic<bool> gEndWrites{false};
WaveHeader* gQueued[kWaveBuffers];
uint32_t gQueuedCount = 0;

uint32_t threadOpen(void** device, int32_t, uint32_t, uint32_t) {
    *device = &gQueuedCount;
    return 0;
}
uint32_t threadPrepare(void*, WaveHeader* header) {
    header->flags |= kWaveHeaderPrepared;
    return 0;
}
uint32_t threadUnprepare(void*, WaveHeader*) { return 0; }
uint32_t threadWrite(void*, WaveHeader* header) {
    if (gEndWrites.load()) return 1;
    gQueued[gQueuedCount++] = header;
    return 0;
}
uint32_t threadReset(void*) {
    for (uint32_t i = 0; i < gQueuedCount; ++i) __atomic_or_fetch(&gQueued[i]->flags, kWaveHeaderDone, __ATOMIC_RELEASE);
    gQueuedCount = 0;
    return 0;
}
uint32_t threadClose(void*) { return 0; }

TEST(SoundEngineThreads, TheAudioThreadPlaysAndEndsWhatTheScriptThreadStarts) {
    sound_test::SoundEngine engine;
    auto device = std::make_unique<AudioDevice>();
    gEndWrites.store(false);
    gQueuedCount = 0;
    device->shared = engine.shared.get();
    device->platform.findWaveOut = [](WaveOutApi* api) {
        *api = WaveOutApi{threadOpen, threadPrepare, threadUnprepare, threadWrite, threadReset, threadClose, nullptr};
        return 1;
    };
    device->platform.nowUs = [] {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
    };
    device->platform.sleepMs = [](uint32_t ms) {
        std::this_thread::sleep_for(std::chrono::microseconds(100 * ms));  // ten times faster than real time
        threadReset(nullptr);
    };
    device->platform.gameInForeground = [] { return 1; };
    device->platform.commitMemory = [](uint32_t) -> void* {
        static uint8_t block[16];
        return block;
    };
    settleAudioConfig(device->config);
    device->config.maxLosses = 0;
    // Without file access the bank load leaves the fixture's samples in place.
    device->files = nullptr;
    std::thread audio(audioThreadMain, device.get());

    uint32_t started = 0;
    VoiceHandle last = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    while (std::chrono::steady_clock::now() < until) {
        const VoiceHandle handle = engine.play(sound_test::kShot, 0, 1, 0);
        if (handle != 0) {
            ++started;
            last = handle;
        }
        CommitCommands(engine.s());
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    // Every shot is 10 ms long: all of them end.
    const auto settle = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (voiceHandlePlaying(engine.s(), last) && std::chrono::steady_clock::now() < settle) {
        CommitCommands(engine.s());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GT(started, 32u);
    EXPECT_FALSE(voiceHandlePlaying(engine.s(), last));
    EXPECT_EQ(engine.s().droppedCommands.load(), 0u);
    gEndWrites.store(true);
    audio.join();
    EXPECT_EQ(engine.s().soundOn.load(), 0u);
    EXPECT_EQ(engine.s().activeVoices.load(), 0u);
}

}  // namespace
