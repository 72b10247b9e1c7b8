// The companion modules and their files: PlatformServices slots 8 to 12.
// The decisions live in src/companions/; this file only finds modules and
// reads files.
#include "win32_platform.h"

#include <atomic>
#include <cstring>

#include "companions/companion_modules.h"
#include "companions/pad_relay_mode.h"
#include "host/platform_services.h"

namespace {

const PlatformServices* gServices = nullptr;  // the table these slots were filled into (slot 19)
OverlayLink gOverlay;

// ---- Which companions may be loaded --------------------------------------
//
// The companions are looked for by name several times every tick. A
// module-handle query for a name that is not loaded is cheap on Windows, but
// under Wine it searches the DLL path on disk: about 0.9 ms each, 4 ms of
// every frame. The loader's notifications keep one bit per companion name
// that is set while a module of that name may be loaded; a name whose bit is
// clear is answered "not loaded" without a query. A set bit still goes through
// the query, which decides. Without the notifications every name is queried.

const char* const kWatchedNames[] = {
    companion_names::kHelmInput, companion_names::kHarborCore, companion_names::kPadRelay,
    companion_names::kHushRide,  companion_names::kHeritage,   companion_names::kSlimPanel,
};
constexpr uint32_t kWatchedCount = sizeof kWatchedNames / sizeof kWatchedNames[0];

// The loader's notification record (the layout the loader passes).
struct LoaderText {
    USHORT lengthBytes;
    USHORT capacityBytes;
    const wchar_t* text;
};
struct LoaderNotification {
    ULONG flags;
    const LoaderText* fullName;
    const LoaderText* baseName;
    void* base;
    ULONG imageBytes;
};
constexpr ULONG kLoaderModuleLoaded = 1;
constexpr ULONG kLoaderModuleUnloaded = 2;
using LoaderCallback = void(CALLBACK*)(ULONG reason, const LoaderNotification* data, void* context);
using RegisterNotification = LONG(NTAPI*)(ULONG flags, LoaderCallback callback, void* context, void** cookie);
using UnregisterNotification = LONG(NTAPI*)(void* cookie);

std::atomic<uint32_t> gMaybeLoaded{0};  // bit i: kWatchedNames[i] may be loaded
std::atomic<bool> gWatching{false};     // the bits are kept up to date
void* gWatchCookie = nullptr;
UnregisterNotification gUnregister = nullptr;

char asciiLower(wchar_t c) {
    return static_cast<char>(c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c);
}

bool sameName(const LoaderText& loaded, const char* name) {
    const uint32_t length = loaded.lengthBytes / sizeof(wchar_t);
    for (uint32_t i = 0; i < length; ++i) {
        const wchar_t c = loaded.text[i];
        if (name[i] == 0 || c > 0x7F || asciiLower(c) != asciiLower(static_cast<unsigned char>(name[i]))) return false;
    }
    return name[length] == 0;
}

// Called by the loader, with its lock held, on whatever thread loads or unloads.
void CALLBACK onLoaderNotification(ULONG reason, const LoaderNotification* data, void*) {
    if (data == nullptr || data->baseName == nullptr || data->baseName->text == nullptr) return;
    for (uint32_t i = 0; i < kWatchedCount; ++i) {
        if (!sameName(*data->baseName, kWatchedNames[i])) continue;
        if (reason == kLoaderModuleLoaded) gMaybeLoaded.fetch_or(1u << i);
        if (reason == kLoaderModuleUnloaded) gMaybeLoaded.fetch_and(~(1u << i));
    }
}

void startModuleWatch() {
    if (gWatchCookie != nullptr) return;
    HMODULE loader = GetModuleHandleA("ntdll.dll");
    if (loader == nullptr) return;
    const auto registerNotification =
        reinterpret_cast<RegisterNotification>(reinterpret_cast<void*>(GetProcAddress(loader, "LdrRegisterDllNotification")));
    gUnregister = reinterpret_cast<UnregisterNotification>(
        reinterpret_cast<void*>(GetProcAddress(loader, "LdrUnregisterDllNotification")));
    if (registerNotification == nullptr || gUnregister == nullptr) return;
    if (registerNotification(0, onLoaderNotification, nullptr, &gWatchCookie) != 0) {
        gWatchCookie = nullptr;
        return;
    }
    // Registered first, so a module that loads now is caught by one or the other.
    for (uint32_t i = 0; i < kWatchedCount; ++i)
        if (GetModuleHandleA(kWatchedNames[i]) != nullptr) gMaybeLoaded.fetch_or(1u << i);
    gWatching.store(true);
}

// False only when the name is watched and no module of that name is loaded.
bool mayBeLoaded(const char* name) {
    if (!gWatching.load(std::memory_order_acquire)) return true;
    for (uint32_t i = 0; i < kWatchedCount; ++i)
        if (std::strcmp(name, kWatchedNames[i]) == 0) return (gMaybeLoaded.load(std::memory_order_acquire) & (1u << i)) != 0;
    return true;
}

// GetModuleHandleEx without flags takes a reference and never loads.
void* acquireModule(const char* name) {
    if (!mayBeLoaded(name)) return nullptr;
    HMODULE module = nullptr;
    return GetModuleHandleExA(0, name, &module) ? module : nullptr;
}

void releaseModule(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }

void* findModule(const char* name) { return mayBeLoaded(name) ? GetModuleHandleA(name) : nullptr; }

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

void win32StopModuleWatch() {
    gWatching.store(false);
    if (gWatchCookie != nullptr && gUnregister != nullptr) gUnregister(gWatchCookie);
    gWatchCookie = nullptr;
}

void fillWin32CompanionServices(PlatformServices* services) {
    startModuleWatch();
    gServices = services;
    services->readCompanionIni = win32ReadCompanionIni;
    services->getInputPromptState = win32GetInputPromptState;
    services->setOverlay = win32SetOverlay;
    services->readPadRelayMode = win32ReadPadRelayMode;
    services->queryMenuState = win32QueryMenuState;
}
