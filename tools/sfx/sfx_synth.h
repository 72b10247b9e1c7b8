// The synthesized sound pack: every row of the sound bank as a mono 16-bit
// PCM sound at 48 kHz, made from seeded noise, oscillators and filters, so
// the same build always gives the same bytes. The jets are shaped broadband
// noise (octave bands, each breathing on a slow random curve) with
// combustion rumble and crackle, a turbine whine drifting in pitch and the
// car's 70 Hz body as minor layers; the drive layers are an engine's
// firings. Loop rows last 3 s or more, each a different length, and are
// exactly periodic over it (every tone, drift and slow curve has a whole
// number of cycles in the loop and the noise is filtered circularly), so the
// seam from the last frame back to the first is as smooth as any other step
// of the sound. Recipes touch no files: the tool and a web page run the same
// code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sfx {

constexpr uint32_t kRateHz = 48000;
// Highest sample magnitude of any sound: -1 dBFS of headroom.
constexpr float kPeakCeiling = 0.89f;
// [dBFS] the loudness every sound is levelled to before the table's gains apply.
constexpr float kLoudnessTargetDb = -20.0f;

struct Sound {
    std::vector<int16_t> samples;  // mono frames
    bool loop;                     // the row loops: the file carries an smpl loop over every frame
};

// The sound of bank row `index` (0..49).
Sound synthesize(uint32_t index);

// A RIFF/WAVE file: fmt (PCM, mono, 16-bit, kRateHz), data and, for a loop,
// an smpl chunk whose one loop covers frames 0 .. frames - 1.
std::string encodeWav(const Sound& sound);

// [dBFS] the loudness the levelling aims at: the RMS after a weighting that
// discounts the lows (below ~100 Hz) and lifts the presence range, over the
// whole loop for a loop, else over the loudest 100 ms.
float loudnessDb(const std::vector<int16_t>& samples, bool loop);

}  // namespace sfx
