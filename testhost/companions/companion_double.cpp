// A companion module double for the Wine tests, built once per companion
// name (HelmInput.asi, HarborCore.asi, PadRelay.asi, HushRide.asi,
// SlimPanel.asi) and once more without the HC_ exports (the "bare" build).
// It answers the family's exports with values a test sets through
// TestCompanionSet, records the overlay frames it is handed, and sends
// SV_Command to Skyvette.asi from threads of its own, several at once, as
// other modules would.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

volatile LONG gMenuAnswer = 1;
volatile LONG gPromptAnswer = 0;
volatile LONG gOverlayAnswer = 1;

// The overlay frames handed over: how many, and what the last one held.
LONG gOverlayCalls = 0;
uint32_t gLastSize = 0;
uint32_t gLastItems = 0;
char gLastFirstText[32] = {};

// ---- Commands from several threads ----------------------------------------

constexpr int kMaxThreads = 8;
constexpr int kMaxCommands = 8;
constexpr DWORD kRetryLimitMs = 20000;  // a retrying sender gives up after this long

using SvCommand = int(__cdecl*)(const char* text);

struct Flood {
    SvCommand command = nullptr;
    int threads = 0;
    int perThread = 0;
    bool retry = false;
    char names[kMaxCommands][40] = {};
    int nameCount = 0;
    volatile LONG accepted[kMaxCommands] = {};
    volatile LONG refused = 0;
    volatile LONG gaveUp = 0;
    volatile LONG calls = 0;   // SV_Command calls that returned
    volatile LONG stop = 0;    // asked to stop before the count is sent
    volatile LONG ready = 0;
    HANDLE handles[kMaxThreads] = {};
};
Flood gFlood;

DWORD WINAPI sendCommands(LPVOID parameter) {
    const int index = static_cast<int>(reinterpret_cast<INT_PTR>(parameter));
    const int name = index % gFlood.nameCount;
    // All threads start together, so that their calls overlap.
    InterlockedIncrement(&gFlood.ready);
    while (gFlood.ready < gFlood.threads) Sleep(0);
    const DWORD start = GetTickCount();
    for (int i = 0; i < gFlood.perThread && !gFlood.stop; ++i) {
        for (;;) {
            const int queued = gFlood.command(gFlood.names[name]);
            InterlockedIncrement(&gFlood.calls);
            if (queued == 1) {
                InterlockedIncrement(&gFlood.accepted[name]);
                break;
            }
            InterlockedIncrement(&gFlood.refused);
            if (!gFlood.retry) break;
            if (GetTickCount() - start > kRetryLimitMs) {
                InterlockedIncrement(&gFlood.gaveUp);
                return 0;
            }
            Sleep(0);
        }
    }
    return 0;
}

}  // namespace

extern "C" {

#ifndef COMPANION_BARE
__declspec(dllexport) int HC_GetMenuStateV1() { return gMenuAnswer; }

__declspec(dllexport) int HC_GetInputPromptStateV1() { return gPromptAnswer; }

__declspec(dllexport) int HC_SetOverlayV1(const void* frame) {
    ++gOverlayCalls;
    if (frame) {
        const uint8_t* bytes = static_cast<const uint8_t*>(frame);
        std::memcpy(&gLastSize, bytes, 4);
        std::memcpy(&gLastItems, bytes + 4, 4);
        // The first item's text, at 8 + 24 (at most 31 characters and a zero).
        std::memcpy(gLastFirstText, bytes + 8 + 24, sizeof gLastFirstText);
        gLastFirstText[sizeof gLastFirstText - 1] = 0;
    }
    return gOverlayAnswer;
}
#endif

// "menu", "prompt" or "overlay": the answer of that export.
__declspec(dllexport) int TestCompanionSet(const char* key, int value) {
    if (std::strcmp(key, "menu") == 0) return InterlockedExchange(&gMenuAnswer, value), 1;
    if (std::strcmp(key, "prompt") == 0) return InterlockedExchange(&gPromptAnswer, value), 1;
    if (std::strcmp(key, "overlay") == 0) return InterlockedExchange(&gOverlayAnswer, value), 1;
    return 0;
}

__declspec(dllexport) int TestCompanionReport(char* buffer, int capacity) {
    return std::snprintf(buffer, capacity, "menu=%ld prompt=%ld overlay-calls=%ld size=%u items=%u text=%s",
                         gMenuAnswer, gPromptAnswer, gOverlayCalls, gLastSize, gLastItems, gLastFirstText);
}

// Starts `threads` threads that each send `perThread` commands through
// Skyvette.asi's SV_Command; thread t sends the (t mod n)-th of the
// '+'-separated `names`. With `retry` a refused command is sent again until
// it gets in. 0 when Skyvette.asi or its export is missing.
__declspec(dllexport) int TestCommandFloodStart(int threads, int perThread, int retry, const char* names) {
    HMODULE plugin = GetModuleHandleA("Skyvette.asi");
    gFlood = Flood{};
    gFlood.command = plugin ? reinterpret_cast<SvCommand>(reinterpret_cast<void*>(GetProcAddress(plugin, "SV_Command")))
                            : nullptr;
    if (!gFlood.command || threads < 1 || threads > kMaxThreads || !names) return 0;
    for (const char* at = names; *at && gFlood.nameCount < kMaxCommands; ++gFlood.nameCount) {
        const char* end = std::strchr(at, '+');
        const size_t length = end ? static_cast<size_t>(end - at) : std::strlen(at);
        std::snprintf(gFlood.names[gFlood.nameCount], sizeof gFlood.names[0], "%.*s", static_cast<int>(length), at);
        at += length + (end ? 1 : 0);
    }
    if (gFlood.nameCount == 0) return 0;
    gFlood.threads = threads;
    gFlood.perThread = perThread;
    gFlood.retry = retry != 0;
    for (int t = 0; t < threads; ++t) {
        gFlood.handles[t] = CreateThread(nullptr, 0, sendCommands, reinterpret_cast<LPVOID>(static_cast<INT_PTR>(t)), 0,
                                         nullptr);
    }
    return 1;
}

// The SV_Command calls that have returned so far; with `stop` the senders
// are also asked to stop at their next call.
__declspec(dllexport) int TestCommandFloodCalls(int stop) {
    if (stop) InterlockedExchange(&gFlood.stop, 1);
    return gFlood.calls;
}

// Waits for the senders; "NAME=ACCEPTED ... refused=R gave-up=G".
__declspec(dllexport) int TestCommandFloodWait(char* buffer, int capacity) {
    for (int t = 0; t < gFlood.threads; ++t) {
        if (!gFlood.handles[t]) continue;
        WaitForSingleObject(gFlood.handles[t], INFINITE);
        CloseHandle(gFlood.handles[t]);
        gFlood.handles[t] = nullptr;
    }
    int length = 0;
    for (int n = 0; n < gFlood.nameCount && length < capacity; ++n) {
        length += std::snprintf(buffer + length, capacity - length, "%s=%ld ", gFlood.names[n], gFlood.accepted[n]);
    }
    if (length < capacity) {
        length += std::snprintf(buffer + length, capacity - length, "refused=%ld gave-up=%ld", gFlood.refused,
                                gFlood.gaveUp);
    }
    return length;
}

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
