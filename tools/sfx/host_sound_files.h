// The sound bank's file reading for the `skyvette` tool and the in-process
// host: POSIX open, fstat and read on the host (posix_sound_files.cpp), the
// plug-in's own Windows file access in the Windows build of the tool.
//
// A file name matches without regard to ASCII letter case, as it does on
// Windows, so that a pack a modder names "Horn_Loop.WAV" loads the same on
// every system.
#pragma once

#include "sound/sound_bank.h"

const SoundFileAccess& hostSoundFileAccess();
