// The companion modules and their files: PlatformServices slots 8 to 12.
// The decisions live in src/companions/; this file only finds modules and
// reads files.
#include "win32_platform.h"

#include "companions/companion_modules.h"
#include "companions/pad_relay_mode.h"
#include "host/platform_services.h"

namespace {

const PlatformServices* gServices = nullptr;  // the table these slots were filled into (slot 19)
OverlayLink gOverlay;

// GetModuleHandleEx without flags takes a reference and never loads.
void* acquireModule(const char* name) {
    HMODULE module = nullptr;
    return GetModuleHandleExA(0, name, &module) ? module : nullptr;
}

void releaseModule(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }

void* findModule(const char* name) { return GetModuleHandleA(name); }

void* moduleProcedure(void* module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

bool readProcessMemory(uintptr_t address, void* destination, uint32_t length) {
    return win32ReadMemory(address, destination, length) == 1;
}

const CompanionModules kModules = {acquireModule, releaseModule, findModule, moduleProcedure, readProcessMemory};

bool isFile(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// [ms] a FILETIME (100 ns units since 1601) on the same scale as the clock.
int64_t fileTimeMs(const FILETIME& time) {
    const uint64_t ticks = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return static_cast<int64_t>(ticks / 10000u);
}

// A status file that exists, is no directory and was written within 10 s.
bool freshStatusFile(const char* path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return false;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return padRelayStatusFresh(fileTimeMs(data.ftLastWriteTime), fileTimeMs(now));
}

// At most kPadRelayReadBytes of the file; the count read, -1 when unreadable.
int32_t readHead(const char* path, char* buffer) { return readWholeFile(path, buffer, kPadRelayReadBytes); }

// A bare file name would send the profile reader to the Windows folder.
void profilePath(const PathText& path, PathText& out) {
    out.builder().append(win32ModulePaths().moduleDirectory.empty() ? ".\\" : "").append(path.c_str());
}

}  // namespace

int32_t win32ReadCompanionIni(int32_t* modeAtLaunch, int32_t* serial, int32_t* mode) {
    const ModulePaths& paths = win32ModulePaths();
    const PathText& chosen = isFile(paths.helmInputIni.c_str()) ? paths.helmInputIni : paths.harborCoreIni;
    if (!isFile(chosen.c_str())) return 0;
    PathText path;
    profilePath(chosen, path);
    const int32_t launch = static_cast<int32_t>(GetPrivateProfileIntA("Driving", "ModeAtLaunch", -1, path.c_str()));
    const int32_t live = static_cast<int32_t>(GetPrivateProfileIntA("Live", "Serial", 0, path.c_str()));
    const int32_t liveMode = static_cast<int32_t>(GetPrivateProfileIntA("Live", "Mode", -1, path.c_str()));
    if (modeAtLaunch) *modeAtLaunch = launch;
    if (serial) *serial = live;
    if (mode) *mode = liveMode;
    return 1;
}

int32_t win32GetInputPromptState() { return companionInputPromptState(kModules); }

int32_t win32SetOverlay(const OverlayFrame* frame) {
    return passOverlayFrame(gOverlay, kModules, win32NowMs(), win32Log, frame);
}

int32_t win32ReadPadRelayMode(int32_t* mode) {
    // The module's folder first, then the current directory.
    const char* const candidates[] = {win32ModulePaths().padRelayStatus.c_str(), "PadRelay.status.json"};
    for (const char* path : candidates) {
        if (!freshStatusFile(path)) continue;
        char head[kPadRelayReadBytes];
        const int32_t length = readHead(path, head);
        if (length < 0) continue;
        return scanPadRelayMode(head, static_cast<uint32_t>(length), mode) ? 1 : 0;
    }
    return 0;
}

MenuState* win32QueryMenuState(MenuState* out) {
    const bool switchPlatform = gServices && gServices->switchPlatform == 1;
    return queryCompanionMenuState(kModules, switchPlatform, out);
}

void fillWin32CompanionServices(PlatformServices* services) {
    gServices = services;
    services->readCompanionIni = win32ReadCompanionIni;
    services->getInputPromptState = win32GetInputPromptState;
    services->setOverlay = win32SetOverlay;
    services->readPadRelayMode = win32ReadPadRelayMode;
    services->queryMenuState = win32QueryMenuState;
}
