// SkyvetteWatch.asi: a small module that talks to Skyvette.asi through its
// exports. It waits until Skyvette.asi is loaded, reads the state string
// twice a second and writes each new one to SkyvetteWatch.log beside itself,
// and the first time it sees the player in the car with the HUD on, it turns
// the HUD off with the command "hud:off".
//
// Build (32-bit, like the game), for example with mingw-w64:
//   i686-w64-mingw32-g++ -O2 -mstackrealign -shared -static -o SkyvetteWatch.asi skyvette_watch.cpp
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

// The exports, with the C calling convention.
typedef int(__cdecl* GetStateFunction)(char* buffer, int capacity);
typedef int(__cdecl* CommandFunction)(const char* text);

char gLogPath[MAX_PATH] = "SkyvetteWatch.log";

void logLine(const char* text) {
    std::FILE* file = std::fopen(gLogPath, "a");
    if (file == nullptr) return;
    std::fprintf(file, "%s\n", text);
    std::fclose(file);
}

// True when the state string holds `key` with exactly `value` ("inCar", "1").
bool stateSays(const char* state, const char* key, const char* value) {
    char pair[64];
    std::snprintf(pair, sizeof pair, "%s=%s", key, value);
    const size_t length = std::strlen(pair);
    for (const char* at = state; *at != 0;) {
        const char* end = std::strchr(at, ';');
        if (end == nullptr) end = at + std::strlen(at);
        if (static_cast<size_t>(end - at) == length && std::strncmp(at, pair, length) == 0) return true;
        at = *end == ';' ? end + 1 : end;
    }
    return false;
}

DWORD WINAPI watch(LPVOID) {
    // A reference keeps Skyvette.asi loaded while its functions are in use.
    HMODULE skyvette = nullptr;
    while (!GetModuleHandleExA(0, "Skyvette.asi", &skyvette)) Sleep(250);
    const GetStateFunction getState =
        reinterpret_cast<GetStateFunction>(reinterpret_cast<void*>(GetProcAddress(skyvette, "SV_GetState")));
    const CommandFunction command =
        reinterpret_cast<CommandFunction>(reinterpret_cast<void*>(GetProcAddress(skyvette, "SV_Command")));
    if (getState == nullptr || command == nullptr) {
        logLine("Skyvette.asi has no SV_GetState or SV_Command");
        FreeLibrary(skyvette);
        return 0;
    }
    char state[256] = "";
    char last[256] = "";
    bool hudTurnedOff = false;
    for (;;) {
        // A null buffer asks for the whole length; a buffer gets at most its
        // capacity - 1 characters and a zero, and the count copied.
        const int whole = getState(nullptr, 0);
        const int copied = getState(state, static_cast<int>(sizeof state));
        if (copied < whole) logLine("the state string was cut");
        if (std::strcmp(state, last) != 0) {
            logLine(state);
            std::strcpy(last, state);
        }
        if (!hudTurnedOff && stateSays(state, "inCar", "1") && stateSays(state, "hud", "1")) {
            // 1: queued, carried out at the script thread's next tick.
            // 0: refused (the queue of 8 is full): try again on the next round.
            if (command("hud:off") == 1) {
                hudTurnedOff = true;
                logLine("sent hud:off");
            }
        }
        Sleep(500);
    }
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    DisableThreadLibraryCalls(module);
    // SkyvetteWatch.log beside this module.
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    char* dot = length > 0 && length < MAX_PATH ? std::strrchr(path, '.') : nullptr;
    if (dot != nullptr && static_cast<size_t>(dot - path) + 5 < sizeof path) {
        std::strcpy(dot, ".log");
        std::strcpy(gLogPath, path);
    }
    // The loader lock is held here: the work goes to a thread of its own.
    const HANDLE thread = CreateThread(nullptr, 0, watch, nullptr, 0, nullptr);
    if (thread != nullptr) CloseHandle(thread);
    return TRUE;
}
