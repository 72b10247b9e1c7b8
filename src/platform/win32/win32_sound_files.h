// The sound bank on Windows: CreateFile, GetFileSizeEx and ReadFile for
// LoadSoundFile, VirtualAlloc for the sample memory, and the bank step of the
// audio thread over the sound folder beside the module.
#pragma once

#include <cstdint>

#include "sound/sound_bank.h"

const SoundFileAccess& win32SoundFileAccess();

// Reserves and commits `bytes` of read-write memory in one call (page
// aligned, so aligned to kSampleAlignment); null when refused. Never freed.
uint8_t* win32CommitSampleMemory(uint32_t bytes);

// The audio thread's bank step: LoadBank over the module's "Skyvette\sfx\"
// folder (composed into the module paths here) with the Windows file API,
// into `memory` of `budgetBytes`, each line through the log service. The
// rates and voices are those the device settled on, for the summary line.
void win32LoadSoundBank(const SoundDef* rows, uint32_t rowCount, uint8_t* memory, uint32_t budgetBytes,
                        uint32_t mixRateHz, uint32_t outputRateHz, uint32_t voices, SoundSample* samples,
                        SoundBankStatus& status);
