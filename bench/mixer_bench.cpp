// The mixer's cost on one reference scene, beside OpenAL Soft rendering the
// same scene through its loopback device: 32 voices over four mono loops
// (1 s each, 48 kHz), 12 audible, 48 kHz stereo 16-bit output, seven moving
// emitters with Doppler, a low-pass on every other voice and a group
// low-pass. One iteration renders one second of audio in 10 ms buffers, with
// the emitters and the listener moved before every buffer; the time of one
// iteration is the cost per second of audio.
//
// OpenAL Soft is the host's system library, linked only into this benchmark.
// It renders every playing source, so it runs twice: with all 32 voices and
// with only the 12 this mixer makes audible.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "sound/audio_thread.h"
#include "sound/mixer.h"
#include "sound/sound_commands.h"

#if SKYVETTE_BENCH_OPENAL
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>
#endif

namespace {

// kRate must stay a multiple of kBufferFrames: 48000 / 480 gives 100 buffers of 10 ms, and a
// remainder would make renderSecond produce less than a second of audio.
constexpr uint32_t kRate = 48000;
constexpr uint32_t kBufferFrames = 480;
constexpr uint32_t kBuffersPerSecond = kRate / kBufferFrames;
constexpr uint32_t kSceneVoices = 32;
constexpr uint32_t kSceneEmitters = 7;
constexpr uint32_t kSampleCount = 4;
constexpr float kMinDistance = 2.0f;
constexpr float kMaxDistance = 60.0f;
constexpr float kGroupLowpassHz = 3000.0f;  // at blend 1; the scene runs at blend 0.5
constexpr float kSceneBlend = 0.5f;

// The four loops: a tone and its harmonics under a little deterministic noise.
struct SceneSamples {
    // One second of mono audio per loop. Both mixers read these same vectors, and they are not
    // resized after construction, so raw pointers into them stay valid.
    std::vector<int16_t> data[kSampleCount];
    SceneSamples() {
        uint32_t seed = 12345;
        for (uint32_t s = 0; s < kSampleCount; ++s) {
            data[s].resize(kRate);
            // 110, 220, 330 and 440 Hz: whole numbers of cycles in one second, so the tones meet
            // without a jump where the loop wraps.
            const double hz = 110.0 * (s + 1);
            for (uint32_t i = 0; i < kRate; ++i) {
                // The generator wraps modulo 2^32 and its seed runs on from loop to loop, so each
                // loop gets different noise but every run gets the same. The upper 16 bits give a
                // value from -0.5 to just under 0.5.
                seed = seed * 1664525u + 1013904223u;
                const double noise = static_cast<double>(seed >> 16) / 65536.0 - 0.5;
                const double phase = 2.0 * 3.14159265358979 * hz * i / kRate;
                // The three parts add up to at most 8000 + 3000 + 1000 = 12000, well inside the
                // 16-bit range, so the cast cannot overflow.
                data[s][i] = static_cast<int16_t>(8000.0 * std::sin(phase) + 3000.0 * std::sin(3 * phase) + 2000.0 * noise);
            }
        }
    }
};

const SceneSamples& sceneSamples() {
    // Built once, on the first call. The scene constructors make that call, so the synthesis falls
    // outside the timed loops.
    static const SceneSamples samples;
    return samples;
}

// Where an emitter is at time t [s]: circles of 5..29 m at 10..40 m/s.
struct EmitterPose {
    Vec3 position;
    Vec3 velocity;
};
// The angular speed is speed / radius, which makes the velocity below the exact derivative of the
// position, so the Doppler shift agrees with the movement. Emitter 0 circles at 10 / 5 = 2 rad/s,
// emitter 6 at 40 / 29, about 1.4 rad/s. Adding the emitter number to the angle spreads the
// starting points.
EmitterPose emitterAt(uint32_t emitter, double t) {
    const double radius = 5.0 + 4.0 * emitter;
    const double speed = 10.0 + 5.0 * emitter;
    const double angle = speed / radius * t + emitter;
    EmitterPose pose;
    pose.position = Vec3{static_cast<float>(radius * std::cos(angle)), static_cast<float>(radius * std::sin(angle)), 1.0f};
    pose.velocity = Vec3{static_cast<float>(-speed * std::sin(angle)), static_cast<float>(speed * std::cos(angle)), 0.0f};
    return pose;
}
// The listener sways 3 m to either side.
Vec3 listenerAt(double t) { return Vec3{static_cast<float>(3.0 * std::sin(0.5 * t)), 0.0f, 0.0f}; }
// The derivative of listenerAt: 3.0 * 0.5 = 1.5 m/s at most. Change the two together.
Vec3 listenerVelocityAt(double t) { return Vec3{static_cast<float>(1.5 * std::cos(0.5 * t)), 0.0f, 0.0f}; }

// 32 voices over 7 emitters: emitters 0 to 3 carry five voices each, 4 to 6 carry four.
uint32_t voiceEmitter(uint32_t voice) { return voice % kSceneEmitters; }
// Even voices get 2000 to 7000 Hz in steps of 1000, since voice % 12 is even for them; voice 10
// gets 2000 + 500 * 10 = 7000. Zero on the odd voices stands for no low-pass of their own.
float voiceLowpassHz(uint32_t voice) { return voice % 2 == 0 ? 2000.0f + 500.0f * (voice % 12) : 0.0f; }
float voiceGain(uint32_t voice) { return 0.05f + 0.01f * (voice % 5); }

// --- this mixer -------------------------------------------------------------

struct OwnScene {
    // Declared before shared, so the table is destroyed after the block that was initialised with
    // it.
    SoundDef rows[kSampleCount];
    std::unique_ptr<AudioShared> shared = std::make_unique<AudioShared>();
    double t = 0.0;

    // The order matters: the samples are in place before a voice refers to them, and move()
    // commits the group, the mixer state and the first poses before the voices are requested. The
    // voices then go out in a commit of their own.
    OwnScene() {
        for (uint32_t s = 0; s < kSampleCount; ++s) {
            rows[s] = SoundDef{"SCENE", "scene.wav", SOUND_LOOP, 0, 100, 1.0f, kMinDistance, kMaxDistance, 1.0f,
                               1.0f, 0.0f, 1.0f};
        }
        initAudioShared(*shared, false, rows, kSampleCount);
        for (uint32_t s = 0; s < kSampleCount; ++s) {
            const std::vector<int16_t>& data = sceneSamples().data[s];
            // The sample borrows the vector's memory. Length and rate are both kRate because the
            // loop lasts exactly one second, and the loop spans all of it.
            shared->samples[s] = SoundSample{data.data(), kRate, 1, kRate, 0, kRate};
        }
        SoundCommand group;
        group.type = kCommandSetGroup;
        group.argument = 0;
        // The payload is raw floats, so the order of the values is the contract with the mixer;
        // the compiler will not catch a swap.
        const float groupValues[5] = {1.0f, 1.0f, 1.0f, kGroupLowpassHz, 1.0f};
        std::memcpy(group.payload, groupValues, sizeof groupValues);
        pushSoundCommand(*shared, group);
        SoundCommand state;
        state.type = kCommandMixerState;
        state.payload[0] = 1.0f;
        state.payload[1] = kSceneBlend;
        pushSoundCommand(*shared, state);
        move();
        for (uint32_t voice = 0; voice < kSceneVoices; ++voice) {
            PlayRequest request;
            request.emitter = static_cast<int32_t>(voiceEmitter(voice) + 1);
            // Offset, gain, loop, start and low-pass follow the same formulas as in OpenAlScene; a
            // change to one scene has to be made in the other, or the two no longer do the same
            // work. Voice 8 starts at 8 / 32 = 0.25, a quarter into its loop, just as OpenAL's
            // sample offset of 12000 does.
            request.x = 0.5f * static_cast<float>(voice % 3);
            request.gain = voiceGain(voice);
            request.priority = static_cast<int32_t>(100 + voice % 9);
            request.startOffset = static_cast<float>(voice) / kSceneVoices;
            request.lowpassHz = voiceLowpassHz(voice);
            PlaySound(*shared, voice % kSampleCount, request);
        }
        CommitCommands(*shared);
    }

    // The frame's commands: every emitter and the listener, then the commit.
    void move() {
        for (uint32_t e = 0; e < kSceneEmitters; ++e) {
            const EmitterPose pose = emitterAt(e, t);
            SoundCommand command;
            command.type = kCommandSetEmitter;
            // Emitters are numbered from 1 in the commands, matching the + 1 in the play requests.
            command.argument = static_cast<uint8_t>(e + 1);
            // Position, forward (+y), up (+z) and velocity, three floats each. The listener's
            // command below uses the same layout.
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
            // Time moves on before the poses are sent, so each buffer is mixed with the poses of
            // its own end. t runs on across iterations and the circles never jump back.
            t += static_cast<double>(kBufferFrames) / kRate;
            move();
            FillBuffer(*shared, out, kBufferFrames);
        }
    }
};

void mixReferenceScene(benchmark::State& state) {
    OwnScene scene;
    // Two channels of one buffer; every buffer of the second overwrites the one before.
    std::vector<int16_t> out(2 * kBufferFrames);
    for (auto _ : state) {
        scene.renderSecond(out.data());
        benchmark::DoNotOptimize(out.data());
    }
    // Read after the last buffer, these show whether the scene still has the expected voices; a
    // changed audible count makes the timing incomparable with earlier runs.
    state.counters["audible"] = static_cast<double>(scene.shared->audibleVoices.load());
    state.counters["active"] = static_cast<double>(scene.shared->activeVoices.load());
}
BENCHMARK(mixReferenceScene)->Unit(benchmark::kMillisecond);

// The same scene through the audio thread's own loop on a device that
// plays in virtual time: the mixMsPerSecond the engine itself reports (the
// status figure) for the same work, to set beside the benchmark's.
struct VirtualDevice {
    static inline uint64_t virtualUs = 0;
    static inline WaveHeader* playing[kWaveBuffers] = {};
    static inline uint32_t count = 0;
    static inline uint64_t playedUs = 0;

    // Real time plus the slept time. Mixing is thus measured at its true cost, while a sleep of 5
    // ms returns at once and still shows as 5000 us on this clock.
    static uint64_t nowUs() {
        const auto real = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(real).count()) + virtualUs;
    }
    static void sleepMs(uint32_t ms) {
        virtualUs += uint64_t{ms} * 1000u;
        playedUs += uint64_t{ms} * 1000u;
        // 480 frames at 48 kHz last 10000 us. Two sleeps of 5 ms finish one buffer; a sleep of 25
        // ms finishes two and leaves 5000 us counted towards the third.
        const uint64_t bufferUs = uint64_t{kBufferFrames} * 1000000u / kRate;
        while (count > 0 && playedUs >= bufferUs) {
            playedUs -= bufferUs;
            playing[0]->flags |= kWaveHeaderDone;
            // The oldest header leaves the front. count drops before the size is computed, so
            // exactly the remaining pointers move; the ranges overlap, hence memmove.
            std::memmove(playing, playing + 1, sizeof(WaveHeader*) * --count);
        }
    }
    // The handle only has to be non-null, as no callback here looks at it.
    static uint32_t open(void** device, int32_t, uint32_t, uint32_t) {
        *device = &count;
        return 0;
    }
    static uint32_t prepare(void*, WaveHeader* header) {
        header->flags |= kWaveHeaderPrepared;
        return 0;
    }
    // There is room for kWaveBuffers headers and no check, so the caller must not have more than
    // that queued at once.
    static uint32_t write(void*, WaveHeader* header) {
        playing[count++] = header;
        return 0;
    }
    // Pending headers are handed back as done, as waveOutReset does, so that their owner can reuse
    // or release them.
    static uint32_t reset(void*) {
        for (uint32_t i = 0; i < count; ++i) playing[i]->flags |= kWaveHeaderDone;
        count = 0;
        playedUs = 0;
        return 0;
    }
    static uint32_t nothing(void*) { return 0; }
    static uint32_t unprepare(void*, WaveHeader*) { return 0; }
    static int32_t find(WaveOutApi* api) {
        *api = WaveOutApi{open, prepare, unprepare, write, reset, nothing, nullptr};
        return 1;
    }
};

void mixReferenceSceneInTheAudioLoop(benchmark::State& state) {
    OwnScene scene;
    // The statics outlive a run, and the benchmark function can be called several times. Headers
    // left from the previous device are gone by now, so the queue is emptied before a sleep could
    // mark them. virtualUs may keep its value, as the loop below only measures from where it
    // stands.
    VirtualDevice::count = 0;
    VirtualDevice::playedUs = 0;
    auto device = std::make_unique<AudioDevice>();
    // A borrowed pointer: device is declared after scene and so is destroyed first.
    device->shared = scene.shared.get();
    device->platform.findWaveOut = VirtualDevice::find;
    device->platform.nowUs = VirtualDevice::nowUs;
    device->platform.sleepMs = VirtualDevice::sleepMs;
    device->platform.gameInForeground = [] { return 1; };
    device->platform.commitMemory = [](uint32_t) -> void* {
        static uint8_t block[16];
        return block;
    };
    device->files = nullptr;
    settleAudioConfig(device->config);
    // The bank load needs files: this scene's samples are already in place.
    const SoundSample samples[kSampleCount] = {scene.shared->samples[0], scene.shared->samples[1],
                                               scene.shared->samples[2], scene.shared->samples[3]};
    audioThreadSetUp(*device);
    // Put back after the set-up, in case it replaced the table while loading without files.
    for (uint32_t s = 0; s < kSampleCount; ++s) scene.shared->samples[s] = samples[s];
    double reported = 0.0;
    uint32_t seconds = 0;
    for (auto _ : state) {
        // One second of the loop's own accounting.
        const uint64_t end = VirtualDevice::virtualUs + 1000000u;
        // Only sleepMs moves virtualUs, so this ends because the loop's iterations sleep. The
        // scene moves 5 ms per pass, however long the pass slept.
        while (VirtualDevice::virtualUs < end) {
            audioLoopIteration(*device);
            scene.t += 0.005;
            scene.move();
        }
        // The engine's own figure is sampled once per virtual second and averaged over the run.
        reported += scene.shared->mixMsPerSecond.load();
        ++seconds;
    }
    state.counters["mixMsPerSecond"] = reported / (seconds ? seconds : 1);
    state.counters["audible"] = static_cast<double>(scene.shared->audibleVoices.load());
}
BENCHMARK(mixReferenceSceneInTheAudioLoop)->Unit(benchmark::kMillisecond);

#if SKYVETTE_BENCH_OPENAL
// --- OpenAL Soft --------------------------------------------------------------

struct OpenAlScene {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    ALuint buffers[kSampleCount] = {};
    ALuint sources[kSceneVoices] = {};
    ALuint filters[kSceneVoices] = {};
    uint32_t voices = 0;
    double t = 0.0;
    LPALCLOOPBACKOPENDEVICESOFT loopbackOpen = nullptr;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    bool ready = false;

    // Each early return leaves ready false and the later handles null, which the destructor and
    // the benchmark both check. voiceCount must not exceed kSceneVoices, the size of the arrays.
    explicit OpenAlScene(uint32_t voiceCount) : voices(voiceCount) {
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return;
        loopbackOpen = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        device = loopbackOpen(nullptr);
        if (device == nullptr) return;
        // The same output format as this mixer's, with HRTF off so that its extra filtering does
        // not enter the comparison. The zero ends the list.
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                     ALC_FREQUENCY, static_cast<ALCint>(kRate), ALC_MONO_SOURCES,
                                     static_cast<ALCint>(kSceneVoices), ALC_HRTF_SOFT, ALC_FALSE, 0};
        context = alcCreateContext(device, attributes);
        if (context == nullptr) return;
        alcMakeContextCurrent(context);
        // The gain is 2 / distance with the distance held to 2..60 m: 0.5 at 4 m, 0.2 at 10 m,
        // about 0.03 from 60 m on.
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        alDopplerFactor(1.0f);
        alSpeedOfSound(343.0f);
        // The filter functions are extensions and have to be looked up by name. If they are
        // absent, the sources play unfiltered.
        auto genFilters = reinterpret_cast<LPALGENFILTERS>(alGetProcAddress("alGenFilters"));
        auto filteri = reinterpret_cast<LPALFILTERI>(alGetProcAddress("alFilteri"));
        auto filterf = reinterpret_cast<LPALFILTERF>(alGetProcAddress("alFilterf"));
        alGenBuffers(kSampleCount, buffers);
        for (uint32_t s = 0; s < kSampleCount; ++s) {
            const std::vector<int16_t>& data = sceneSamples().data[s];
            alBufferData(buffers[s], AL_FORMAT_MONO16, data.data(), static_cast<ALsizei>(data.size() * 2), kRate);
        }
        alGenSources(static_cast<ALsizei>(voices), sources);
        if (genFilters != nullptr) genFilters(static_cast<ALsizei>(voices), filters);
        // The linear resampler, as this mixer interpolates.
        ALint linear = -1;
        if (alIsExtensionPresent("AL_SOFT_source_resampler")) {
            auto resamplerName = reinterpret_cast<LPALGETSTRINGISOFT>(alGetProcAddress("alGetStringiSOFT"));
            const ALint count = alGetInteger(AL_NUM_RESAMPLERS_SOFT);
            for (ALint i = 0; i < count && resamplerName; ++i) {
                // The index of a resampler differs between builds, so it is found by name; -1
                // keeps the library's default.
                if (std::strcmp(resamplerName(AL_RESAMPLER_NAME_SOFT, i), "Linear") == 0) linear = i;
            }
        }
        for (uint32_t v = 0; v < voices; ++v) {
            const ALuint source = sources[v];
            alSourcei(source, AL_BUFFER, static_cast<ALint>(buffers[v % kSampleCount]));
            alSourcei(source, AL_LOOPING, AL_TRUE);
            alSourcef(source, AL_GAIN, voiceGain(v));
            alSourcef(source, AL_REFERENCE_DISTANCE, kMinDistance);
            alSourcef(source, AL_MAX_DISTANCE, kMaxDistance);
            alSourcef(source, AL_ROLLOFF_FACTOR, 1.0f);
            if (linear >= 0) alSourcei(source, AL_SOURCE_RESAMPLER_SOFT, linear);
            if (filteri != nullptr && filterf != nullptr) {
                // Every voice takes the group low-pass; every other one its own too.
                const float cutoffHz = voiceLowpassHz(v) > 0.0f ? voiceLowpassHz(v) : 11500.0f;
                filteri(filters[v], AL_FILTER_TYPE, AL_FILTER_LOWPASS);
                filterf(filters[v], AL_LOWPASS_GAIN, 1.0f);
                // GAINHF is a gain for the high frequencies, not a cutoff, so this is only a rough
                // match in tone: 2000 Hz becomes 0.1 and 11500 Hz 0.575.
                filterf(filters[v], AL_LOWPASS_GAINHF, std::fmin(1.0f, cutoffHz / 20000.0f));
                // Attaching copies the filter's settings into the source, so they must be set
                // before this line.
                alSourcei(source, AL_DIRECT_FILTER, static_cast<ALint>(filters[v]));
            }
            alSourcei(source, AL_SAMPLE_OFFSET, static_cast<ALint>(kRate * v / kSceneVoices));
        }
        move();
        alSourcePlayv(static_cast<ALsizei>(voices), sources);
        // OpenAL keeps the first error until it is read, so this one check covers all the calls
        // above.
        ready = alGetError() == AL_NO_ERROR;
    }

    // Sources go before buffers, since a buffer still attached to a source cannot be deleted, and
    // the context must not be current when it is destroyed. The device closes last.
    ~OpenAlScene() {
        if (context != nullptr) {
            alSourceStopv(static_cast<ALsizei>(voices), sources);
            alDeleteSources(static_cast<ALsizei>(voices), sources);
            alDeleteBuffers(kSampleCount, buffers);
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        if (device != nullptr) alcCloseDevice(device);
    }

    void move() {
        for (uint32_t v = 0; v < voices; ++v) {
            const EmitterPose pose = emitterAt(voiceEmitter(v), t);
            // OpenAL has no shared emitters, so every source is moved by itself, with its voice's
            // x offset added here.
            alSource3f(sources[v], AL_POSITION, pose.position.x + 0.5f * static_cast<float>(v % 3), pose.position.y,
                       pose.position.z);
            alSource3f(sources[v], AL_VELOCITY, pose.velocity.x, pose.velocity.y, pose.velocity.z);
        }
        const Vec3 listener = listenerAt(t);
        const Vec3 listenerVelocity = listenerVelocityAt(t);
        alListener3f(AL_POSITION, listener.x, listener.y, listener.z);
        alListener3f(AL_VELOCITY, listenerVelocity.x, listenerVelocity.y, listenerVelocity.z);
        // OpenAL's orientation: "at" then "up", with -z forward by default; the scene's forward is +y.
        const ALfloat orientation[6] = {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
        alListenerfv(AL_ORIENTATION, orientation);
    }

    void renderSecond(int16_t* out) {
        for (uint32_t b = 0; b < kBuffersPerSecond; ++b) {
            t += static_cast<double>(kBufferFrames) / kRate;
            move();
            // The count is in frames, so a call writes 2 * 480 values to out.
            renderSamples(device, out, static_cast<ALCsizei>(kBufferFrames));
        }
    }
};

void openAlReferenceScene(benchmark::State& state) {
    OpenAlScene scene(static_cast<uint32_t>(state.range(0)));
    // Must come before the loop: without the extension renderSamples is null.
    if (!scene.ready) {
        state.SkipWithError("OpenAL Soft loopback device not available");
        return;
    }
    std::vector<int16_t> out(2 * kBufferFrames);
    for (auto _ : state) {
        scene.renderSecond(out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["voices"] = static_cast<double>(scene.voices);
}
BENCHMARK(openAlReferenceScene)->Arg(32)->Arg(12)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
