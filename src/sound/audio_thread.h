// The audio thread: opens the wave-out device, loads the bank, primes the
// buffer queue and keeps it filled for the life of the process, surviving
// underruns, stalls, failed writes and lost devices. The thread and the
// device are reached through AudioPlatform; the loop is one function per
// iteration so tests can drive it on a scripted device and clock.
#pragma once

#include <atomic>
#include <cstdint>

#include "sound/audio_device.h"
#include "sound/audio_shared.h"
#include "sound/sound_bank.h"

constexpr uint32_t kWaveBuffers = 16;
constexpr uint32_t kWaveBufferBytes = 8192;  // 2048 stereo 16-bit frames

struct AudioConfig {
    uint32_t requestedRate = 48000;  // [Hz] first output rate tried
    uint32_t framesPerBuffer = 480;
    uint32_t initialBuffers = 4;
    uint32_t maxBuffers = 10;
    uint32_t memoryBudget = kDefaultSampleMemoryBytes;  // [bytes] sample memory
    char folder[kSoundPathCapacity] = {};
    int32_t threadPriority = 2;      // the system's highest normal thread priority
    uint32_t idleResetMs = 3000;     // silence before the device is reset
    uint32_t stallMs = 2000;         // time without a returned buffer before the device counts as lost
    uint32_t maxLosses = 4;          // device losses tolerated
    uint32_t muteInBackground = 1;   // fade out while another process owns the foreground
    int32_t deviceId = -1;           // the wave mapper
};

enum AudioDeviceState : uint32_t {
    kAudioStopped = 0,
    kAudioStarting = 1,
    kAudioRunning = 2,
    kAudioIdle = 3,
    kAudioOff = 4,
};

// The audio thread's own record.
struct AudioDevice {
    AudioShared* shared = nullptr;
    AudioConfig config;
    AudioPlatform platform = {};
    const SoundFileAccess* files = nullptr;  // the bank's file reading
    WaveOutApi waveOut = {};
    void* device = nullptr;
    WaveHeader headers[kWaveBuffers] = {};
    bool written[kWaveBuffers] = {};  // the buffer went to the device and has not come back
    uint8_t queue[kWaveBuffers] = {}; // buffer numbers, oldest first
    uint32_t queueHead = 0;
    uint32_t queueCount = 0;
    uint32_t queueLength = 0;         // buffers in use
    uint64_t framesWritten = 0;
    uint32_t outputRate = 0;          // [Hz]
    bool direct = false;              // the device took the format without conversion
    std::atomic<uint32_t> state{kAudioStopped};
    std::atomic<uint32_t> underruns{0};
    std::atomic<uint32_t> stalls{0};
    std::atomic<uint32_t> losses{0};
    std::atomic<uint32_t> writeFailures{0};
    uint32_t consecutiveWriteFailures = 0;
    uint32_t stallMs = 0;             // [ms] without a written buffer coming back
    bool growthArmed = false;
    uint32_t growthArmedMs = 0;       // [ms] when the last underrun armed the growth
    bool foreground = true;
    bool stalled = false;             // the stall bit of deviceFlags
    uint32_t latencyMs = 0;
    uint32_t lastIterationMs = 0;
    uint32_t lastForegroundCheckMs = 0;
    bool foregroundChecked = false;
    uint32_t lastSecondMs = 0;        // start of the current mixing-time second
    uint64_t mixMicros = 0;           // [us] spent filling buffers this second
    uint8_t* sampleMemory = nullptr;
    alignas(16) char buffers[kWaveBuffers][kWaveBufferBytes];
};

// Starts the sound engine once per process: pins the module, copies the
// default configuration with the sound folder, and creates the thread. Any
// failure switches sound off (soundOn = 0).
void startAudio(AudioShared& shared, bool switchPlatform, const AudioPlatform& platform,
                const SoundFileAccess& files);

// startAudio on a given device record and started flag (tests).
void startAudioOn(AudioDevice& device, std::atomic<uint32_t>& started, AudioShared& shared, bool switchPlatform,
                  const AudioPlatform& platform, const SoundFileAccess& files);

// The thread's set-up: priority, winmm, the device open, the settled rates,
// the sample memory, the headers, the bank and priming. False when sound
// went off (the thread then ends).
bool audioThreadSetUp(AudioDevice& device);

// One iteration of the main loop, ending with its sleep. False once sound
// is off for good (the thread then ends).
bool audioLoopIteration(AudioDevice& device);

// The thread's body: set-up, then iterations until sound is off.
void audioThreadMain(void* device);

// Applies the framesPerBuffer and buffer-count rules to a configuration.
void settleAudioConfig(AudioConfig& config);
