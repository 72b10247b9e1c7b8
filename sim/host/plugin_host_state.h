// The in-process host's own records, shared by its three parts: the host
// itself (plugin_host.cpp), the in-process script hook (in_process_hook.cpp)
// and the platform services with the input device (host_services.cpp).
#pragma once

#include <cstdint>

#include "host/host_binding.h"
#include "host/log.h"
#include "host/status_file.h"
#include "host/module_paths.h"
#include "sim/host/plugin_host.h"

struct InputSampler;
struct PlatformServices;

namespace sim {

constexpr uint32_t kHostSettingsBytes = 49152;  // what the plug-in's reader reads of the settings file
constexpr uint32_t kMaxPollerPassesPerFrame = 1000;  // a frame of 0.0667 s at 1 ms holds 67

// The poller thread the plug-in asked for, run by the host on the world's clock.
struct HostPoller {
    InputSampler* sampler = nullptr;  // the sampler given to the thread; null while none was started
    uint32_t nextPassMs = 0;          // [ms, nowMs] when the next pass is due
    bool inPass = false;              // nowMs reads passMs while a pass runs
    uint32_t passMs = 0;              // [ms, nowMs] of the running pass
};

// The in-process ScriptHook.dll: its registered threads.
constexpr uint32_t kHostMaxThreads = 4;
struct HostHook {
    bool loaded = false;                  // "ScriptHook.dll" is in the process
    void* threads[kHostMaxThreads] = {};  // registered thread objects
    uint32_t threadCount = 0;
    uint32_t baseTicks = 0;               // ticks that reached the hook's own entry 0
};

struct HostState {
    World* world = nullptr;
    PluginHostOptions options;
    double attachRealMs = 0.0;  // [ms] the world's real time when the plug-in was attached
    ModulePaths paths;
    LogWriter log;
    HostHook hook;
    HostPoller poller;
    PluginOutput output;
    char settingsScratch[kHostSettingsBytes];  // the settings file read for [Live] Serial
    StatusFileScratch statusScratch;           // the status file's previous bytes during an in-place rewrite
};

HostState& hostState();

// [ms] since the plug-in was attached, on the world's clock.
uint32_t hostNowMs();
// The log service: the core's log writer, and the copy for pluginOutput.
void hostLog(const char* text);

// Fills the platform services the way fillWin32PlatformServices does.
void fillHostPlatformServices(PlatformServices* services);
// Binds the process's input sampler to the world's device and forgets what
// an earlier run left in it (no poller thread runs in-process).
void resetHostInput();
void releaseHostInput();
// The poller's passes due up to nowMs, each at its own time.
void runDuePollerPasses();

// The script hook the core binds to, and the hook's side of a frame.
const ScriptHookAccess& inProcessHookAccess();
void tickRegisteredThreads();
void destroyRegisteredThreads();

}  // namespace sim
