// The spectrogram of a run's sound: `skyvette sim` draws sound.wav into
// sound.png beside it with sox, when sox is installed, so a modder sees what
// he hears.
#pragma once

#include <string>

constexpr const char kSoundSpectrogramName[] = "sound.png";

// Replaces folder/sound.png with the spectrogram of folder/sound.wav (the
// channels mixed, the whole run across 1200 pixels, 0 to 16 kHz up, 90 dB of
// range, titled after the scenario); an earlier run's picture is removed
// first, also when this run wrote no sound. Returns "" when the picture was
// drawn or there was no sound, else the line that says why there is none.
std::string writeSoundSpectrogram(const std::string& folder, const char* scenario, bool soundWritten);
