// The sound bank's file reading and sample memory on Windows: CreateFile,
// GetFileSizeEx and ReadFile for LoadSoundFile, VirtualAlloc for the block.
#pragma once

#include <cstdint>

#include "sound/sound_bank.h"

const SoundFileAccess& win32SoundFileAccess();

// Reserves and commits `bytes` of read-write memory in one call (page
// aligned, so aligned to kSampleAlignment); null when refused. Never freed.
uint8_t* win32CommitSampleMemory(uint32_t bytes);
