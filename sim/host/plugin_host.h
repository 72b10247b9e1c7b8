// The plug-in in the simulated world, in-process (host build only).
//
// This host plays, for the real start-up and tick of the portable core, the
// parts that on Windows the ASI loader, ScriptHook.dll and the Win32 layer
// play:
//   - the attach handler and InitializeASI, run through the core's own two
//     roads (runAttachRoad, runInitializeAsiRoad) against an in-process
//     script hook whose thread class, registration and native resolvers are
//     plain functions (the resolvers hand out the world's natives);
//   - the platform services table: nowMs from the world's clock
//     (deterministic: milliseconds of world time since the plug-in was
//     attached), the core's log writer and status-file replacement over
//     POSIX files, the settings file and its [Live] Serial read from the
//     game folder, the game image from the world, and the input sampler on a
//     device that reads the world's keyboard, pads and foreground window;
//   - the game's frame: the world steps, then the hook ticks the registered
//     script thread through the entry of its table of virtual functions.
//
// The game folder holds what the plug-in reads and writes beside itself:
// "Skyvette.ini", "Skyvette.log", "Skyvette.status.json".
//
// The input poller never runs on a thread of its own here: when [Input]
// PollMs asks for one, the host takes the poller's passes itself before each
// tick, at the times a poller started with the plug-in would have taken them
// on the world's clock. Runs stay deterministic either way.
//
// A game process holds one plug-in, and so does this host: it is a process
// singleton, like the plug-in's own context. After startPlugin nothing here
// allocates, so the plug-in's ticks can be checked for allocations.
//
//   sim::World world;                          // set up the ground, the car, the player
//   sim::writeGameFile(folder, "Skyvette.ini", settingsText);
//   sim::startPlugin(world, folder);           // attach and InitializeASI
//   for (int i = 0; i < 600; ++i) sim::runGameFrame(1.0f / 60.0f);
//   sim::stopPlugin();
#pragma once

#include <cstdint>

#include "sim/scenario/scenario.h"
#include "sim/world.h"

struct PlatformServices;

namespace sim {

constexpr uint32_t kLogCaptureBytes = 1u << 20;
constexpr uint32_t kStatusCaptureBytes = 16384;

// What the plug-in wrote, as the host saw it go by (the files have it too).
struct PluginOutput {
    uint32_t logLines = 0;
    uint32_t logBytes = 0;     // bytes of logText in use
    uint32_t logDropped = 0;   // lines that no longer fitted in logText
    char logText[kLogCaptureBytes] = {};  // every line's text in order, without its stamp, each ending in '\n'
    uint32_t statusWrites = 0;
    uint32_t statusLength = 0;
    char status[kStatusCaptureBytes] = {};  // the latest status file, zero-terminated (cut when longer)
};

enum class LoadOrder : uint8_t {
    HookFirst,    // the hook is loaded first: the attach handler binds, InitializeASI runs the start-up
    PluginFirst,  // the plug-in is loaded first: InitializeASI runs the start-up and binds
};

struct PluginHostOptions {
    LoadOrder order = LoadOrder::HookFirst;
    bool callInitializeAsi = true;  // false: no ASI loader call, the first tick runs the start-up
    // Observers a test may add, called after the file is written: every log
    // line's text, every status file. Null: none.
    void (*onLogLine)(const char* text) = nullptr;
    void (*onStatusFile)(const char* bytes, uint32_t length) = nullptr;
    // Fills more platform services after the host's own (a companion module
    // the world has, say); null: none.
    void (*moreServices)(PlatformServices* services) = nullptr;
    // The sound engine runs offline (sim/host/offline_audio.h) with the
    // sound pack in this folder; null: the game folder's "Skyvette/sfx/".
    const char* soundFolder = nullptr;
    bool offlineSound = true;  // false: no engine, sound stays off as before
};

// A fresh plug-in in `world` (which becomes the current world), with its files
// in `gameFolder` (created when missing): the process context, the binding,
// the start-up word and the input sampler start over, the attach handler
// runs, then InitializeASI. False when the folder cannot be made or its
// path is too long.
bool startPlugin(World& world, const char* gameFolder, const PluginHostOptions& options = {});

// Lets go of the world and the plug-in; the files stay.
void stopPlugin();

// One game frame of `realDtS` seconds: the world steps, then the hook ticks.
void runGameFrame(float realDtS);
// The hook's part of a frame alone, for a caller that stepped the world
// itself: the offline sound of the time since the last tick, the poller's
// passes that are due, then the tick of every registered script thread. A
// caller that steps the world without it is a game that stopped ticking.
void runPluginTick();
// The game reloads or shuts down: the hook destroys the script thread.
void destroyPluginThread();
bool pluginThreadRegistered();

const PluginOutput& pluginOutput();
bool pluginLogContains(const char* fragment);
// Lines logged since the start that contain `fragment`.
uint32_t pluginLogCount(const char* fragment);
bool pluginStatusContains(const char* fragment);
// The car session's flight mode (FlightMode), -1 without a session.
int32_t pluginFlightMode();
// [%] the car session's gas level, NaN without a session.
float pluginGasPercent();
// The water rescue's phase by the name the status file gives it ("IDLE",
// "POP", ...), as it stands now; null while no plug-in runs.
const char* pluginRescuePhase();
// [ms] the plug-in's nowMs now.
uint32_t pluginNowMs();
// The game folder's path with its trailing "/", "" while no plug-in runs.
const char* pluginGameFolder();

// Hooks that run a scenario's frames through the plug-in: its tick, its
// flight mode, its log and status file.
ScenarioHooks pluginScenarioHooks();

// Writes `folder`/`fileName` anew; false when it could not be written whole.
bool writeGameFile(const char* folder, const char* fileName, const char* text);

}  // namespace sim
