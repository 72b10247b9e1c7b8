// The mixer's inner loops over one voice's block: the interpolated frames of
// a run (frames whose next frame follows directly, no loop end or sample end
// inside), the one-pole low-pass, and the gain ramps into the bus. Where the
// processor has SSE2 (the host and the Windows module) four frames go
// through each step at once; the plain versions are the reference the tests
// hold those to, and what other processors run.
#pragma once

#include <cstdint>

// The fraction of a 32.32 play position as the mixer uses it: its top 24
// bits, exact in a float.
inline float positionFraction(uint64_t position) {
    return static_cast<float>(static_cast<uint32_t>(position) >> 8) * (1.0f / 16777216.0f);
}

// A voice's gain ramp over one block: frame i of the block takes
// start + delta * (i + 1) on each side.
struct GainRamp {
    float startLeft;
    float deltaLeft;
    float startRight;
    float deltaRight;
};

// Frames first ... first + count - 1 of a mono voice's block in one pass:
// each the linear interpolation a + (b - a) * fraction at position + k *
// step (a and b the frames at and after the position's frame), low-passed
// with y += (x - y) * c (c >= 1: y = x) carrying `filter`, and added to both
// sides of the bus at the ramp's gains. Every frame read must lie inside the
// sample: the caller's run guarantees it.
void mixMonoRun(const int16_t* data, uint64_t position, uint64_t step, uint32_t first, uint32_t count, float c,
                float& filter, const GainRamp& ramp, float* busLeft, float* busRight);

// One such frame of an interpolated value `x` (the frame at a loop's end).
inline void mixMonoFrame(float x, uint32_t index, float c, float& filter, const GainRamp& ramp, float* busLeft,
                         float* busRight) {
    filter = c >= 1.0f ? x : filter + (x - filter) * c;
    const float step = static_cast<float>(index + 1);
    busLeft[index] += filter * (ramp.startLeft + ramp.deltaLeft * step);
    busRight[index] += filter * (ramp.startRight + ramp.deltaRight * step);
}

// y += (x - y) * c over `count` frames in place, carrying `state` across
// blocks; with c >= 1 the output is the input (the state becomes the last frame).
void lowPassBlock(float* x, uint32_t count, float c, float& state);

// bus[i] += in[i] * (start + delta * (i + 1)) for both sides: the gain
// ramps from the block's previous gain to its new one.
void addRampedFrames(const float* left, const float* right, uint32_t count, float startLeft, float deltaLeft,
                     float startRight, float deltaRight, float* busLeft, float* busRight);

// The largest magnitude on both sides of the bus (0 for none; NaN is passed over).
float busPeak(const float* left, const float* right, uint32_t count);

// The limiter's gain ramp (frame i takes previousGain + delta * (i + 1)) and
// the soft clip over both sides in place; returns the largest magnitude put out.
float limitAndClip(float* left, float* right, uint32_t count, float previousGain, float delta);

// The soft clip of one sample: beyond +-0.9 it bends smoothly toward +-1.
inline float softClipSample(float sample) {
    constexpr float kKnee = 0.9f;
    const float magnitude = sample < 0.0f ? -sample : sample;
    if (!(magnitude > kKnee)) return sample;
    const float over = magnitude - kKnee;
    const float bent = kKnee + over / (over / 0.1f + 1.0f);
    return sample < 0.0f ? -bent : bent;
}

// One bus sample as a 16-bit output sample: x 32767, clamped, truncated
// toward zero; NaN gives 0.
inline int16_t pcmOfSample(float sample) {
    if (!(sample == sample)) return 0;
    float scaled = sample * 32767.0f;
    scaled = scaled < -32768.0f ? -32768.0f : (scaled > 32767.0f ? 32767.0f : scaled);
    return static_cast<int16_t>(scaled);
}

// Both sides of `count` bus frames as interleaved 16-bit stereo.
void busToPcm(const float* left, const float* right, uint32_t count, int16_t* out);

// The plain versions, frame by frame.
namespace mix_reference {
void mixMonoRun(const int16_t* data, uint64_t position, uint64_t step, uint32_t first, uint32_t count, float c,
                float& filter, const GainRamp& ramp, float* busLeft, float* busRight);
void lowPassBlock(float* x, uint32_t count, float c, float& state);
void addRampedFrames(const float* left, const float* right, uint32_t count, float startLeft, float deltaLeft,
                     float startRight, float deltaRight, float* busLeft, float* busRight);
float busPeak(const float* left, const float* right, uint32_t count);
float limitAndClip(float* left, float* right, uint32_t count, float previousGain, float delta);
void busToPcm(const float* left, const float* right, uint32_t count, int16_t* out);
}  // namespace mix_reference
