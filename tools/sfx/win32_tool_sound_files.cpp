// The sound files in the Windows build of the tool: the plug-in's own
// Windows file access (CreateFile opens a name in any letter case).
#include "host_sound_files.h"
#include "win32_sound_files.h"

const SoundFileAccess& hostSoundFileAccess() { return win32SoundFileAccess(); }
