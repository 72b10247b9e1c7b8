// What the input sampler needs from the operating system: key state, the
// foreground-window check, module lookup for the pad probe, one thread and a
// sleep. The Win32 layer fills it with the Windows calls named below; the
// simulated game and the tests fill it with their own.
//
// Every slot may be empty: an empty key or focus slot reads every key as
// released, empty module slots leave the pad source "none", an empty thread
// slot means no poller thread.
#pragma once

#include <cstdint>

// The poller thread's body; it never returns.
using InputThreadEntry = void (*)(void* argument);

struct InputDevice {
    // nowMs clock (milliseconds since the module was attached).
    uint32_t (*nowMs)();
    // Non-zero while the key with this virtual-key code is down now
    // (GetAsyncKeyState is negative).
    int32_t (*keyDown)(int32_t virtualKey);
    // Non-zero when the foreground window exists and belongs to this process
    // (GetForegroundWindow, GetWindowThreadProcessId, GetCurrentProcessId).
    int32_t (*gameWindowFocused)();
    // The module of that file name when it is already loaded (GetModuleHandleA), else null.
    void* (*loadedModule)(const char* fileName);
    // Loads the module (LoadLibraryA); null when it cannot be loaded.
    void* (*loadModule)(const char* fileName);
    // The module's export of that name (GetProcAddress), else null.
    void* (*moduleExport)(void* module, const char* exportName);
    // Starts a thread running entry(argument) and lets go of its handle
    // (CreateThread, CloseHandle); non-zero when the thread runs.
    int32_t (*startThread)(InputThreadEntry entry, void* argument);
    // Sleeps the calling thread (Sleep).
    void (*sleepMs)(uint32_t milliseconds);
    // Appends one line to the log (the log service).
    void (*log)(const char* text);
};
