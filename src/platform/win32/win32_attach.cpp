/*
 * Holds the module's path record, clock and log writer, which other code reaches through the small
 * accessors here. win32AttachSetup fills them in a fixed order: the paths from the module's file
 * name, then the clock, then the log writer, which takes the paths and stamps its time through the
 * clock. win32HostTargets bundles the log with the tick and startup functions for its caller.
 */
#include "win32_platform.h"

#include "host/clock.h"
#include "host/log.h"
#include "host/tick.h"

namespace {

ModulePaths gPaths;
ModuleClock gClock;
LogWriter gLog;

int64_t counterFrequency() {
    LARGE_INTEGER frequency;
    return QueryPerformanceFrequency(&frequency) ? frequency.QuadPart : 0;
}

int64_t counterValue() {
    LARGE_INTEGER value;
    return QueryPerformanceCounter(&value) ? value.QuadPart : 0;
}

uint32_t tickCountMs() { return GetTickCount(); }

void yieldProcessor() { Sleep(0); }

const ClockSource kWin32Clock = {counterFrequency, counterValue, tickCountMs};

}  // namespace

bool win32PinModule(HMODULE module) {
    HMODULE pinned = nullptr;
    // The address flag makes Windows read the second argument as an address inside the module, not
    // as a name.
    return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                              reinterpret_cast<LPCSTR>(module), &pinned) != 0;
}

void win32AttachSetup(HMODULE module) {
    char fileName[kPathCapacity] = {};
    const DWORD length = GetModuleFileNameA(module, fileName, kPathCapacity);
    composeModulePaths(gPaths, fileName, length);
    startModuleClock(gClock, &kWin32Clock);
    initLogWriter(gLog, &win32FileOps(), &gPaths, win32NowMs, yieldProcessor);
}

ModulePaths& win32ModulePaths() { return gPaths; }

uint32_t win32NowMs() { return moduleNowMs(gClock); }

void win32Log(const char* text) { writeLogLine(gLog, text); }

uint32_t win32LogLinesLost() { return logLinesLost(gLog); }

HostTargets win32HostTargets() {
    return HostTargets{win32Log, runScriptTick, runOneTimeStartup, &processStartupState()};
}
