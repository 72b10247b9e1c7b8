// The simulated world inside the ScriptHook.dll double (variant "world"): the
// same world, natives and built-in scenarios the in-process host runs, served
// to the real Skyvette.asi under Wine.
//
// SHD_WorldStart sets a scenario's world up and registers every native the
// world serves in the double's registry (by name and by hash, as the world's
// availability says). SHD_WorldRun plays the timeline on the calling thread
// (the game's script thread): each frame the world steps, the frame is paced
// to real time (the plug-in's clock is the performance counter), and every
// registered script thread is ticked once. Pad 0 reaches the plug-in through
// the world's pad module (testhost/worldpad, xinput1_3.dll in the game
// folder), which is handed the world's pad before every tick. Keys cannot
// reach it: without a display the plug-in's GetAsyncKeyState reads nothing,
// so the built-in scenarios use the pad.
//
// The checks read the plug-in's files in the current folder (the game
// folder): "Skyvette.log" for log checks, "Skyvette.status.json" for status
// checks. The flight mode comes from the plug-in's SV_GetState export when it
// has one; without it the mode checks are skipped and the track's mode is
// unknown.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "input/pad_state.h"
#include "script_hook_double.h"
#include "sim/frame_step.h"
#include "sim/host/track_files.h"
#include "sim/native_table.h"
#include "sim/scenario/builtin_scenarios.h"
#include "status/text.h"

extern "C" int SHD_RegisterNative(const char* name, uint32_t hash, NativeFunction function);
extern "C" uint32_t SHD_RunFrames(uint32_t frames, ShdFrameReport* report);

namespace {

constexpr uint32_t kMaxTrackSamples = 65536;  // 24 s at 60 fps is 1,440
constexpr uint32_t kFileCaptureBytes = 1u << 20;
constexpr uint32_t kStateBytes = 256;

const char kLogFile[] = "Skyvette.log";
const char kStatusFile[] = "Skyvette.status.json";

sim::World gWorld;
const sim::BuiltinScenario* gScenario = nullptr;
sim::TrackSample gSamples[kMaxTrackSamples];
sim::TrackRecorder gTrack{gSamples, kMaxTrackSamples, 0, 0};
sim::ScenarioResult gResult;

// Real-time pacing of the frames.
LARGE_INTEGER gFrequency;
LARGE_INTEGER gRunStart;
double gScenarioS = 0.0;  // [s] scenario time at the end of the frame being run
double gLateS = 0.0;      // [s] the schedule has moved on by, for late frames

// ---- The plug-in's files, re-read when they have grown ---------------------

struct FileCapture {
    const char* name;
    uint64_t size = ~0ull;  // the size read last time
    uint32_t length = 0;
    char text[kFileCaptureBytes] = {};
};
FileCapture gLog{kLogFile};
FileCapture gStatus{kStatusFile};

uint64_t fileSize(const char* name) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(name, GetFileExInfoStandard, &data)) return 0;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The status file is replaced whole, often at the same size: `always` re-reads.
const char* captured(FileCapture& capture, bool always) {
    const uint64_t size = fileSize(capture.name);
    if (!always && size == capture.size) return capture.text;
    capture.size = size;
    capture.length = 0;
    capture.text[0] = 0;
    FILE* file = std::fopen(capture.name, "rb");
    if (!file) return capture.text;
    capture.length = static_cast<uint32_t>(std::fread(capture.text, 1, kFileCaptureBytes - 1, file));
    capture.text[capture.length] = 0;
    std::fclose(file);
    return capture.text;
}

// Lines of the log whose text contains the fragment.
uint32_t logCount(void*, const char* fragment) {
    const uint32_t length = fragment ? textLength(fragment) : 0;
    if (length == 0) return 0;
    uint32_t count = 0;
    for (const char* line = captured(gLog, false); *line;) {
        const char* end = std::strchr(line, '\n');
        if (!end) end = line + std::strlen(line);
        for (const char* at = line; at + length <= end; ++at) {
            if (std::memcmp(at, fragment, length) != 0) continue;
            ++count;
            break;
        }
        line = *end ? end + 1 : end;
    }
    return count;
}

bool logContains(void* context, const char* fragment) { return logCount(context, fragment) > 0; }

bool statusContains(void*, const char* fragment) {
    return fragment && std::strstr(captured(gStatus, true), fragment) != nullptr;
}

// ---- The flight mode from SV_GetState, when the plug-in exports it -------

using GetState = int(__cdecl*)(char* buffer, int capacity);

GetState stateExport() {
    HMODULE plugin = GetModuleHandleA("Skyvette.asi");
    return plugin ? reinterpret_cast<GetState>(reinterpret_cast<void*>(GetProcAddress(plugin, "SV_GetState"))) : nullptr;
}

int32_t flightModeFromState(void*) {
    const GetState getState = stateExport();
    if (!getState) return -1;
    char state[kStateBytes] = {};
    getState(state, sizeof state);
    const char* flight = std::strstr(state, ";flight=");
    if (!flight) return -1;
    flight += 8;
    const sim::ModeNames modes = sim::pluginModeNames();
    for (uint32_t mode = 0; mode < modes.count; ++mode) {
        const uint32_t length = textLength(modes.names[mode]);
        if (std::strncmp(flight, modes.names[mode], length) == 0 && (flight[length] == ';' || flight[length] == 0))
            return static_cast<int32_t>(mode);
    }
    return -1;
}

// ---- The frames ------------------------------------------------------------

double secondsSinceRunStart() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart - gRunStart.QuadPart) / static_cast<double>(gFrequency.QuadPart);
}

// Waits until real time has caught up with the end of this frame. A frame
// that comes late (Wine busy, the machine loaded) does not make the next ones
// hurry: the schedule moves on by the delay, as a game's hitch would, so that
// the times the plug-in reads between two inputs never shrink.
constexpr double kLateSlackS = 0.004;

void paceTo(double scenarioS) {
    const double lateS = secondsSinceRunStart() - scenarioS;
    if (lateS > kLateSlackS) {
        gRunStart.QuadPart += static_cast<LONGLONG>(lateS * static_cast<double>(gFrequency.QuadPart));
        gLateS += lateS;
        return;
    }
    for (;;) {
        const double aheadS = scenarioS - secondsSinceRunStart();
        if (aheadS <= 0.0) return;
        Sleep(aheadS > 0.002 ? 1 : 0);
    }
}

// The world's pad module, when the game folder has it (its WorldPadSet export).
using WorldPadSet = void (*)(const PadState* state, int connected);

void forwardPad() {
    HMODULE module = GetModuleHandleA("xinput1_3.dll");
    const auto padSet =
        module ? reinterpret_cast<WorldPadSet>(reinterpret_cast<void*>(GetProcAddress(module, "WorldPadSet"))) : nullptr;
    if (!padSet) return;
    PadState state;
    const bool connected = sim::readPadAsXInput(gWorld.devices, 0, &state) == 0;
    padSet(connected ? &state : nullptr, connected ? 1 : 0);
}

void tickThreads(void*, sim::World&, float frameS) {
    gScenarioS += frameS;
    paceTo(gScenarioS);
    forwardPad();
    SHD_RunFrames(1, nullptr);
}

int gNativesBy = kShdNativesByNameAndHash;

void registerWorldNatives() {
    for (uint32_t i = 0; i < sim::nativeCount(); ++i) {
        const sim::NativeDef& def = sim::nativeDef(i);
        const char* name = sim::resolveNativeByName(def.name) ? def.name : nullptr;
        uint32_t hash = sim::resolveNativeByHash(def.hash) ? def.hash : 0;
        if (gNativesBy == kShdNativesByHashOnly || (gNativesBy == kShdNativesAlternating && i % 2 == 1)) {
            name = nullptr;
        } else if (gNativesBy == kShdNativesAlternating) {
            hash = 0;
        }
        if (name || hash) SHD_RegisterNative(name, hash, sim::nativeEntry(i));
    }
}

}  // namespace

extern "C" {

int SHD_WorldStart(const char* scenarioName) {
    gScenario = sim::findBuiltinScenario(scenarioName);
    if (!gScenario) return 0;
    sim::setUpScenarioWorld(gWorld, *gScenario);
    sim::setCurrentWorld(&gWorld);
    forwardPad();  // the plug-in's start-up may already look for a pad
    static bool registered = false;
    if (!registered) registerWorldNatives();
    registered = true;
    return 1;
}

void SHD_WorldNativesBy(int mode) { gNativesBy = mode; }

const char* SHD_WorldSettings() { return gScenario ? gScenario->settings : nullptr; }

uint32_t SHD_WorldRun(ShdWorldReport* report) {
    ShdWorldReport local = {};
    if (gScenario) {
        sim::ScenarioHooks hooks;
        hooks.tick = tickThreads;
        hooks.logContains = logContains;
        hooks.logCount = logCount;
        hooks.statusContains = statusContains;
        if (stateExport()) hooks.flightMode = flightModeFromState;
        QueryPerformanceFrequency(&gFrequency);
        QueryPerformanceCounter(&gRunStart);
        gScenarioS = 0.0;
        gLateS = 0.0;
        gTrack.count = 0;
        gTrack.dropped = 0;
        sim::runScenario(gWorld, gScenario->scenario, hooks, &gTrack, gResult);
        local.ran = 1;
        local.frames = gResult.frames;
        local.checks = gScenario->scenario.checkCount;
        local.passed = gResult.passed ? 1 : 0;
        local.completed = gResult.stop == sim::ScenarioStop::Completed ? 1 : 0;
        local.realSeconds = secondsSinceRunStart() + gLateS;
        local.scenarioSeconds = gResult.endS;
        local.misuse = gWorld.diag.misuseCount;
    }
    if (report) *report = local;
    return local.frames;
}

int SHD_WorldDescribeCheck(uint32_t index, char* buffer, uint32_t capacity) {
    if (!gScenario || index >= gScenario->scenario.checkCount || !buffer || capacity == 0) return -1;
    TextBuilder text(buffer, capacity);
    sim::describeCheck(gScenario->scenario, gResult, index, text);
    return static_cast<int>(text.length);
}

int SHD_WorldWriteTrack(const char* csvPath, const char* svgPath) {
    if (!gScenario || !csvPath || !svgPath) return 0;
    char title[128];
    TextBuilder(title, sizeof title).append("Skyvette under Wine: ").append(gScenario->name);
    return sim::writeTrackFiles(gTrack, sim::pluginModeNames(), title, csvPath, svgPath) ? 1 : 0;
}

}  // extern "C"
