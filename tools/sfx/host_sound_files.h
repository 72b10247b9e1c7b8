// The sound bank's file reading on the host (POSIX open, fstat and read), for
// the `skyvette` tool.
#pragma once

#include "sound/sound_bank.h"

const SoundFileAccess& posixSoundFileAccess();
