// The mixer's cost on the reference scene (bench/mixer_scene.h), beside
// OpenAL Soft rendering the same voices through its loopback device. One
// iteration renders one second of audio; its time is the cost per second of
// audio.
//
// The comparison is made on the same voices: this mixer renders 12 of the 32
// voices audibly (the game's limit), so OpenAL Soft gets exactly the 12 it
// picks (openAlReferenceScene/picked); and both render all 32
// (mixReferenceScene/32 beside openAlReferenceScene/32). OpenAL Soft's
// low-pass is a high shelf where this mixer's is a one-pole low-pass; both
// filter every voice.
//
// OpenAL Soft is the host's system library, linked only into this benchmark.
// bench/mixer_compare.sh runs these beside the Windows module's build of the
// mixer under Wine and prints the ratios.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "mixer_scene.h"
#include "sound/audio_thread.h"

#if SKYVETTE_BENCH_OPENAL
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>
#endif

namespace {

using namespace mixer_scene;

constexpr uint32_t kGameVoiceLimit = 12;

// The voices this mixer renders audibly with the game's limit, and whether
// that choice stayed the same through a second of the scene.
struct PickedVoices {
    std::vector<uint32_t> voices;
    bool steady = true;
};

const PickedVoices& pickedVoices() {
    static const PickedVoices picked = [] {
        PickedVoices result;
        OwnScene scene(kGameVoiceLimit);
        std::vector<int16_t> out(2 * kBufferFrames);
        for (uint32_t b = 0; b < kBuffersPerSecond; ++b) {
            scene.t += static_cast<double>(kBufferFrames) / kRate;
            scene.move();
            FillBuffer(*scene.shared, out.data(), kBufferFrames);
            const std::vector<uint32_t> now = scene.audibleVoices();
            if (b == 0) result.voices = now;
            result.steady = result.steady && now == result.voices;
        }
        return result;
    }();
    return picked;
}

void mixReferenceScene(benchmark::State& state) {
    OwnScene scene(static_cast<uint32_t>(state.range(0)));
    std::vector<int16_t> out(2 * kBufferFrames);
    for (auto _ : state) {
        scene.renderSecond(out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["audible"] = static_cast<double>(scene.shared->audibleVoices.load());
    state.counters["active"] = static_cast<double>(scene.shared->activeVoices.load());
}
BENCHMARK(mixReferenceScene)->Arg(kGameVoiceLimit)->Arg(kVoices)->Unit(benchmark::kMillisecond);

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
    OwnScene scene(kGameVoiceLimit);
    VirtualDevice::count = 0;
    VirtualDevice::playedUs = 0;
    auto device = std::make_unique<AudioDevice>();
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
    for (uint32_t s = 0; s < kSampleCount; ++s) scene.shared->samples[s] = samples[s];
    double reported = 0.0;
    uint32_t seconds = 0;
    for (auto _ : state) {
        // One second of the loop's own accounting.
        const uint64_t end = VirtualDevice::virtualUs + 1000000u;
        while (VirtualDevice::virtualUs < end) {
            audioLoopIteration(*device);
            scene.t += 0.005;
            scene.move();
        }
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
    ALuint sources[kVoices] = {};
    ALuint filters[kVoices] = {};
    std::vector<uint32_t> sceneVoices;  // the scene voice each source plays
    uint32_t voices = 0;
    double t = 0.0;
    LPALCLOOPBACKOPENDEVICESOFT loopbackOpen = nullptr;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    bool ready = false;

    explicit OpenAlScene(const std::vector<uint32_t>& played)
        : sceneVoices(played), voices(static_cast<uint32_t>(played.size())) {
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return;
        loopbackOpen = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        device = loopbackOpen(nullptr);
        if (device == nullptr) return;
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                     ALC_FREQUENCY, static_cast<ALCint>(kRate), ALC_MONO_SOURCES,
                                     static_cast<ALCint>(kVoices), ALC_HRTF_SOFT, ALC_FALSE, 0};
        context = alcCreateContext(device, attributes);
        if (context == nullptr) return;
        alcMakeContextCurrent(context);
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        alDopplerFactor(1.0f);
        alSpeedOfSound(343.0f);
        auto genFilters = reinterpret_cast<LPALGENFILTERS>(alGetProcAddress("alGenFilters"));
        auto filteri = reinterpret_cast<LPALFILTERI>(alGetProcAddress("alFilteri"));
        auto filterf = reinterpret_cast<LPALFILTERF>(alGetProcAddress("alFilterf"));
        alGenBuffers(kSampleCount, buffers);
        for (uint32_t s = 0; s < kSampleCount; ++s) {
            const std::vector<int16_t>& data = samples().data[s];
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
                if (std::strcmp(resamplerName(AL_RESAMPLER_NAME_SOFT, i), "Linear") == 0) linear = i;
            }
        }
        for (uint32_t i = 0; i < voices; ++i) {
            const uint32_t v = sceneVoices[i];
            const ALuint source = sources[i];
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
                filteri(filters[i], AL_FILTER_TYPE, AL_FILTER_LOWPASS);
                filterf(filters[i], AL_LOWPASS_GAIN, 1.0f);
                filterf(filters[i], AL_LOWPASS_GAINHF, std::fmin(1.0f, cutoffHz / 20000.0f));
                alSourcei(source, AL_DIRECT_FILTER, static_cast<ALint>(filters[i]));
            }
            alSourcei(source, AL_SAMPLE_OFFSET, static_cast<ALint>(kRate * v / kVoices));
        }
        move();
        alSourcePlayv(static_cast<ALsizei>(voices), sources);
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
        for (uint32_t i = 0; i < voices; ++i) {
            const uint32_t v = sceneVoices[i];
            const Pose pose = emitterAt(voiceEmitter(v), t);
            alSource3f(sources[i], AL_POSITION, pose.position.x + voiceOffsetX(v), pose.position.y, pose.position.z);
            alSource3f(sources[i], AL_VELOCITY, pose.velocity.x, pose.velocity.y, pose.velocity.z);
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

void runOpenAl(benchmark::State& state, const std::vector<uint32_t>& played) {
    OpenAlScene scene(played);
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

// The 12 voices this mixer renders audibly.
void openAlReferenceScenePicked(benchmark::State& state) {
    const PickedVoices& picked = pickedVoices();
    state.counters["picked_steady"] = picked.steady ? 1.0 : 0.0;
    runOpenAl(state, picked.voices);
}
BENCHMARK(openAlReferenceScenePicked)->Name("openAlReferenceScene/picked")->Unit(benchmark::kMillisecond);

// All 32.
void openAlReferenceSceneAll(benchmark::State& state) {
    std::vector<uint32_t> all;
    for (uint32_t v = 0; v < kVoices; ++v) all.push_back(v);
    runOpenAl(state, all);
}
BENCHMARK(openAlReferenceSceneAll)->Name("openAlReferenceScene/32")->Unit(benchmark::kMillisecond);
#endif

}  // namespace
