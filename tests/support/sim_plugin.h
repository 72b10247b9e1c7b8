// The plug-in in the simulated world, in-process, for the allocation check
// and the benchmark: the world's natives through the hook's resolvers, and
// platform services that keep the log and the status file in fixed buffers
// (nothing here allocates, so any allocation counted is the plug-in's).
//
// One game frame is stepWorldFrame (the game) followed by runPluginTick
// (the hook ticking the plug-in), so that each can be measured alone.
#pragma once

#include <cstdint>
#include <cstring>

#include "host/context.h"
#include "host/host_binding.h"
#include "host/platform_services.h"
#include "host/tick.h"
#include "sim/frame_step.h"
#include "sim/native_table.h"
#include "sim/world.h"

namespace sim_plugin {

struct Files {
    const char* settings = nullptr;  // Skyvette.ini, null when absent
    uint32_t logLines = 0;
    uint32_t sessionsStarted = 0;  // "Entered Skyvette" lines
    uint32_t sessionsEnded = 0;    // "Left Skyvette" lines
    uint32_t reloads = 0;          // "Config reloaded" lines
    uint32_t statusWrites = 0;
    char lastLog[256] = {};
    char status[8200] = {};
    uint32_t statusLength = 0;
};

inline sim::World* gWorld = nullptr;
inline Files* gFiles = nullptr;

inline uint32_t nowMs() { return static_cast<uint32_t>(gWorld->frame.realTimeMs); }
inline void logLine(const char* text) {
    ++gFiles->logLines;
    gFiles->sessionsStarted += std::strncmp(text, "Entered Skyvette", 16) == 0;
    gFiles->sessionsEnded += std::strncmp(text, "Left Skyvette", 13) == 0;
    gFiles->reloads += std::strncmp(text, "Config reloaded", 15) == 0;
    TextBuilder(gFiles->lastLog, sizeof gFiles->lastLog).append(text);
}
inline void writeStatus(const char* bytes, uint32_t length) {
    ++gFiles->statusWrites;
    if (length >= sizeof gFiles->status) length = sizeof gFiles->status - 1;
    std::memcpy(gFiles->status, bytes, length);
    gFiles->status[length] = 0;
    gFiles->statusLength = length;
}
inline int32_t readSettings(char* buffer, int32_t capacity) {
    if (!gFiles->settings || capacity <= 0) return -1;
    TextBuilder text(buffer, static_cast<uint32_t>(capacity));
    text.append(gFiles->settings);
    return static_cast<int32_t>(text.length);
}
inline int32_t readLiveSerial() {
    const char* at = gFiles->settings ? std::strstr(gFiles->settings, "Serial=") : nullptr;
    int32_t value = 0;
    if (at)
        for (const char* p = at + 7; *p >= '0' && *p <= '9'; ++p) value = value * 10 + (*p - '0');
    return value;
}
inline void fillServices(PlatformServices* services) {
    services->nowMs = nowMs;
    services->log = logLine;
    services->writeStatusFile = writeStatus;
    services->readSettingsFile = readSettings;
    services->readLiveSerial = readLiveSerial;
}

inline void* byName(const char* name) { return reinterpret_cast<void*>(sim::resolveNativeByName(name)); }
inline void* byHash(uint32_t hash) { return reinterpret_cast<void*>(sim::resolveNativeByHash(hash)); }

// A fresh plug-in bound to `world`, which becomes the current world.
inline void startPlugin(sim::World& world, Files& files) {
    gWorld = &world;
    gFiles = &files;
    sim::setCurrentWorld(&world);
    resetProcessContext();
    setPlatformServicesFiller(fillServices);
    HostBinding& binding = processHostBinding();
    binding.nativeByName = byName;
    binding.nativeByHash = byHash;
    markScriptThreadRegistered(binding.threadId);
}

inline void stopPlugin() {
    HostBinding& binding = processHostBinding();
    binding.nativeByName = nullptr;
    binding.nativeByHash = nullptr;
    clearScriptThreadRecord(binding.threadId);
    setPlatformServicesFiller(nullptr);
    resetProcessContext();
    sim::setCurrentWorld(nullptr);
    gWorld = nullptr;
    gFiles = nullptr;
}

inline void stepWorldFrame(sim::World& world, float realDtS) { sim::stepWorld(world, realDtS); }
inline void runPluginTick() { runScriptTick(); }

// The standard ground with the player driving a Skyvette.
inline sim::Car* worldWithPlayerInCar(sim::World& world) {
    sim::resetWorld(world);
    sim::buildTestGround(world);
    return sim::spawnPlayerInCar(world, "skyvette", Vec3{0.0f, 0.0f, 0.0f}, 0.0f);
}

// Settings for runs without companion modules.
inline const char kRunSettings[] = "[Rules]\nRequireHostMenuState=0\n[Live]\nSerial=1\n";

}  // namespace sim_plugin
