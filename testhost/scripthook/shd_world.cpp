// The simulated world inside the ScriptHook.dll double (variant "world"): the
// same world, natives and built-in scenarios the in-process host runs, served
// to the real Skyvette.asi under Wine.
//
// SHD_WorldStart sets a scenario's world up and registers every native the
// world serves in the double's registry (by name and by hash, as the world's
// availability says). SHD_WorldRun plays the timeline on the calling thread
// (the game's script thread): each frame the world steps, the frame is paced
// to real time (the plug-in's clock is the performance counter), and every
// registered script thread is ticked once. SHD_WorldFrames plays frames of
// the world the same way without a timeline, for hosts that drive it step by
// step, and SHD_WorldStep does one of their steps to the world (the frame
// time, putting the player in a car, the pause menu, the pad) or describes
// it (the player's car, the unexpected calls). Pad 0 reaches the plug-in through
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

#include <intrin.h>

#include <array>
#include <cstdio>
#include <utility>
#include <cstdlib>
#include <cstring>

#include "input/pad_state.h"
#include "natives/feature_group.h"
#include "natives/native_tables.h"
#include "script_hook_double.h"
#include "sim/frame_step.h"
#include "sim/host/track_files.h"
#include "sim/native_table.h"
#include "sim/scenario/builtin_scenarios.h"
#include "sim/scenario/timeline.h"
#include "sim/screen_svg.h"
#include "base/text.h"

extern "C" int SHD_RegisterNative(const char* name, uint32_t hash, NativeFunction function);
extern "C" uint32_t SHD_RunFrames(uint32_t frames, ShdFrameReport* report);

namespace {

constexpr uint32_t kMaxTrackSamples = 65536;  // 24 s at 60 fps is 1,440
constexpr uint32_t kFileCaptureBytes = 1u << 20;
constexpr uint32_t kStateBytes = 256;
constexpr uint32_t kStepReplyBytes = 1024;

const char kLogFile[] = "Skyvette.log";
const char kStatusFile[] = "Skyvette.status.json";

sim::World gWorld;
const sim::BuiltinScenario* gScenario = nullptr;  // null in the ground world
bool gWorldUp = false;                             // SHD_WorldStart has set a world up
sim::TrackSample gSamples[kMaxTrackSamples];
sim::TrackRecorder gTrack{gSamples, kMaxTrackSamples, 0, 0};
sim::ScenarioResult gResult;

// Real-time pacing of the frames.
LARGE_INTEGER gFrequency;
LARGE_INTEGER gRunStart;
bool gPacing = false;
bool gUnpaced = false;    // pace:0: frames run as fast as they can (game time only)     // the schedule has started (a run, or the first frames since the start)
double gScenarioS = 0.0;  // [s] world time at the end of the frame being run
double gLateS = 0.0;      // [s] the schedule has moved on by, for late frames

// The frames the host asks for step by step (SHD_WorldFrames, SHD_WorldStep).
float gFrameS = 1.0f / 60.0f;  // [s] frame time of the next frames
float gDriveZ = 0.0f;          // [m] the player's car's origin z when it was put under him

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

void startPacing() {
    QueryPerformanceFrequency(&gFrequency);
    QueryPerformanceCounter(&gRunStart);
    gScenarioS = 0.0;
    gLateS = 0.0;
    gPacing = true;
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

// ---- The plug-in's time per tick (tick-times:FILE) --------------------------
//
// Each frame's tick of the threads is timed with the processor's time stamp
// counter, and, with SHD_TIME_NATIVES=1 in the environment when the world's
// natives are registered, so is every native the plug-in calls (through a
// timed entry per native): the plug-in's own time of a tick is the tick's
// minus its natives'. The counter's rate comes from the performance counter
// over the run. With the natives timed, the status file's write time is
// looked at before each tick, outside the timing: a change marks the tick
// before as the one that made the file.

struct TickTime {
    uint64_t tickCycles;    // the whole tick of the threads
    uint64_t nativeCycles;  // the natives called in it
    uint32_t natives;       // how many
    uint32_t frame;         // the frame's number since the world started
    uint32_t status;        // 1: the status file had changed by the start of the next tick
    uint64_t startCycles;   // the tick's start since the last reset
};

constexpr uint32_t kTickTimes = 16384;
TickTime gTickTimes[kTickTimes];
uint32_t gTickTimeCount = 0;  // records since the last reset (the ring keeps the last kTickTimes)
uint32_t gFrameNumber = 0;
uint64_t gNativeCycles = 0;
uint32_t gNativeCalls = 0;
LARGE_INTEGER gTimingStartCounter;
uint64_t gTimingStartCycles = 0;
bool gTimedNatives = false;
bool gWarmKeyState = false;  // refresh the thread's key state before each tick (SHD_WARM_KEY_STATE=1)
FILETIME gStatusWritten = {};  // the status file's last write time at the last look

template <uint32_t Index>
void timedNative(NativeCallRecord* record) {
    const uint64_t start = __rdtsc();
    sim::nativeEntry(Index)(record);
    gNativeCycles += __rdtsc() - start;
    ++gNativeCalls;
}

template <uint32_t... Index>
constexpr std::array<NativeFunction, sizeof...(Index)> timedEntries(std::integer_sequence<uint32_t, Index...>) {
    return {{&timedNative<Index>...}};
}
const auto kTimedEntries = timedEntries(std::make_integer_sequence<uint32_t, sim::kMaxNatives>());

NativeFunction worldEntry(uint32_t index) {
    return gTimedNatives && index < kTimedEntries.size() ? kTimedEntries[index] : sim::nativeEntry(index);
}

void resetTickTimes() {
    gTickTimeCount = 0;
    QueryPerformanceCounter(&gTimingStartCounter);
    gTimingStartCycles = __rdtsc();
}

// One frame's scripts, once the world has stepped by frameS: paced to real
// time, the world's pad handed to the pad module, every thread ticked once.
void tickFrame(float frameS, ShdFrameReport* report) {
    gScenarioS += frameS;
    if (!gUnpaced) paceTo(gScenarioS);
    forwardPad();
    if (gTimedNatives) {
        // The status file written since the last tick marks that tick (the
        // plug-in writes it in the tick, or hands it to its file thread).
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (GetFileAttributesExA(kStatusFile, GetFileExInfoStandard, &data) &&
            CompareFileTime(&data.ftLastWriteTime, &gStatusWritten) != 0) {
            gStatusWritten = data.ftLastWriteTime;
            if (gTickTimeCount > 0) gTickTimes[(gTickTimeCount - 1) % kTickTimes].status = 1;
        }
    }
    // Wine keeps a thread's async key state for 50 ms, then asks its server
    // again: the first key read after that (the plug-in's key sample, on this
    // thread) waits for a round trip, 40-100 us, and milliseconds when the
    // server is not running at that moment. That lands in every third or
    // fourth tick, and on Windows the call has no such period. Asked for, a
    // read here takes the round trip before the timed part.
    if (gWarmKeyState) GetAsyncKeyState(VK_F24);
    gNativeCycles = 0;
    gNativeCalls = 0;
    const uint64_t start = __rdtsc();
    SHD_RunFrames(1, report);
    TickTime& time = gTickTimes[gTickTimeCount++ % kTickTimes];
    time.tickCycles = __rdtsc() - start;
    time.nativeCycles = gNativeCycles;
    time.natives = gNativeCalls;
    time.frame = gFrameNumber++;
    time.status = 0;
    time.startCycles = start - gTimingStartCycles;
}

// Writes the ticks since the last reset as CSV: frame, tick us, natives us,
// plug-in us, natives, status, start us; "-" resets.
bool writeTickTimes(const char* argument, TextBuilder& reply) {
    if (std::strcmp(argument, "-") == 0) {
        resetTickTimes();
        reply.append("tick-times: reset").append(gTimedNatives ? " (natives timed)" : "");
        return true;
    }
    LARGE_INTEGER now;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    const double seconds = static_cast<double>(now.QuadPart - gTimingStartCounter.QuadPart) /
                           static_cast<double>(frequency.QuadPart);
    const double cyclesPerUs = seconds > 0.0 ? static_cast<double>(__rdtsc() - gTimingStartCycles) / (seconds * 1e6) : 0.0;
    std::FILE* file = std::fopen(argument, "w");
    if (!file || !(cyclesPerUs > 0.0)) {
        if (file) std::fclose(file);
        reply.append("tick-times: cannot write ").append(argument);
        return false;
    }
    std::fprintf(file, "frame,tick_us,natives_us,plugin_us,natives,status,start_us\n");
    // The ticks' start on the performance counter, to line them up with a
    // trace of the process (under Wine the counter is the system's raw
    // monotonic clock).
    const double startCounterUs =
        static_cast<double>(gTimingStartCounter.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);
    const uint32_t count = gTickTimeCount < kTickTimes ? gTickTimeCount : kTickTimes;
    for (uint32_t i = gTickTimeCount - count; i < gTickTimeCount; ++i) {
        const TickTime& t = gTickTimes[i % kTickTimes];
        const double tickUs = static_cast<double>(t.tickCycles) / cyclesPerUs;
        const double nativesUs = static_cast<double>(t.nativeCycles) / cyclesPerUs;
        const double startUs = startCounterUs + static_cast<double>(t.startCycles) / cyclesPerUs;
        std::fprintf(file, "%u,%.3f,%.3f,%.3f,%u,%u,%.1f\n", t.frame, tickUs, nativesUs, tickUs - nativesUs, t.natives,
                     t.status, startUs);
    }
    std::fclose(file);
    reply.append("tick-times: ").appendUnsigned(count).append(" ticks to ").append(argument);
    return true;
}

void tickThreads(void*, sim::World&, float frameS) { tickFrame(frameS, nullptr); }

// Sums the frames' ticks; the threads are the last frame's.
void addFrame(ShdFrameReport& total, const ShdFrameReport& frame) {
    const uint32_t frames = total.frames + frame.frames;
    const uint32_t ticks = total.ticks + frame.ticks;
    const uint32_t hookBaseTicks = total.hookBaseTicks + frame.hookBaseTicks;
    total = frame;
    total.frames = frames;
    total.ticks = ticks;
    total.hookBaseTicks = hookBaseTicks;
}

// ---- The ground world and its steps (SHD_WorldStep) -----------------------

// The world of step-by-step runs, besides the scenarios' own: the standard
// ground with the player on foot where it puts him, no car, no pad; no
// timeline and no settings of its own.
const char kGroundWorld[] = "ground";
// A thread id no counter gives by chance, so that a check of
// SV_GetScriptThreadId sees the world's GET_ID_OF_THIS_THREAD.
constexpr uint32_t kGroundScriptThreadId = 0x1234;

void setUpGround(sim::World& world) {
    sim::resetWorld(world);
    sim::buildTestGround(world);
    world.frame.scriptThreadId = kGroundScriptThreadId;
}

bool setPacing(const char* argument, TextBuilder& reply) {
    gUnpaced = argument[0] == '0';
    reply.append("pace: ").append(gUnpaced ? "off" : "real time");
    return true;
}

bool setFrameTime(const char* argument, TextBuilder& reply) {
    const float frameS = static_cast<float>(std::atof(argument));
    if (!(frameS > 0.0f)) {
        reply.append("dt: expected a frame time in seconds above 0");
        return false;
    }
    gFrameS = frameS;
    reply.append("dt: ").appendReal(frameS, 5).append(" s");
    return true;
}

// A new Skyvette at x on the ground, the player moved into its driver's seat
// in one frame (from his feet or from another car).
bool putPlayerInNewCar(const char* step, float x, TextBuilder& reply) {
    sim::Ped* player = sim::playerPed(gWorld);
    sim::unseatPed(gWorld, player);
    sim::Car* car = sim::spawnCar(gWorld, "skyvette", Vec3{x, 0.0f, 0.0f}, 0.0f);
    if (!car || !sim::seatPed(gWorld, player, car, -1)) {
        reply.append(step).append(": no car");
        return false;
    }
    gDriveZ = sim::carOrigin(*car).z;
    reply.append(step).append(": car ").appendHex(car->handle, 8).append(" model ").appendHex(car->modelHash, 8);
    return true;
}

bool drive(const char*, TextBuilder& reply) { return putPlayerInNewCar("drive", 0.0f, reply); }
bool changeCar(const char*, TextBuilder& reply) { return putPlayerInNewCar("change", 12.0f, reply); }

bool setPauseMenu(const char* argument, TextBuilder& reply) {
    const bool on = argument[0] == '1';
    sim::applyEvent(gWorld, sim::worldFlag(0.0f, sim::EventKind::PauseMenu, on));
    reply.append("pause: ").append(on ? "menu open" : "menu closed");
    return true;
}

// B[,LX,LY,LT,RT]: pad 0 connected, the button word B (hex), the left stick
// (-1 ... 1) and the triggers (0 ... 1).
bool setPad(const char* argument, TextBuilder& reply) {
    float lx = 0.0f, ly = 0.0f, lt = 0.0f, rt = 0.0f;
    const unsigned buttons = static_cast<unsigned>(std::strtoul(argument, nullptr, 16));
    const char* rest = std::strchr(argument, ',');
    if (rest) std::sscanf(rest + 1, "%f,%f,%f,%f", &lx, &ly, &lt, &rt);
    sim::applyEvent(gWorld, sim::padConnect(0.0f, 0, true));
    sim::applyEvent(gWorld, sim::padButtons(0.0f, 0, static_cast<uint16_t>(buttons)));
    sim::applyEvent(gWorld, sim::padSticks(0.0f, 0, lx, ly, 0.0f, 0.0f));
    sim::applyEvent(gWorld, sim::padTriggers(0.0f, 0, lt, rt));
    reply.append("pad: buttons ").appendHex(buttons, 4);
    return true;
}

bool describeCar(const char*, TextBuilder& reply) {
    const sim::Car* car = sim::playerCar(gWorld);
    if (!car) {
        reply.append("car: the player has none");
        return false;
    }
    reply.append("car: height ").appendReal(sim::carOrigin(*car).z - gDriveZ, 3)
        .append(" vz ").appendReal(car->velocity.z, 3)
        .append(" inAir ").appendSigned(car->inAir ? 1 : 0);
    return true;
}

bool describeMisuse(const char*, TextBuilder& reply) {
    reply.append("misuse: ").appendUnsigned(gWorld.diag.misuseCount);
    for (uint32_t i = 0; i < gWorld.diag.misuseCount && i < sim::kMisuseLines; ++i)
        reply.append("\nmisuse: ").append(gWorld.diag.misuse[i].c_str());
    return true;
}

bool describeScriptThread(const char*, TextBuilder& reply) {
    reply.append("script-thread: ").appendUnsigned(gWorld.frame.scriptThreadId);
    return true;
}

// What the plug-in drew in the last frame, as the world recorded it: one line
// with the counts, one per text ("text X,Y "literal""), the game's message
// line while it shows one ("message "text" (S s left)"); with a file name the
// picture of it (an SVG at 16:9 in the screen's coordinates) is written too.
bool describeScreen(const char* argument, TextBuilder& reply) {
    const sim::Screen& screen = gWorld.screen;
    reply.append("screen: ").appendUnsigned(screen.rectCount).append(" rectangles, ");
    reply.appendUnsigned(screen.textCount).append(" texts");
    for (uint32_t i = 0; i < screen.textCount && i < sim::kMaxScreenTexts; ++i) {
        const sim::ScreenText& t = screen.texts[i];
        reply.append("\nscreen: text ").appendReal(t.x, 3).appendChar(',').appendReal(t.y, 3).append(" \"");
        reply.append(t.literal.c_str()).append("\"");
    }
    // The game's own message line, while it shows one.
    if (screen.message.secondsLeft > 0.0f) {
        reply.append("\nscreen: message \"").append(screen.message.text.c_str()).append("\" (");
        reply.appendReal(screen.message.secondsLeft, 1).append(" s left)");
    }
    if (argument == nullptr || argument[0] == 0) return true;
    std::FILE* file = std::fopen(argument, "wb");
    bool written = file != nullptr;
    if (file) {
        const sim::TextSink sink{file, [](void* f, const char* bytes, uint32_t length) {
                                     std::fwrite(bytes, 1, length, static_cast<std::FILE*>(f));
                                 }};
        sim::writeScreenSvg(screen, "the screen under Wine", sink);
        written = std::ferror(file) == 0;
        written = std::fclose(file) == 0 && written;
    }
    reply.append("\nscreen: ").append(written ? "picture written to " : "cannot write ").append(argument);
    return written;
}

bool describeEffects(const char*, TextBuilder& reply) {
    sim::describeEffectRecord(gWorld, reply);
    return true;
}

struct WorldStep {
    const char* name;  // with a trailing ':' when the step takes an argument
    bool (*run)(const char* argument, TextBuilder& reply);
};

const WorldStep kWorldSteps[] = {
    {"dt:", setFrameTime},       {"drive", drive},        {"change", changeCar},
    {"pause:", setPauseMenu},    {"pad:", setPad},        {"car", describeCar},
    {"misuse", describeMisuse},  {"script-thread", describeScriptThread}, {"effects", describeEffects},
    {"screen:", describeScreen}, {"screen", describeScreen}, {"pace:", setPacing},
    {"tick-times:", writeTickTimes},
};

const WorldStep* findWorldStep(const char* step, const char** argument) {
    for (const WorldStep& candidate : kWorldSteps) {
        const uint32_t length = textLength(candidate.name);
        const bool takesArgument = candidate.name[length - 1] == ':';
        if (takesArgument ? std::strncmp(step, candidate.name, length) == 0 : std::strcmp(step, candidate.name) == 0) {
            *argument = step + length;
            return &candidate;
        }
    }
    return nullptr;
}

int gNativesBy = kShdNativesByNameAndHash;

void registerWorldNatives() {
    const char* timed = std::getenv("SHD_TIME_NATIVES");
    gTimedNatives = timed != nullptr && timed[0] == '1';
    const char* warm = std::getenv("SHD_WARM_KEY_STATE");
    gWarmKeyState = warm != nullptr && warm[0] == '1';
    resetTickTimes();
    for (uint32_t i = 0; i < sim::nativeCount(); ++i) {
        const sim::NativeDef& def = sim::nativeDef(i);
        const char* name = sim::resolveNativeByName(def.name) ? def.name : nullptr;
        uint32_t hash = sim::resolveNativeByHash(def.hash) ? def.hash : 0;
        if (gNativesBy == kShdNativesByHashOnly || (gNativesBy == kShdNativesAlternating && i % 2 == 1)) {
            name = nullptr;
        } else if (gNativesBy == kShdNativesAlternating) {
            hash = 0;
        }
        if (name || hash) SHD_RegisterNative(name, hash, worldEntry(i));
    }
}

}  // namespace

extern "C" {

// The feature group whose natives the next SHD_WorldStart withholds ("" none).
FixedText<32> gWithheldGroup;

// Every native of the plug-in's tables in the withheld group becomes one the
// world does not serve, before the natives are registered.
void withholdGroup(sim::World& world) {
    if (gWithheldGroup.empty()) return;
    auto withhold = [&](const NativeSlot& slot) {
        if (std::strcmp(featureGroupName(slot.group), gWithheldGroup.c_str()) == 0) {
            sim::setNativeAvailability(world, slot.name, sim::NativeAvailability::Missing);
        }
    };
    for (const NativeSlot& slot : kMainNatives) withhold(slot);
    for (const NativeSlot& slot : kBlastNatives) withhold(slot);
    for (const NativeSlot& slot : kM1Natives) withhold(slot);
}

int SHD_WorldStart(const char* scenarioName) {
    const bool ground = scenarioName && equalsIgnoreCase(scenarioName, kGroundWorld);
    gScenario = ground ? nullptr : sim::findBuiltinScenario(scenarioName);
    if (!ground && !gScenario) return 0;
    if (ground) {
        setUpGround(gWorld);
    } else {
        sim::setUpScenarioWorld(gWorld, *gScenario);
    }
    withholdGroup(gWorld);
    gWorldUp = true;
    sim::setCurrentWorld(&gWorld);
    gPacing = false;
    forwardPad();  // the plug-in's start-up may already look for a pad
    static bool registered = false;
    if (!registered) registerWorldNatives();
    registered = true;
    return 1;
}

void SHD_WorldNativesBy(int mode) { gNativesBy = mode; }

int SHD_WorldWithhold(const char* group) {
    for (uint32_t bit = 0; bit < static_cast<uint32_t>(FeatureGroup::Count); ++bit) {
        if (std::strcmp(featureGroupName(1u << bit), group) == 0) {
            gWithheldGroup.set(group);
            return 1;
        }
    }
    return 0;
}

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
        startPacing();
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

int SHD_WorldFrames(uint32_t frames, const char* untilLog, ShdFrameReport* report) {
    ShdFrameReport total = {};
    bool logged = false;
    if (gWorldUp) {
        if (!gPacing) startPacing();
        const bool watching = untilLog && untilLog[0];
        const uint32_t linesBefore = watching ? logCount(nullptr, untilLog) : 0;
        for (uint32_t frame = 0; frame < frames && !logged; ++frame) {
            sim::stepWorld(gWorld, gFrameS);
            ShdFrameReport one = {};
            tickFrame(gFrameS, &one);
            addFrame(total, one);
            logged = watching && logCount(nullptr, untilLog) > linesBefore;
        }
    }
    if (report) *report = total;
    return logged ? 1 : 0;
}

int SHD_WorldStep(const char* step, char* reply, uint32_t capacity) {
    const char* argument = nullptr;
    const WorldStep* found = step ? findWorldStep(step, &argument) : nullptr;
    if (!found) return -1;
    char own[kStepReplyBytes];  // for a caller that wants no reply
    TextBuilder text(reply && capacity ? reply : own, reply && capacity ? capacity : kStepReplyBytes);
    if (!gWorldUp) {
        text.append(step).append(": no world is set up (world:NAME first)");
        return 0;
    }
    return found->run(argument, text) ? 1 : 0;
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
