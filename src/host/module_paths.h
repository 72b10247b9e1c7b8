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
    PathText statusTempFile;      // "Skyvette.status.json.tmp"; "~Skyvette.tmp" when that is cut to the status file's name
    PathText helmInputIni;        // driving-controls companion settings
    PathText harborCoreIni;       // host companion settings
    PathText padRelayStatus;      // Switch companion status
    PathText soundFolder;         // "Skyvette\sfx\", composed when the sound engine starts
};

// Composes every attach-time path from the module's own file name as the
// module-name query wrote it. `queryLength` is the query's result: 0 (failed)
// or kPathCapacity and above (cut off) leave the module directory empty.
//
// Names cut at 259 characters can become one file. Then nothing the plug-in
// writes may land on a file it needs otherwise: a status temporary file cut
// to the status file's name takes the short name "~Skyvette.tmp"; a log or
// status file cut to the settings file's name (or the status file to the
// log's) is left empty and never written, so the settings are never
// overwritten. The old log is checked against the log when it is composed.
void composeModulePaths(ModulePaths& paths, const char* moduleFileName, uint32_t queryLength);

// Two paths that name one file: equal without regard to ASCII letter case
// (as Windows compares names), and not empty.
bool pathsCollide(const char* a, const char* b);

// Module directory + `fileName`, cut at 259 characters.
void composeModulePath(const ModulePaths& paths, PathText& out, const char* fileName);

void composeOldLogPath(ModulePaths& paths);
void composeSoundFolderPath(ModulePaths& paths);
