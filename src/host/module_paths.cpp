#include "host/module_paths.h"

namespace {

struct PathEntry {
    PathText ModulePaths::*path;
    const char* fileName;
};

// The paths composed at attach time, in the order they are composed. The old
// log and the sound folder are composed later, when first needed.
const PathEntry kAttachPaths[] = {
    {&ModulePaths::settingsFile, "Skyvette.ini"},
    {&ModulePaths::logFile, "Skyvette.log"},
    {&ModulePaths::statusFile, "Skyvette.status.json"},
    {&ModulePaths::statusTempFile, "Skyvette.status.json.tmp"},
    {&ModulePaths::helmInputIni, "HelmInput.ini"},
    {&ModulePaths::harborCoreIni, "HarborCore.ini"},
    {&ModulePaths::padRelayStatus, "PadRelay.status.json"},
};

const char kOldLogFileName[] = "Skyvette.log.old";
const char kSoundFolderName[] = "Skyvette\\sfx\\";

// Length of the directory part of `fileName` (through its last separator),
// 0 when it holds none.
uint32_t directoryLength(const char* fileName, uint32_t length) {
    uint32_t directory = 0;
    for (uint32_t i = 0; i < length; ++i) {
        if (fileName[i] == '\\' || fileName[i] == '/') directory = i + 1;
    }
    return directory;
}

}  // namespace

void composeModulePaths(ModulePaths& paths, const char* moduleFileName, uint32_t queryLength) {
    TextBuilder directory = paths.moduleDirectory.builder();
    if (moduleFileName && queryLength > 0 && queryLength < kPathCapacity) {
        const uint32_t length = textLength(moduleFileName, queryLength);
        directory.appendBytes(moduleFileName, directoryLength(moduleFileName, length));
    }
    for (const PathEntry& entry : kAttachPaths) composeModulePath(paths, paths.*entry.path, entry.fileName);
}

void composeModulePath(const ModulePaths& paths, PathText& out, const char* fileName) {
    out.builder().append(paths.moduleDirectory.c_str()).append(fileName);
}

void composeOldLogPath(ModulePaths& paths) { composeModulePath(paths, paths.oldLogFile, kOldLogFileName); }

void composeSoundFolderPath(ModulePaths& paths) { composeModulePath(paths, paths.soundFolder, kSoundFolderName); }
