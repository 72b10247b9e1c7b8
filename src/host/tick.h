// The one-time start-up and the per-frame tick of the script thread.
#pragma once

#include <atomic>
#include <cstdint>

struct PlatformServices;

enum StartupState : int32_t {
    kStartupNotStarted = 0,
    kStartupRunning = 1,
    kStartupDone = 2,
};

// The start-up state word of this process, changed only atomically: whichever
// of InitializeASI and the first tick changes it from 0 to 1 runs the start-up.
std::atomic<int32_t>& processStartupState();

// Fills the platform services table. The platform registers its filler when
// the module is attached (the Win32 layer, or the in-process simulated game);
// the start-up calls it through fillPlatformServices.
using PlatformServicesFiller = void (*)(PlatformServices* services);
void setPlatformServicesFiller(PlatformServicesFiller filler);
// Empties every slot, then lets the registered filler (if any) fill its slots.
void fillPlatformServices(PlatformServices* services);

// The one-time start-up, run by the caller that won the start-up word.
void runOneTimeStartup();

// The tick: called once per game frame through the thread object's entry 0.
void runScriptTick();
