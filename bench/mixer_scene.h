// The mixer benchmarks' reference scene, shared by the host benchmark
// (mixer_bench.cpp, beside OpenAL Soft) and the Windows program that times
// the mixer as the module is built (mixer_bench_win32.cpp, run under Wine):
// 32 voices over four mono loops (1 s each, 48 kHz), 48 kHz stereo 16-bit
// output, seven moving emitters with Doppler, a low-pass on every other voice
// and a group low-pass. One second of audio is rendered in 10 ms buffers,
// with the emitters and the listener moved before every buffer.
#pragma once

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "sound/audio_shared.h"
#include "sound/mixer.h"
#include "sound/sound_commands.h"

namespace mixer_scene {

constexpr uint32_t kRate = 48000;
constexpr uint32_t kBufferFrames = 480;
constexpr uint32_t kBuffersPerSecond = kRate / kBufferFrames;
constexpr uint32_t kVoices = 32;
constexpr uint32_t kEmitters = 7;
constexpr uint32_t kSampleCount = 4;
constexpr float kMinDistance = 2.0f;
constexpr float kMaxDistance = 60.0f;
constexpr float kGroupLowpassHz = 3000.0f;  // at blend 1; the scene runs at blend 0.5
constexpr float kBlend = 0.5f;

// The four loops: a tone and its harmonics under a little deterministic noise.
struct Samples {
    std::vector<int16_t> data[kSampleCount];
    Samples() {
        uint32_t seed = 12345;
        for (uint32_t s = 0; s < kSampleCount; ++s) {
            data[s].resize(kRate);
            const double hz = 110.0 * (s + 1);
            for (uint32_t i = 0; i < kRate; ++i) {
                seed = seed * 1664525u + 1013904223u;
                const double noise = static_cast<double>(seed >> 16) / 65536.0 - 0.5;
                const double phase = 2.0 * 3.14159265358979 * hz * i / kRate;
                data[s][i] =
                    static_cast<int16_t>(8000.0 * std::sin(phase) + 3000.0 * std::sin(3 * phase) + 2000.0 * noise);
            }
        }
    }
};

inline const Samples& samples() {
    static const Samples loops;
    return loops;
}

// Where an emitter is at time t [s]: circles of 5..29 m at 10..40 m/s.
struct Pose {
    Vec3 position;
    Vec3 velocity;
};
inline Pose emitterAt(uint32_t emitter, double t) {
    const double radius = 5.0 + 4.0 * emitter;
    const double speed = 10.0 + 5.0 * emitter;
    const double angle = speed / radius * t + emitter;
    Pose pose;
    pose.position = Vec3{static_cast<float>(radius * std::cos(angle)), static_cast<float>(radius * std::sin(angle)), 1.0f};
    pose.velocity = Vec3{static_cast<float>(-speed * std::sin(angle)), static_cast<float>(speed * std::cos(angle)), 0.0f};
    return pose;
}
// The listener sways 3 m to either side.
inline Vec3 listenerAt(double t) { return Vec3{static_cast<float>(3.0 * std::sin(0.5 * t)), 0.0f, 0.0f}; }
inline Vec3 listenerVelocityAt(double t) { return Vec3{static_cast<float>(1.5 * std::cos(0.5 * t)), 0.0f, 0.0f}; }

inline uint32_t voiceEmitter(uint32_t voice) { return voice % kEmitters; }
inline float voiceLowpassHz(uint32_t voice) { return voice % 2 == 0 ? 2000.0f + 500.0f * (voice % 12) : 0.0f; }
inline float voiceGain(uint32_t voice) { return 0.05f + 0.01f * (voice % 5); }
inline float voiceOffsetX(uint32_t voice) { return 0.5f * static_cast<float>(voice % 3); }

// The scene through this mixer, with `voiceLimit` voices rendered audibly
// (12 as in the game, or 32 for all of them).
struct OwnScene {
    SoundDef rows[kSampleCount];
    std::unique_ptr<AudioShared> shared = std::make_unique<AudioShared>();
    uint32_t slots[kVoices] = {};  // each scene voice's voice slot
    double t = 0.0;

    explicit OwnScene(uint32_t voiceLimit) {
        for (uint32_t s = 0; s < kSampleCount; ++s) {
            rows[s] = SoundDef{"SCENE", "scene.wav", SOUND_LOOP, 0, 100, 1.0f, kMinDistance, kMaxDistance, 1.0f,
                               1.0f, 0.0f, 1.0f};
        }
        initAudioShared(*shared, false, rows, kSampleCount);
        shared->voiceLimit = voiceLimit;
        for (uint32_t s = 0; s < kSampleCount; ++s) {
            const std::vector<int16_t>& data = samples().data[s];
            shared->samples[s] = SoundSample{data.data(), kRate, 1, kRate, 0, kRate};
        }
        SoundCommand group;
        group.type = kCommandSetGroup;
        group.argument = 0;
        const float groupValues[5] = {1.0f, 1.0f, 1.0f, kGroupLowpassHz, 1.0f};
        std::memcpy(group.payload, groupValues, sizeof groupValues);
        pushSoundCommand(*shared, group);
        SoundCommand state;
        state.type = kCommandMixerState;
        state.payload[0] = 1.0f;
        state.payload[1] = kBlend;
        pushSoundCommand(*shared, state);
        move();
        for (uint32_t voice = 0; voice < kVoices; ++voice) {
            PlayRequest request;
            request.emitter = static_cast<int32_t>(voiceEmitter(voice) + 1);
            request.x = voiceOffsetX(voice);
            request.gain = voiceGain(voice);
            request.priority = static_cast<int32_t>(100 + voice % 9);
            request.startOffset = static_cast<float>(voice) / kVoices;
            request.lowpassHz = voiceLowpassHz(voice);
            slots[voice] = voiceHandleSlot(PlaySound(*shared, voice % kSampleCount, request));
        }
        CommitCommands(*shared);
    }

    // The frame's commands: every emitter and the listener, then the commit.
    void move() {
        for (uint32_t e = 0; e < kEmitters; ++e) {
            const Pose pose = emitterAt(e, t);
            SoundCommand command;
            command.type = kCommandSetEmitter;
            command.argument = static_cast<uint8_t>(e + 1);
            const float values[12] = {pose.position.x, pose.position.y, pose.position.z, 0, 1, 0, 0, 0, 1,
                                      pose.velocity.x, pose.velocity.y, pose.velocity.z};
            std::memcpy(command.payload, values, sizeof values);
            pushSoundCommand(*shared, command);
        }
        const Vec3 listener = listenerAt(t);
        const Vec3 listenerVelocity = listenerVelocityAt(t);
        SoundCommand command;
        command.type = kCommandSetListener;
        const float values[12] = {listener.x, listener.y, listener.z, 0, 1, 0, 0, 0, 1,
                                  listenerVelocity.x, listenerVelocity.y, listenerVelocity.z};
        std::memcpy(command.payload, values, sizeof values);
        pushSoundCommand(*shared, command);
        CommitCommands(*shared);
    }

    void renderSecond(int16_t* out) {
        for (uint32_t b = 0; b < kBuffersPerSecond; ++b) {
            t += static_cast<double>(kBufferFrames) / kRate;
            move();
            FillBuffer(*shared, out, kBufferFrames);
        }
    }

    // The scene voices the mixer rendered audibly in its last block.
    std::vector<uint32_t> audibleVoices() const {
        std::vector<uint32_t> voices;
        for (uint32_t voice = 0; voice < kVoices; ++voice) {
            if (shared->voices[slots[voice]].audible) voices.push_back(voice);
        }
        return voices;
    }
};

}  // namespace mixer_scene
