/*
 * Builds the constant sound table by expanding each SOUND_ROW of the .def file into one
 * initialiser, with the decibel gain turned into a linear factor.
 */
#include "sound/sound_def.h"

// The index argument goes unused, so row order alone decides a sound's index.
const SoundDef kSoundBank[kSoundBankRows] = {
#define SOUND_ROW(index, name, file, group, priority, flags, gainDb, minDistance, maxDistance, rolloff, doppler, \
                  lowpassHz, kidsGain)                                                                           \
    {name,        file,        static_cast<uint32_t>(flags),                                                     \
     group,       priority,    static_cast<float>(decibelsToGain(gainDb)),                                       \
     minDistance, maxDistance, rolloff,                                                                          \
     doppler,     lowpassHz,   kidsGain},
#include "sound/sound_bank.def"
#undef SOUND_ROW
};
