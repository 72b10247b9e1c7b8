// The sound cues' frame: a flying car with every jet burning, the camera
// behind it, the loops held, as the script thread pays for it each frame
// (the ring is emptied between frames as the audio thread would).
#include <benchmark/benchmark.h>

#include <memory>

#include "sound/sound_commands.h"
#include "sound/sound_cues.h"
#include "sound/sound_def.h"

namespace {

void BM_SoundCuesFlyingFrame(benchmark::State& state) {
    auto audio = std::make_unique<AudioShared>();
    initAudioShared(*audio, false, kSoundBank, kSoundBankRows);
    audio->soundOn.store(1);
    auto cues = std::make_unique<SoundCues>();
    SoundFrameInput input;
    input.carPresent = input.playerDriving = input.armed = input.frameLive = true;
    input.dt = 1.0f / 60.0f;
    input.forward = Vec3{0.0f, 1.0f, 0.0f};
    input.up = Vec3{0.0f, 0.0f, 1.0f};
    input.onGround = false;
    input.hovering = true;
    input.heightAboveGround = 6.0f;
    input.gameVolume = 10;
    input.camera.valid = true;
    input.camera.position = Vec3{0.0f, -6.0f, 2.2f};
    input.camera.rotationDeg = Vec3{-10.0f, 0.0f, 0.0f};
    uint32_t frame = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < kSoundJets; ++i) {
            input.jets[i].kind = i < 4 ? kJetKindBoost : (i < 8 ? kJetKindLift : kJetKindLateral);
            input.jets[i].level = 0.5f + 0.4f * static_cast<float>((frame + static_cast<uint32_t>(i)) % 7) / 7.0f;
        }
        input.carPosition = Vec3{0.0f, 0.3f * static_cast<float>(frame), 6.0f};
        UpdateSoundCues(*cues, audio.get(), input);
        audio->ring.tail.store(audio->ring.head.load());
        ++frame;
    }
    state.counters["commands/frame"] = benchmark::Counter(
        static_cast<double>(audio->ring.head.load()) / static_cast<double>(frame > 0 ? frame : 1));
}
BENCHMARK(BM_SoundCuesFlyingFrame);

}  // namespace
