// The strict WAV reader of the sound bank: 16-bit PCM, mono or stereo, 8000 to
// 96000 Hz, with optional loop points from an smpl chunk.
#pragma once

#include <cstdint>

// One loaded sound as the mixer reads it. Samples are 16-bit signed
// little-endian, interleaved when stereo.
struct SoundSample {
    const int16_t* data;  // first sample frame inside the sample memory; null = not loaded
    uint32_t frames;      // sample frames
    uint32_t channels;    // 1 or 2
    uint32_t rate;        // [Hz]
    uint32_t loopStart;   // frame index
    uint32_t loopEnd;     // frame index, exclusive
};

// ParseWav's result: the samples it found, then how they were found.
struct WavInfo {
    SoundSample sample;   // data points at the first sample frame inside the parsed bytes
    uint8_t hasSmplLoop;  // 1: the loop points came from an smpl chunk
    uint8_t truncated;    // 1: the data chunk was cut short by the end of the file
};

// ParseWav's result codes; kWavErrorTexts gives each one's log text.
enum WavError : uint32_t {
    kWavOk = 0,
    kWavTooSmall = 1,
    kWavNotRiffWave = 2,
    kWavNoFmtChunk = 3,
    kWavNotPcm = 4,
    kWavNot16Bit = 5,
    kWavNotMonoOrStereo = 6,
    kWavRateOutOfRange = 7,
    kWavNoDataChunk = 8,
    kWavNoSampleFrames = 9,
    kWavDataMisaligned = 10,
    kWavLoopOutsideData = 11,
    kWavErrorCount = 12
};

extern const char* const kWavErrorTexts[kWavErrorCount];

// The text of a result code ("ok", "too small", ...); "?" outside 0..11.
const char* wavErrorText(uint32_t code);

// Checks `size` bytes as a WAV file and describes its samples. Pure: reads
// only bytes[0..size), allocates nothing, and writes `out` only when it
// returns kWavOk (0); other codes say what is wrong.
uint32_t ParseWav(const uint8_t* bytes, uint32_t size, WavInfo* out);
