// The audio thread's mixer: applies the committed commands, mixes up to 32
// voices into the float bus in blocks of at most 256 frames, and turns the
// bus into 16-bit stereo output. Audio thread only; nothing here allocates.
#pragma once

#include <cstdint>

#include "sound/audio_shared.h"

// Applies at most 512 committed commands, oldest first.
void DrainCommands(AudioShared& shared);

// Mixes one block of `frames` (1..256) into busLeft/busRight: commands, the
// heartbeat watch, muting, every voice's targets, voice selection, rendering,
// freeing, then the master stage.
void MixBlock(AudioShared& shared, uint32_t frames);

// The limiter and the soft clip over the first `frames` of the bus.
void MasterStage(AudioShared& shared, uint32_t frames);

// Fills `frames` interleaved stereo 16-bit output frames. With a rate
// divisor of 2 each mixed frame becomes two output frames through a
// half-band step; output frames left over (fewer than the divisor) are silence.
void FillBuffer(AudioShared& shared, int16_t* out, uint32_t frames);

// The rate the mixer runs at: mixRate / rateDivisor.
inline uint32_t mixerRate(const AudioShared& shared) {
    return shared.mixRate / (shared.rateDivisor == 2 ? 2u : 1u);
}

// One bus sample as a 16-bit output sample: x 32767, clamped, truncated toward zero.
int16_t busSampleToPcm(float sample);

// The soft clip of one sample: beyond +-0.9 it bends smoothly toward +-1.
float softClip(float sample);

// Rebuilds an emitter's axes from forward and up (right = forward x up);
// identity axes for non-finite input or a vanishing forward vector.
void setEmitterFrame(Emitter& emitter, const float* payload);
