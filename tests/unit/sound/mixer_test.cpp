// The mixer's numbers against values worked out by hand: the distance law
// and its fade, pan and width, the behind-the-listener filter, the distance
// low-pass, Doppler and its clamp, voice limits and selection, handles, the
// limiter, the soft clip, muting and the half-rate output.
#include <gtest/gtest.h>

#include <cmath>

#include "base/numeric.h"
#include "sound_fixture.h"

namespace {

using sound_test::SoundEngine;

constexpr float kHalfRoot = 0.70710678f;  // sqrt(1/2)

struct PlacementCase {
    const char* what;
    Vec3 position;
    float gain;        // target gain: distance factor x behind factor
    float left;        // pan factors
    float right;
    float cutoffHz;
};

// The tone: minDistance 2, maxDistance 60 (fade from 48.4 m), rolloff 1;
// the listener at the origin looking along +y.
const PlacementCase kPlacements[] = {
    {"inside minDistance: full level, narrow", {0, 1, 0}, 1.0f, kHalfRoot, kHalfRoot, 1e9f},
    {"inverse distance at 4 m", {0, 4, 0}, 0.5f, kHalfRoot, kHalfRoot, 1e9f},
    {"5 m to the left: all left", {-5, 0, 0}, 0.4f, 1.0f, 0.0f, 1e9f},
    {"0.75 m to the right: half width", {0.75f, 0, 0}, 1.0f, 0.5f, 0.8660254f, 1e9f},
    {"4 m behind: quieter and dull", {0, -4, 0}, 0.5f * 0.82f, kHalfRoot, kHalfRoot, 9000.0f},
    {"1 m behind: partly behind", {0, -1, 0}, 1.0f - 0.18f * (2.0f / 3.0f), kHalfRoot, kHalfRoot,
     20000.0f - 11000.0f * (2.0f / 3.0f)},
    {"20 m ahead: distance low-pass", {0, 20, 0}, 0.1f, kHalfRoot, kHalfRoot, 20000.0f / (10.0f / 60.0f + 1.0f)},
    {"halfway through the fade", {0, 54.2f, 0}, 2.0f / 54.2f * 0.5f, kHalfRoot, kHalfRoot,
     20000.0f / (44.2f / 60.0f + 1.0f)},
    {"at maxDistance: silent", {0, 60, 0}, 0.0f, kHalfRoot, kHalfRoot, 20000.0f / (50.0f / 60.0f + 1.0f)},
};

TEST(MixerTargets, DistancePanWidthAndBehindTheListener) {
    for (const PlacementCase& c : kPlacements) {
        SCOPED_TRACE(c.what);
        SoundEngine engine;
        const VoiceHandle handle = engine.play(sound_test::kTone, c.position.x, c.position.y, c.position.z);
        ASSERT_NE(handle, 0u);
        engine.commitAndMix(1);
        const Voice& voice = engine.voiceOf(handle);
        EXPECT_NEAR(voice.targetGain, c.gain, 1e-5f);
        EXPECT_NEAR(voice.targetLeft * 32768.0f, c.gain * c.left, 1e-5f);
        EXPECT_NEAR(voice.targetRight * 32768.0f, c.gain * c.right, 1e-5f);
        EXPECT_NEAR(voice.targetCutoffHz, c.cutoffHz, c.cutoffHz * 1e-5f);
    }
}

struct DopplerCase {
    const char* what;
    Vec3 emitterVelocity;
    Vec3 listenerVelocity;
    float pitch;
};

// The emitter 10 m ahead of the listener; Doppler amount 1, 343 m/s.
const DopplerCase kDopplerCases[] = {
    {"still", {}, {}, 1.0f},
    {"emitter approaching at 100 m/s", {0, -100, 0}, {}, 343.0f / 243.0f},
    {"emitter leaving at 100 m/s", {0, 100, 0}, {}, 343.0f / 443.0f},
    {"listener approaching at 100 m/s", {}, {0, 100, 0}, 443.0f / 343.0f},
    {"emitter approaching at 300 m/s: clamped to 2", {0, -300, 0}, {}, 2.0f},
    {"listener leaving at 300 m/s: clamped to 0.5", {}, {0, -300, 0}, 0.5f},
    {"sideways motion: no shift", {50, 0, 0}, {}, 1.0f},
};

TEST(MixerTargets, DopplerFromBothVelocitiesClampedToHalfAndDouble) {
    for (const DopplerCase& c : kDopplerCases) {
        SCOPED_TRACE(c.what);
        SoundEngine engine;
        ASSERT_TRUE(pushSoundCommand(engine.s(), sound_test::listenerCommand({}, {0, 1, 0}, {0, 0, 1}, c.listenerVelocity)));
        ASSERT_TRUE(pushSoundCommand(engine.s(), sound_test::listenerCommand({0, 10, 0}, {0, 1, 0}, {0, 0, 1},
                                                                             c.emitterVelocity, kCommandSetEmitter, 1)));
        PlayRequest request;
        request.emitter = 1;
        const VoiceHandle handle = PlaySound(engine.s(), sound_test::kTone, request);
        engine.commitAndMix(1);
        EXPECT_NEAR(engine.voiceOf(handle).targetPitch, c.pitch, 1e-5f);
        EXPECT_NEAR(engine.voiceOf(handle).targetGain, 0.2f, 1e-6f);
    }
}

TEST(MixerTargets, EmitterAxesPlaceTheVoiceAndSurviveParallelOrBadInput) {
    SoundEngine engine;
    // An emitter at (10, 0, 0) facing +x: its right axis is -y, so a voice
    // 1 m to its right sits at (10, -1, 0).
    Emitter emitter;
    const SoundCommand facingX = sound_test::listenerCommand({10, 0, 0}, {2, 0, 0}, {0, 0, 1}, {});
    setEmitterFrame(emitter, facingX.payload);
    EXPECT_NEAR(emitter.right.y, -1.0f, 1e-6f);
    EXPECT_NEAR(emitter.up.z, 1.0f, 1e-6f);
    // Forward and up parallel: an axis across forward is found, no NaN.
    const SoundCommand upward = sound_test::listenerCommand({}, {0, 0, 1}, {0, 0, 1}, {});
    setEmitterFrame(emitter, upward.payload);
    EXPECT_NEAR(emitter.forward.z, 1.0f, 1e-6f);
    EXPECT_NEAR(dot(emitter.right, emitter.forward), 0.0f, 1e-6f);
    EXPECT_NEAR(vectorLength(emitter.right), 1.0f, 1e-6f);
    // Non-finite input or a vanishing forward vector: identity axes.
    SoundCommand bad = sound_test::listenerCommand({1, 2, 3}, {0, 1e-7f, 0}, {0, 0, 1}, {});
    setEmitterFrame(emitter, bad.payload);
    EXPECT_EQ(emitter.forward.y, 1.0f);
    bad.payload[4] = NAN;
    setEmitterFrame(emitter, bad.payload);
    EXPECT_EQ(emitter.right.x, 1.0f);
    EXPECT_EQ(emitter.position.x, 1.0f);
}

TEST(MixerVoices, ThirtyThreePlaysRefuseTheLastUntilAVoiceEnds) {
    SoundEngine engine;
    for (int i = 0; i < 32; ++i) EXPECT_NE(engine.play(sound_test::kShot, 0, 1, 0), 0u) << i;
    EXPECT_EQ(engine.play(sound_test::kShot, 0, 1, 0), 0u);
    EXPECT_EQ(engine.s().droppedCommands.load(), 0u);
    engine.commitAndMix(1);
    EXPECT_EQ(engine.s().activeVoices.load(), 32u);
    EXPECT_EQ(engine.play(sound_test::kShot, 0, 1, 0), 0u);
    // 480 frames at 48 kHz: the shots end within four blocks.
    engine.mix(4);
    EXPECT_NE(engine.play(sound_test::kShot, 0, 1, 0), 0u);
}

TEST(MixerVoices, TheThirteenthAudibleRequestIsSilentUnlessItsScoreWins) {
    // An unselected voice fades out over the gain smoothing (15 ms).
    // Selected voices keep a bonus of 6 (1.5 priority steps): 101 does not
    // displace a voice of 100 that is already heard, 102 does.
    for (const int32_t lastPriority : {100, 101, 102}) {
        SCOPED_TRACE(lastPriority);
        SoundEngine engine;
        VoiceHandle handles[13];
        for (int i = 0; i < 12; ++i) handles[i] = engine.play(sound_test::kTone, 0, 1, 0, 100);
        engine.commitAndMix(2);
        handles[12] = engine.play(sound_test::kTone, 0, 1, 0, lastPriority);
        engine.commitAndMix(60);
        EXPECT_EQ(engine.s().audibleVoices.load(), 12u);
        EXPECT_EQ(engine.s().activeVoices.load(), 13u);
        int silent = 0;
        for (const VoiceHandle handle : handles) silent += engine.voiceOf(handle).leftGain * 32768.0f < 1e-3f ? 1 : 0;
        EXPECT_EQ(silent, 1);
        EXPECT_EQ(engine.voiceOf(handles[12]).audible, lastPriority > 101 ? 1 : 0);
        EXPECT_TRUE(voiceHandlePlaying(engine.s(), handles[12]));
    }
}

// The mixer keeps a voice's targets while no command changes them: a
// stopping voice still fades without commands, and a voice that ends hands
// its place to the next one without any.
TEST(MixerVoices, AStopFadesOutWhileNoCommandComes) {
    SoundEngine engine;
    const VoiceHandle tone = engine.play(sound_test::kTone, 0, 1, 0);
    engine.commitAndMix(4);
    SoundCommand stop;
    stop.type = kCommandStop;
    stop.handle = tone;
    stop.payload[0] = 50.0f;  // [ms]
    pushSoundCommand(engine.s(), stop);
    engine.commitAndMix(1);
    // 50 ms is 19 blocks of 128 frames: no command in between.
    engine.mix(25);
    EXPECT_FALSE(voiceHandlePlaying(engine.s(), tone));
    EXPECT_EQ(engine.s().activeVoices.load(), 0u);
}

TEST(MixerVoices, AVoiceThatEndsGivesItsPlaceToTheNextWithoutACommand) {
    SoundEngine engine;
    // Twelve tones of priority 100 and a shot of 120 (480 frames) are heard;
    // a thirteenth tone of 99 waits.
    for (int i = 0; i < 11; ++i) engine.play(sound_test::kTone, 0, 1, 0, 100);
    const VoiceHandle shot = engine.play(sound_test::kShot, 0, 1, 0, 120);
    const VoiceHandle waiting = engine.play(sound_test::kTone, 0, 1, 0, 99);
    engine.commitAndMix(1);
    EXPECT_EQ(engine.voiceOf(waiting).audible, 0);
    engine.mix(8);
    EXPECT_FALSE(voiceHandlePlaying(engine.s(), shot));
    EXPECT_EQ(engine.voiceOf(waiting).audible, 1);
    EXPECT_EQ(engine.s().audibleVoices.load(), 12u);
}

TEST(MixerHandles, GenerationsWrapPastZeroAndOldHandlesNeverMatch) {
    SoundEngine engine;
    AudioShared& shared = engine.s();
    shared.issuedGeneration[0] = 0xFFFFFF;
    shared.completedGeneration[0].store(0xFFFFFF);
    const VoiceHandle oldHandle = (0xFFFFFFu << 8) | 0u;
    const VoiceHandle handle = engine.play(sound_test::kTone, 0, 1, 0);
    EXPECT_EQ(handle, (1u << 8) | 0u);
    EXPECT_EQ(nextVoiceGeneration(0xFFFFFF), 1u);
    engine.commitAndMix(1);
    EXPECT_TRUE(voiceHandlePlaying(shared, handle));
    EXPECT_FALSE(voiceHandlePlaying(shared, oldHandle));
    // A stop for the old handle is ignored; one for the current one fades it.
    SoundCommand stop;
    stop.type = kCommandStop;
    stop.handle = oldHandle;
    stop.payload[0] = 10.0f;
    pushSoundCommand(shared, stop);
    engine.commitAndMix(8);
    EXPECT_TRUE(voiceHandlePlaying(shared, handle));
    stop.handle = handle;
    pushSoundCommand(shared, stop);
    engine.commitAndMix(8);
    EXPECT_FALSE(voiceHandlePlaying(shared, handle));
    EXPECT_EQ(shared.activeVoices.load(), 0u);
    // Handles with slot bits 5..7 set, or generation 0, are never playing.
    EXPECT_FALSE(voiceHandlePlaying(shared, (1u << 8) | 0x20u));
    EXPECT_FALSE(voiceHandlePlaying(shared, 3u));
}

TEST(MixerHandles, AMissingSoundCompletesAtOnceAndAFullRingCountsItsDrops) {
    SoundEngine engine;
    const VoiceHandle handle = engine.play(sound_test::kMissing, 0, 1, 0);
    ASSERT_NE(handle, 0u);
    engine.commitAndMix(1);
    EXPECT_FALSE(voiceHandlePlaying(engine.s(), handle));
    EXPECT_EQ(engine.s().activeVoices.load(), 0u);
    SoundCommand group;
    group.type = kCommandSetGroup;
    for (uint32_t i = 0; i < 512; ++i) EXPECT_TRUE(pushSoundCommand(engine.s(), group));
    EXPECT_FALSE(pushSoundCommand(engine.s(), group));
    EXPECT_EQ(engine.play(sound_test::kTone, 0, 1, 0), 0u);
    EXPECT_EQ(engine.s().droppedCommands.load(), 2u);
}

TEST(MixerSanitising, PlaySoundCleansItsRequest) {
    SoundEngine engine;
    PlayRequest request;
    request.emitter = 9;
    request.x = NAN;
    request.gain = INFINITY;
    request.pitch = NAN;
    request.priority = 900;
    request.startOffset = 7.0f;
    const VoiceHandle handle = PlaySound(engine.s(), sound_test::kTone, request);
    const SoundCommand& command = engine.s().ring.slots[0];
    EXPECT_EQ(command.handle, handle);
    EXPECT_EQ(command.argument, 0);
    EXPECT_EQ(command.payload[0], 0.0f);
    EXPECT_EQ(command.payload[3], 0.0f);
    EXPECT_EQ(command.payload[4], 1.0f);
    EXPECT_EQ(command.payload[5], 255.0f);
    EXPECT_EQ(command.payload[6], 1.0f);
    request = PlayRequest{};
    PlaySound(engine.s(), sound_test::kShot, request);
    EXPECT_EQ(engine.s().ring.slots[1].payload[5], 120.0f);  // the row's default priority
    EXPECT_EQ(PlaySound(engine.s(), sound_test::kTestRows, request), 0u);
    // Nothing is visible to the mixer before the commit.
    EXPECT_EQ(ringCount(engine.s().ring), 0u);
    CommitCommands(engine.s());
    EXPECT_EQ(ringCount(engine.s().ring), 2u);
    EXPECT_EQ(engine.s().heartbeat.load(), 1u);
}

TEST(MasterStage, TheLimiterHoldsTheCeilingAndRecoversSlowly) {
    SoundEngine engine;
    AudioShared& shared = engine.s();
    for (uint32_t i = 0; i < 128; ++i) shared.busLeft[i] = shared.busRight[i] = 2.0f;
    MasterStage(shared, 128);
    EXPECT_NEAR(shared.busLeft[127], 0.89f, 1e-4f);
    EXPECT_EQ(shared.limiterBlocks.load(), 1u);
    for (uint32_t i = 0; i < 128; ++i) EXPECT_LT(std::fabs(shared.busLeft[i]), 1.0f);
    // A quiet block after it: the gain rises with a 150 ms time constant.
    for (uint32_t i = 0; i < 128; ++i) shared.busLeft[i] = shared.busRight[i] = 0.1f;
    MasterStage(shared, 128);
    const float rise = 1.0f - std::exp(-128.0f / (0.15f * 48000.0f));
    EXPECT_NEAR(shared.mixer.limiterGain, 0.445f + (1.0f - 0.445f) * rise, 1e-4f);
    EXPECT_EQ(shared.limiterBlocks.load(), 1u);
    EXPECT_EQ(shared.peakPermille.load(), 991u);
}

TEST(MasterStage, SoftClipIsContinuousAndStaysBelowOne) {
    const struct {
        float in;
        float out;
    } cases[] = {{0.5f, 0.5f}, {0.9f, 0.9f}, {-0.9f, -0.9f}, {1.0f, 0.95f}, {-1.0f, -0.95f}, {1.9f, 0.9f + 1.0f / 11.0f}};
    for (const auto& c : cases) EXPECT_NEAR(softClip(c.in), c.out, 1e-6f) << c.in;
    // The slope just beyond the knee is 1, so the curve has no kink.
    EXPECT_NEAR((softClip(0.9001f) - softClip(0.9f)) / 0.0001f, 1.0f, 2e-3f);
    EXPECT_LT(softClip(10.0f), 1.0f);
    EXPECT_LE(softClip(1e6f), 1.0f);
    EXPECT_EQ(busSampleToPcm(1.0f), 32767);
    EXPECT_EQ(busSampleToPcm(-2.0f), -32768);
    EXPECT_EQ(busSampleToPcm(-0.00002f), 0);
}

float busPeak(const AudioShared& shared, uint32_t frames) {
    float peak = 0.0f;
    for (uint32_t i = 0; i < frames; ++i) peak = std::fmax(peak, std::fabs(shared.busLeft[i]));
    return peak;
}

TEST(MixerMuting, AMissingHeartbeatFadesOutWithin60MsAndACommitBringsItBack) {
    SoundEngine engine;
    engine.play(sound_test::kTone, 0, 1, 0);
    engine.commitAndMix(1);
    EXPECT_GT(busPeak(engine.s(), 128), 0.3f);
    // 300 ms of mixed audio without a commit: 112.5 blocks of 128 frames.
    engine.mix(112);
    EXPECT_EQ(engine.s().heartbeatTimeouts.load(), 0u);
    EXPECT_GT(busPeak(engine.s(), 128), 0.3f);
    engine.mix(1);
    EXPECT_EQ(engine.s().heartbeatTimeouts.load(), 1u);
    // 60 ms later (22.5 blocks) the output is silent.
    engine.mix(23);
    EXPECT_EQ(busPeak(engine.s(), 128), 0.0f);
    const uint64_t position = engine.s().voices[0].playPosition;
    engine.mix(10);
    EXPECT_EQ(engine.s().voices[0].playPosition, position);  // fully muted: nothing advances
    engine.commitAndMix(23);
    EXPECT_GT(busPeak(engine.s(), 128), 0.3f);
    EXPECT_EQ(engine.s().heartbeatTimeouts.load(), 1u);
}

TEST(MixerMuting, KidsMixSilencesSoundsNotForKidsAndMuteBitsFadeOut) {
    SoundEngine engine;
    engine.play(sound_test::kTone, 0, 1, 0);
    SoundCommand state;
    state.type = kCommandMixerState;
    state.handle = kKidsMixBit;
    state.payload[0] = 2.0f;  // master volume
    pushSoundCommand(engine.s(), state);
    engine.commitAndMix(1);
    EXPECT_NEAR(engine.s().voices[0].targetGain, 2.0f, 1e-6f);  // the tone is for kids, kids gain 1
    state.handle = 0x20u;  // a mute reason
    pushSoundCommand(engine.s(), state);
    engine.commitAndMix(24);
    EXPECT_EQ(busPeak(engine.s(), 128), 0.0f);
}

TEST(MixerOutput, HalfRateMixingDoublesEveryFrameBehindTwoMixedFrames) {
    SoundEngine engine(true);
    EXPECT_EQ(engine.s().rateDivisor, 2u);
    EXPECT_EQ(engine.s().blockFrames, 64u);
    // A centred 2D stereo tone: each channel 0.5 x sqrt(1/2) x sqrt(2) = 0.5.
    engine.play(sound_test::kPanned, 0, 0, 0);
    CommitCommands(engine.s());
    int16_t out[2 * 481];
    FillBuffer(engine.s(), out, 481);
    EXPECT_EQ(engine.s().mixedBlocks.load(), 4u);  // 240 mixed frames: 64 + 64 + 64 + 48
    // The history starts silent: frame 0 is silent, frame 1 the doubler's
    // overshoot before the tone.
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], static_cast<int16_t>(-0.5f / 16.0f * 32767.0f));
    for (int frame = 6; frame < 480; ++frame) EXPECT_EQ(out[2 * frame], 16383) << frame;
    EXPECT_EQ(out[2 * 480], 0);  // the odd frame left over is silence
    EXPECT_EQ(out[2 * 480 + 1], 0);
}

TEST(MixerOutput, AVoiceFiveMetresLeftFillsTheLeftChannel) {
    SoundEngine engine;
    engine.play(sound_test::kTone, -5, 0, 0);
    CommitCommands(engine.s());
    int16_t out[2 * 480];
    FillBuffer(engine.s(), out, 480);
    // 0.5 x 0.4 (2 m / 5 m) in the left channel, nothing in the right.
    EXPECT_EQ(out[2 * 400], static_cast<int16_t>(0.2f * 32767.0f));
    EXPECT_EQ(out[2 * 400 + 1], 0);
}

}  // namespace
