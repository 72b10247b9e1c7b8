// The sound bank's rows: every sound the plug-in can play is one `SoundDef`
// of the fixed 50-row table `kSoundBank` (sound_bank.def), naming its WAV
// file in the sound folder and carrying its mixing parameters. The mixer and
// the cues refer to a sound only by its row index (`SoundIndex`).
#pragma once

#include <cstdint>

// Bits of SoundDef::flags.
enum SoundFlag : uint32_t {
    SOUND_LOOP = 1u << 0,          // loops between its smpl loop points, or over the whole file
    SOUND_2D = 1u << 1,            // not placed in 3D; stereo accepted; position x is the pan
    SOUND_NOT_FOR_KIDS = 1u << 2,  // silent while the Kids Drive mix is on
    SOUND_DRY = 1u << 3,           // no group low-pass and no Doppler shift
    SOUND_NO_DOPPLER = 1u << 4,    // no Doppler shift
};

struct SoundDef {
    const char* name;   // used only in log lines
    const char* file;   // file name inside the sound folder; null or "" = no file, row skipped
    uint32_t flags;     // SoundFlag bits
    uint8_t group;      // mixing group 0..7; above 7 is treated as 0
    uint8_t priority;   // default priority when a start request gives none
    float gain;         // linear factor
    float minDistance;  // [m] full level inside it (the mixer floors it at 0.05)
    float maxDistance;  // [m] silent beyond it (the mixer uses at least minDistance + 0.1)
    float rolloff;      // exponent of the distance law; 1 = inverse distance
    float doppler;      // Doppler amount, 0 = none
    float lowpassHz;    // [Hz] fixed low-pass cut-off; 0 or less = none
    float kidsGain;     // factor in the Kids Drive mix
};

// Row indexes of the bank, in table order.
enum SoundIndex : uint16_t {
#define SOUND_ROW(index, name, file, group, priority, flags, gainDb, minDistance, maxDistance, rolloff, doppler, \
                  lowpassHz, kidsGain)                                                                           \
    index,
#include "sound/sound_bank.def"
#undef SOUND_ROW
    kSoundBankRows
};

static_assert(kSoundBankRows == 50, "the bank has 50 rows");

// The bank table, built at compile time and never changed; the start-up hands
// it to the audio engine with its row count kSoundBankRows.
extern const SoundDef kSoundBank[kSoundBankRows];

// Decibels to a linear factor, 10^(dB/20), usable at compile time.
constexpr double decibelsToGain(double db) {
    // e^x by its series: |x| stays below ~3 for the bank's range, where 40
    // terms are exact to double precision.
    const double x = db * 0.11512925464970228;  // ln(10) / 20
    double term = 1.0;
    double sum = 1.0;
    for (int n = 1; n < 40; ++n) {
        term *= x / n;
        sum += term;
    }
    return sum;
}
