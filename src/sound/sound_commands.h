// The script thread's side of the sound engine: starting a sound, writing
// the other commands into the ring, publishing a frame's commands with the
// heartbeat, and asking whether a handle still plays. Script thread only;
// nothing here waits, allocates or takes a lock.
#pragma once

#include <cstdint>

#include "sound/audio_shared.h"

// What a start asks for. Non-finite values and values out of range are
// sanitised by PlaySound.
struct PlayRequest {
    int32_t emitter = 0;       // 0 world coordinates, 1..7 an emitter
    float x = 0.0f;            // [m] position, local to the emitter when one is set
    float y = 0.0f;
    float z = 0.0f;
    float gain = 1.0f;
    float pitch = 1.0f;
    int32_t priority = -1;     // below 0: the bank row's default
    float startOffset = 0.0f;  // 0..1 of the sample
    float lowpassHz = 0.0f;    // 0 none
};

// Stages a play command in a free voice slot and returns its handle; 0 when
// sound is off, the row is out of the bank, every slot is busy or the ring
// is full (then the drop is counted).
VoiceHandle PlaySound(AudioShared& shared, uint32_t soundIndex, const PlayRequest& request);

// Stages any other command (types 2..8) under the same ring rule; false
// when sound is off or the ring is full (the drop is counted).
bool pushSoundCommand(AudioShared& shared, const SoundCommand& command);

// Makes the staged commands visible to the audio thread, then advances the
// heartbeat. Once per frame's sound update, and when the player enters or
// leaves the car.
void CommitCommands(AudioShared& shared);

// True while the handle's voice has been issued and has not ended.
bool voiceHandlePlaying(const AudioShared& shared, VoiceHandle handle);

inline uint32_t voiceHandleSlot(VoiceHandle handle) { return handle & 0xFFu; }
inline uint32_t voiceHandleGeneration(VoiceHandle handle) { return handle >> 8; }
// The generation after `generation`, modulo 2^24, skipping 0.
inline uint32_t nextVoiceGeneration(uint32_t generation) {
    const uint32_t next = (generation + 1) & kGenerationMask;
    return next == 0 ? 1 : next;
}
