// A small bank for the sound engine's tests: a constant-level loop placed in
// 3D, a short one-shot, a 2D stereo loop and a row whose file is missing,
// over samples held by the fixture. The engine record lives on the heap.
#pragma once

#include <cstdint>
#include <memory>

#include "sound/audio_shared.h"
#include "sound/mixer.h"
#include "sound/sound_commands.h"

namespace sound_test {

enum TestSound : uint32_t { kTone = 0, kShot = 1, kPanned = 2, kMissing = 3, kTestRows = 4 };

// Level of the tone's samples: half of full scale.
constexpr int16_t kToneLevel = 16384;
constexpr uint32_t kToneFrames = 4800;
constexpr uint32_t kShotFrames = 480;

inline const SoundDef* testBank() {
    static const SoundDef rows[kTestRows] = {
        {"TONE", "tone.wav", SOUND_LOOP, 0, 100, 1.0f, 2.0f, 60.0f, 1.0f, 1.0f, 0.0f, 1.0f},
        {"SHOT", "shot.wav", 0, 1, 120, 1.0f, 1.0f, 100.0f, 1.0f, 0.0f, 0.0f, 1.0f},
        {"PANNED", "panned.wav", SOUND_LOOP | SOUND_2D, 2, 50, 1.0f, 1.0f, 10.0f, 1.0f, 0.0f, 0.0f, 1.0f},
        {"MISSING", "missing.wav", 0, 0, 10, 1.0f, 1.0f, 10.0f, 1.0f, 0.0f, 0.0f, 1.0f},
    };
    return rows;
}

struct TestSamples {
    int16_t tone[kToneFrames];
    int16_t shot[kShotFrames];
    int16_t panned[2 * kToneFrames];
};

struct SoundEngine {
    std::unique_ptr<AudioShared> shared = std::make_unique<AudioShared>();
    std::unique_ptr<TestSamples> data = std::make_unique<TestSamples>();

    explicit SoundEngine(bool switchPlatform = false) {
        initAudioShared(*shared, switchPlatform, testBank(), kTestRows);
        for (uint32_t i = 0; i < kToneFrames; ++i) {
            data->tone[i] = kToneLevel;
            data->panned[2 * i] = kToneLevel;
            data->panned[2 * i + 1] = kToneLevel;
        }
        for (uint32_t i = 0; i < kShotFrames; ++i) data->shot[i] = kToneLevel;
        shared->samples[kTone] = SoundSample{data->tone, kToneFrames, 1, 48000, 0, kToneFrames};
        shared->samples[kShot] = SoundSample{data->shot, kShotFrames, 1, 48000, 0, kShotFrames};
        shared->samples[kPanned] = SoundSample{data->panned, kToneFrames, 2, 48000, 0, kToneFrames};
    }

    AudioShared& s() { return *shared; }

    VoiceHandle play(uint32_t sound, float x, float y, float z, int32_t priority = -1, float gain = 1.0f) {
        PlayRequest request;
        request.x = x;
        request.y = y;
        request.z = z;
        request.priority = priority;
        request.gain = gain;
        return PlaySound(*shared, sound, request);
    }

    // Commits and mixes `blocks` blocks of the configured size.
    void mix(uint32_t blocks) {
        for (uint32_t i = 0; i < blocks; ++i) MixBlock(*shared, shared->blockFrames);
    }
    void commitAndMix(uint32_t blocks) {
        CommitCommands(*shared);
        mix(blocks);
    }
    Voice& voiceOf(VoiceHandle handle) { return shared->voices[voiceHandleSlot(handle)]; }
};

inline SoundCommand listenerCommand(Vec3 position, Vec3 forward, Vec3 up, Vec3 velocity, uint8_t type = kCommandSetListener,
                                    uint8_t emitter = 0) {
    SoundCommand command;
    command.type = type;
    command.argument = emitter;
    const Vec3 parts[4] = {position, forward, up, velocity};
    for (int i = 0; i < 4; ++i) {
        command.payload[3 * i] = parts[i].x;
        command.payload[3 * i + 1] = parts[i].y;
        command.payload[3 * i + 2] = parts[i].z;
    }
    return command;
}

}  // namespace sound_test
