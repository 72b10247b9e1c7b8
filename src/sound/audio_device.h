// What the audio thread needs from the operating system: the seven wave-out
// entry points, a clock, a sleep, the foreground test, the log, the sample
// memory, a thread, and pinning the module. The Win32 layer fills it with
// winmm found or loaded at run time; tests fill it with a scripted device.
#pragma once

#include <cstdint>

// Open flags, as the wave-out interface numbers them.
constexpr uint32_t kWaveOpenQuery = 0x1u;   // only ask whether the format would be taken
constexpr uint32_t kWaveOpenDirect = 0x8u;  // no conversion by the system

// Header flags, as the wave-out interface numbers them.
constexpr uint32_t kWaveHeaderDone = 0x1u;
constexpr uint32_t kWaveHeaderPrepared = 0x2u;

// One output buffer's header, laid out as the system's wave header so the
// Win32 layer hands it to the device as it is. The device sets the done flag
// from its own thread once it has played the buffer.
struct WaveHeader {
    char* data;
    uint32_t bufferLength;   // [bytes]
    uint32_t bytesRecorded;
    uintptr_t user;
    uint32_t flags;          // kWaveHeaderDone, kWaveHeaderPrepared
    uint32_t loops;
    WaveHeader* next;
    uintptr_t reserved;
};

// The wave-out entry points; each returns 0 on success, like the system's.
// Every slot but getPosition is required.
struct WaveOutApi {
    // 16-bit PCM stereo at `rate` on `deviceId` (-1 the wave mapper), no callback.
    uint32_t (*open)(void** device, int32_t deviceId, uint32_t rate, uint32_t flags);
    uint32_t (*prepareHeader)(void* device, WaveHeader* header);
    uint32_t (*unprepareHeader)(void* device, WaveHeader* header);
    uint32_t (*write)(void* device, WaveHeader* header);
    uint32_t (*reset)(void* device);
    uint32_t (*close)(void* device);
    // The play position in sample frames; non-zero when it cannot say.
    uint32_t (*getPosition)(void* device, uint32_t* sampleFrames);
};

using AudioThreadEntry = void (*)(void* argument);

struct AudioPlatform {
    // Pins the module that holds this code so it is never unloaded; 0 when that failed.
    int32_t (*pinModule)();
    // Starts a thread running entry(argument); 0 when it could not be created.
    int32_t (*startThread)(AudioThreadEntry entry, void* argument);
    // On the audio thread: raises its priority and flushes denormals to zero.
    void (*prepareThread)(int32_t priority);
    // Finds winmm among the loaded modules or loads it and fills the entry
    // points; 0 when the library or a required entry point is missing.
    int32_t (*findWaveOut)(WaveOutApi* api);
    // [us] a monotonic clock (the performance counter).
    uint64_t (*nowUs)();
    void (*sleepMs)(uint32_t milliseconds);
    // Non-zero when the foreground window belongs to this process.
    int32_t (*gameInForeground)();
    // Commits `bytes` of read-write memory; null when it cannot.
    void* (*commitMemory)(uint32_t bytes);
    // Appends one line to the log.
    void (*log)(const char* text);
    // The sound folder: the plug-in module's directory + "Skyvette\sfx\"
    // (relative to the current directory when the module's is unknown).
    const char* soundFolder;
};
