// The file paths beside the plug-in module, composed once when the module is
// attached. Every file the plug-in reads or writes on its own is named here.
#pragma once

#include <cstdint>

#include "base/text.h"

// 259 characters and a terminating zero: the Windows limit for a plain path.
constexpr uint32_t kPathCapacity = 260;
using PathText = FixedText<kPathCapacity>;

struct ModulePaths {
    PathText moduleDirectory;     // module file name up to and including its last "\" or "/"; "" = current directory
    PathText settingsFile;        // "Skyvette.ini"
    PathText logFile;             // "Skyvette.log"
    PathText oldLogFile;          // "Skyvette.log.old", composed when the log is rotated
    PathText statusFile;          // "Skyvette.status.json"
    PathText statusTempFile;      // "Skyvette.status.json.tmp"
    PathText helmInputIni;        // driving-controls companion settings
    PathText harborCoreIni;       // host companion settings
    PathText padRelayStatus;      // Switch companion status
    PathText soundFolder;         // "Skyvette\sfx\", composed when the sound engine starts
};

// Composes every attach-time path from the module's own file name as the
// module-name query wrote it. `queryLength` is the query's result: 0 (failed)
// or kPathCapacity and above (cut off) leave the module directory empty.
void composeModulePaths(ModulePaths& paths, const char* moduleFileName, uint32_t queryLength);

// Module directory + `fileName`, cut at 259 characters.
void composeModulePath(const ModulePaths& paths, PathText& out, const char* fileName);

void composeOldLogPath(ModulePaths& paths);
void composeSoundFolderPath(ModulePaths& paths);
