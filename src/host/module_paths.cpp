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
// Differs from every other name in its first character, so that it stays a
// name of its own at any depth that leaves room for one character.
const char kShortStatusTempFileName[] = "~Skyvette.tmp";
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

void clearPath(PathText& path) { path.builder(); }

// See composeModulePaths: what the plug-in writes never lands on a file it
// needs otherwise.
void resolveCutPathCollisions(ModulePaths& paths) {
    const char* settings = paths.settingsFile.c_str();
    if (pathsCollide(paths.logFile.c_str(), settings)) clearPath(paths.logFile);
    if (pathsCollide(paths.statusFile.c_str(), settings) || pathsCollide(paths.statusFile.c_str(), paths.logFile.c_str())) {
        clearPath(paths.statusFile);
    }
    const auto tempCollides = [&paths, settings] {
        const char* temp = paths.statusTempFile.c_str();
        return pathsCollide(temp, paths.statusFile.c_str()) || pathsCollide(temp, settings) ||
               pathsCollide(temp, paths.logFile.c_str());
    };
    if (tempCollides()) composeModulePath(paths, paths.statusTempFile, kShortStatusTempFileName);
    if (tempCollides() || paths.statusFile.empty()) {
        clearPath(paths.statusFile);
        clearPath(paths.statusTempFile);
    }
}

}  // namespace

void composeModulePaths(ModulePaths& paths, const char* moduleFileName, uint32_t queryLength) {
    TextBuilder directory = paths.moduleDirectory.builder();
    if (moduleFileName && queryLength > 0 && queryLength < kPathCapacity) {
        const uint32_t length = textLength(moduleFileName, queryLength);
        directory.appendBytes(moduleFileName, directoryLength(moduleFileName, length));
    }
    for (const PathEntry& entry : kAttachPaths) composeModulePath(paths, paths.*entry.path, entry.fileName);
    resolveCutPathCollisions(paths);
}

bool pathsCollide(const char* a, const char* b) { return a && b && a[0] != 0 && equalsIgnoreCase(a, b); }

void composeModulePath(const ModulePaths& paths, PathText& out, const char* fileName) {
    out.builder().append(paths.moduleDirectory.c_str()).append(fileName);
}

void composeOldLogPath(ModulePaths& paths) { composeModulePath(paths, paths.oldLogFile, kOldLogFileName); }

void composeSoundFolderPath(ModulePaths& paths) { composeModulePath(paths, paths.soundFolder, kSoundFolderName); }
