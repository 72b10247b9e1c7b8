// The record the script thread and the audio thread share: the settled mix
// parameters, the bank, the command ring from the sound cues to the mixer,
// the voice generations behind the handles, the counters the status file
// reads, and the mixer's own state (voices, groups, emitters, listener, bus).
//
// Who writes what: the script thread writes the ring, its write position and
// the issued generations; the audio thread writes everything else after the
// start. Words both threads touch are atomics; nothing takes a lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/spsc_ring.h"
#include "base/vec3.h"
#include "sound/sound_bank.h"

constexpr uint32_t kMaxVoices = 32;
constexpr uint32_t kCommandRingEntries = 512;
constexpr uint32_t kMixGroups = 8;
constexpr uint32_t kEmitters = 8;           // entry 0 stands for world coordinates
constexpr uint32_t kBusFrames = 256;        // the largest mixing block
constexpr uint32_t kGenerationMask = 0x00FFFFFFu;

// Bits of a voice handle: 0..7 the slot (5..7 must be clear), 8..31 the
// generation 1..16,777,215. 0 is "no sound".
using VoiceHandle = uint32_t;

enum SoundCommandType : uint8_t {
    kCommandPlay = 1,
    kCommandUpdate = 2,
    kCommandStop = 3,
    kCommandStopAll = 4,
    kCommandSetEmitter = 5,
    kCommandSetListener = 6,
    kCommandMixerState = 7,
    kCommandSetGroup = 8,
};

// Update masks (the 16-bit value of an update command).
constexpr uint16_t kUpdateGain = 1;
constexpr uint16_t kUpdatePitch = 2;
constexpr uint16_t kUpdatePosition = 4;
constexpr uint16_t kUpdateLowpass = 8;
constexpr uint16_t kUpdateEmitter = 16;

// Mixer-state flag bits: 0..3 and 5 are mute reasons, 4 the Kids Drive mix.
constexpr uint32_t kMuteReasonBits = 0x2Fu;
constexpr uint32_t kKidsMixBit = 0x10u;

// deviceFlags bits.
constexpr uint32_t kDeviceBackground = 1u;  // the game window is not in the foreground
constexpr uint32_t kDeviceStalled = 2u;     // stalled or being reopened

// One ring entry: fourteen 32-bit words.
struct SoundCommand {
    uint8_t type = 0;       // SoundCommandType; others are ignored
    uint8_t argument = 0;   // emitter or group number
    uint16_t value = 0;     // sound index or update mask
    uint32_t handle = 0;    // handle or flag bits
    float payload[12] = {}; // words 2..13
};
static_assert(sizeof(SoundCommand) == 56, "fourteen words");

using SoundCommandRing = SpscRing<SoundCommand, kCommandRingEntries>;

enum VoiceState : uint8_t { kVoiceFree = 0, kVoicePlaying = 1, kVoiceStopping = 2 };

struct Voice {
    uint32_t generation = 0;  // of the handle bound to it
    uint8_t state = kVoiceFree;
    uint8_t emitter = 0;
    uint8_t priority = 0;
    uint8_t firstBlock = 0;   // gains, pitch and filter jump to their targets
    uint8_t audible = 0;      // selected in the last block
    int16_t sound = -1;       // bank row, -1 none
    Vec3 position;            // [m] local to the emitter when one is set
    float gain = 0.0f;        // >= 0
    float pitch = 1.0f;       // 0.05..8
    float lowpassHz = 0.0f;   // <= 0 none
    uint64_t playPosition = 0;  // frame in the high 32 bits, fraction in the low 32
    float leftGain = 0.0f;      // current, after smoothing
    float rightGain = 0.0f;
    float pitchFactor = 1.0f;   // current
    float filterCoefficient = 1.0f;  // current
    float previousLeftGain = 0.0f;
    float previousRightGain = 0.0f;
    float filterState[2] = {};  // one per channel
    float fadeLevel = 1.0f;     // a stopping voice's level, falls to 0
    float fadeRate = 0.0f;      // per frame
    float targetGain = 0.0f;    // used for selection
    // This block's targets, computed before selection.
    float targetLeft = 0.0f;
    float targetRight = 0.0f;
    float targetPitch = 1.0f;
    float targetCutoffHz = 1e9f;
};

struct MixGroup {
    float gain = 1.0f;
    float gainAtBlend0 = 1.0f;
    float gainAtBlend1 = 1.0f;
    float lowpassAtBlend1 = 0.0f;  // [Hz] 0 none
    float kidsGain = 1.0f;
};

// Also the listener's record.
struct Emitter {
    Vec3 position;                // [m]
    Vec3 right{1.0f, 0.0f, 0.0f};
    Vec3 forward{0.0f, 1.0f, 0.0f};
    Vec3 up{0.0f, 0.0f, 1.0f};
    Vec3 velocity;                // [m/s]
};

struct MixerState {
    uint32_t flags = 0;          // mute reasons and the Kids Drive mix bit
    float masterVolume = 1.0f;
    float blend = 0.0f;
    float muteLevel = 1.0f;      // 0 silent .. 1 full
    uint32_t lastHeartbeat = 0;
    uint32_t framesSinceHeartbeat = 0;  // mixed frames since the heartbeat last moved
    bool heartbeatTimedOut = false;
    uint32_t silentFrames = 0;   // frames mixed in a row with no active voice
    float limiterGain = 1.0f;
    float halfBandHistory[2][3] = {};  // per channel (a, b, c) of the rate doubler
};

struct AudioShared {
    uint32_t mixRate = 48000;          // [Hz] the device's output rate once it opens
    uint32_t rateDivisor = 1;          // the mixer runs at mixRate / rateDivisor
    uint32_t voiceLimit = 12;          // voices rendered audibly at once
    uint32_t heartbeatTimeoutMs = 300;
    float muteFadeMs = 60.0f;
    float gainSmoothing = 30.0f;       // gain time constant = 0.0005 x this [s]
    float pitchSmoothingMs = 45.0f;
    float dopplerScale = 1.0f;
    float speedOfSound = 343.0f;       // [m/s]
    float limiterCeiling = 0.89f;
    uint32_t blockFrames = 128;
    const SoundDef* bank = nullptr;
    uint32_t bankRows = 0;
    SoundSample samples[kSoundBankRows] = {};
    std::atomic<uint32_t> soundOn{1};  // 0 after a fatal failure: the script side sends nothing
    SoundBankStatus bankStatus = {};          // written by the audio thread before bankReady
    std::atomic<uint32_t> bankReady{0};       // 1 once the device is open and the bank loaded

    // The command ring. The ring's head is publishedIndex, its tail readIndex;
    // writeIndex = head + pendingCommands (staged, not yet committed).
    SoundCommandRing ring;
    uint32_t pendingCommands = 0;             // script thread only
    std::atomic<uint32_t> droppedCommands{0};
    std::atomic<uint32_t> completedGeneration[kMaxVoices] = {};
    std::atomic<uint32_t> heartbeat{0};
    // Advanced by the audio thread at every pass of its loop and every wait
    // of a reopen: a thread blocked inside the wave-out driver stops it, which
    // the script thread watches (sound/audio_watch.h).
    std::atomic<uint32_t> threadBeat{0};
    std::atomic<uint32_t> deviceFlags{0};
    std::atomic<uint32_t> activeVoices{0};
    std::atomic<uint32_t> audibleVoices{0};
    mutable std::atomic<uint32_t> peakPermille{0};  // read and cleared by the status writer
    std::atomic<uint32_t> limiterBlocks{0};
    std::atomic<uint32_t> heartbeatTimeouts{0};
    std::atomic<uint32_t> mixedBlocks{0};
    std::atomic<float> mixMsPerSecond{0.0f};  // [ms] mixing time per second of audio
    uint32_t issuedGeneration[kMaxVoices] = {};  // script thread only

    // The mixer's own state: audio thread only.
    Voice voices[kMaxVoices];
    MixGroup groups[kMixGroups];
    Emitter emitters[kEmitters];
    Emitter listener;
    MixerState mixer;
    float busLeft[kBusFrames] = {};
    float busRight[kBusFrames] = {};
};

// Start-up values for the normal or the Switch platform (half-rate mix,
// 4 audible voices, 64-frame blocks) over the bank table.
void initAudioShared(AudioShared& shared, bool switchPlatform, const SoundDef* bank, uint32_t bankRows);
