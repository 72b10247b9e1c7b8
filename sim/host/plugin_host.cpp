/*
 * Runs the plug-in in-process against a simulated world and records what it writes. A start first
 * tears down the earlier run, then resets the shared records and sends the core through its attach
 * and InitializeASI roads with the host's log, clock and services. After that a frame steps the
 * world, and a tick renders sound, takes the due poller passes and runs the registered threads;
 * without a world both do nothing. Log lines go to the file and into a fixed buffer in gHost,
 * which the query functions and the scenario hooks search.
 */
#include "sim/host/plugin_host.h"

#include <cmath>
#include <cstring>

#include "host/context.h"
#include "host/tick.h"
#include "sim/frame_step.h"
#include "sim/host/offline_audio.h"
#include "sim/host/plugin_host_state.h"
#include "sim/host/host_files.h"
#include "sim/native_table.h"
#include "water/water_rescue.h"

namespace sim {
namespace {

HostState gHost;

constexpr const char kModuleFileName[] = "Skyvette.asi";

// The binding's records as before the module was first attached.
void resetBinding(HostBinding& binding) {
    binding.logSink.store(nullptr);
    binding.tickTarget.store(nullptr);
    binding.guard.store(0);
    binding.hook = nullptr;
    binding.nativeByName = nullptr;
    binding.nativeByHash = nullptr;
    binding.thread = ScriptThreadBinding{};
    clearScriptThreadRecord(binding.threadId);
}

// Cleared in place: the record is too large for a temporary.
void clearOutput(PluginOutput& out) {
    // Zeroing the first character empties a text for readers that stop at the terminator; the
    // older bytes behind it stay where they are.
    out.logLines = 0;
    out.logBytes = 0;
    out.logDropped = 0;
    out.logText[0] = 0;
    out.statusWrites = 0;
    out.statusLength = 0;
    out.status[0] = 0;
}

void captureLogLine(PluginOutput& out, const char* text) {
    ++out.logLines;
    const uint32_t length = textLength(text);
    // The 2 is for the line feed and the closing zero. With logBytes at 1048570 a text of 4 bytes
    // just fits, its zero on the buffer's last byte, and one of 5 is dropped. A dropped line still
    // counts in logLines, and a shorter one may fit after it.
    if (out.logBytes + length + 2 > kLogCaptureBytes) {
        ++out.logDropped;
        return;
    }
    if (length > 0) std::memcpy(out.logText + out.logBytes, text, length);
    out.logBytes += length;
    out.logText[out.logBytes++] = '\n';
    out.logText[out.logBytes] = 0;
}

// Can run twice in a row: with files and file cleared, the second call finds nothing to close.
// startPlugin depends on that, since it begins with stopPlugin.
void closeLog() {
    LogWriter& log = gHost.log;
    if (log.files && log.file != kNoFile) log.files->close(log.file);
    log.file = kNoFile;
    log.files = nullptr;
}

// "<folder>/Skyvette.asi", as the module-name query would give it; false
// when it does not fit in a plain path.
bool composeModuleFileName(const char* folder, PathText& out) {
    TextBuilder text = out.builder();
    text.append(folder);
    if (text.length > 0 && folder[text.length - 1] != '/') text.appendChar('/');
    text.append(kModuleFileName);
    // A path cut short no longer ends in the module name; a buffer filled to the brim is refused
    // as well.
    return text.endsWith(kModuleFileName) && text.length < kPathCapacity - 1;
}

HostTargets hostTargets() { return HostTargets{hostLog, runScriptTick, runOneTimeStartup, &processStartupState()}; }

// Adapters to the scenario's hook signatures. They ignore their context because the host is a
// singleton, so a wrapper may put a context of its own in the same ScenarioHooks.
int32_t hookFlightMode(void*) { return pluginFlightMode(); }
bool hookLogContains(void*, const char* text) { return pluginLogContains(text); }
uint32_t hookLogCount(void*, const char* text) { return pluginLogCount(text); }
bool hookStatusContains(void*, const char* text) { return pluginStatusContains(text); }
void hookTick(void*, World&, float) { runPluginTick(); }
float hookGasPercent(void*) { return pluginGasPercent(); }
const char* hookRescuePhase(void*) { return pluginRescuePhase(); }

}  // namespace

HostState& hostState() { return gHost; }

uint32_t hostNowMs() {
    // During a poller pass time stands at that pass's own moment, although the world has already
    // stepped to the end of the frame.
    if (gHost.poller.inPass) return gHost.poller.passMs;
    if (!gHost.world) return 0;
    // Rounded: the world's time adds up float frame times, so 0.020 s can
    // arrive as 19.9999995 ms.
    const double elapsedMs = gHost.world->frame.realTimeMs - gHost.attachRealMs;
    // Adding 0.5 before the cut turns 19.9999995 into 20. The step through 64 bits lets a very
    // long run wrap in 32 bits, and a clock behind the attach time reads 0.
    return elapsedMs > 0.0 ? static_cast<uint32_t>(static_cast<uint64_t>(elapsedMs + 0.5)) : 0u;
}

void hostLog(const char* text) {
    writeLogLine(gHost.log, text);
    // A null text is captured as an empty line and still counted. The observer comes last, so it
    // finds the line already in pluginOutput.
    captureLogLine(gHost.output, text ? text : "");
    if (gHost.options.onLogLine) gHost.options.onLogLine(text ? text : "");
}

bool startPlugin(World& world, const char* gameFolder, const PluginHostOptions& options) {
    // Comes before the checks, so a start that fails leaves no plug-in running, while the output
    // captured earlier is still readable.
    stopPlugin();
    PathText moduleFile;
    if (!gameFolder || !composeModuleFileName(gameFolder, moduleFile) || !makeFolders(gameFolder)) return false;

    // A fresh process: the plug-in's records, the binding and the sampler.
    clearOutput(gHost.output);
    gHost.world = &world;
    gHost.options = options;
    // Must be set before the log writer and the roads below, as hostNowMs measures from here.
    gHost.attachRealMs = world.frame.realTimeMs;
    setCurrentWorld(&world);
    resetProcessContext();
    resetBinding(processHostBinding());
    resetHostInput();
    resetOfflineAudio();
    gHost.hook = HostHook{};
    gHost.hook.loaded = options.order == LoadOrder::HookFirst;

    // The attach handler: paths, clock (the world's), log, services filler,
    // and the binding when the hook is already loaded.
    composeModulePaths(gHost.paths, moduleFile.c_str(), textLength(moduleFile.c_str()));
    initLogWriter(gHost.log, &hostFileOps(), &gHost.paths, hostNowMs, nullptr);
    setPlatformServicesFiller(fillHostPlatformServices);
    runAttachRoad(processHostBinding(), inProcessHookAccess(), hostTargets());

    // The loader calls InitializeASI once every module is in the process.
    gHost.hook.loaded = true;
    if (options.callInitializeAsi) runInitializeAsiRoad(processHostBinding(), inProcessHookAccess(), hostTargets());
    return true;
}

void stopPlugin() {
    // The binding lets go of its log sink and tick target before the log file is closed further
    // down.
    resetBinding(processHostBinding());
    setPlatformServicesFiller(nullptr);
    resetProcessContext();
    releaseHostInput();
    detachOfflineAudio();  // what it rendered stays readable until the next start
    closeLog();
    gHost.hook = HostHook{};
    gHost.paths = ModulePaths{};
    // Another world the caller has since made current is left alone.
    if (gHost.world && currentWorld() == gHost.world) setCurrentWorld(nullptr);
    gHost.world = nullptr;
    gHost.options = PluginHostOptions{};
}

void runGameFrame(float realDtS) {
    if (!gHost.world) return;
    stepWorld(*gHost.world, realDtS);
    runPluginTick();
}

void runPluginTick() {
    if (!gHost.world) return;
    // The sound of the time since the last tick, from what was committed
    // before it (a device plays what it was given while the game computes).
    renderDueAudio();
    // The passes come before the thread tick, so the tick finds the input of the frame that just
    // ended.
    runDuePollerPasses();
    tickRegisteredThreads();
}

void destroyPluginThread() { destroyRegisteredThreads(); }

bool pluginThreadRegistered() { return gHost.hook.threadCount > 0; }

const PluginOutput& pluginOutput() { return gHost.output; }

bool pluginLogContains(const char* fragment) {
    return fragment && std::strstr(gHost.output.logText, fragment) != nullptr;
}

uint32_t pluginLogCount(const char* fragment) {
    const uint32_t length = fragment ? textLength(fragment) : 0;
    if (length == 0) return 0;
    uint32_t count = 0;
    for (const char* line = gHost.output.logText; *line;) {
        const char* end = std::strchr(line, '\n');
        // Counts lines, not occurrences: "abab" searched for "ab" adds 1. The captured text closes
        // its lines with a line feed, so end is found and the match cannot run into the next line.
        for (const char* at = line; at + length <= end; ++at) {
            if (std::memcmp(at, fragment, length) != 0) continue;
            ++count;
            break;
        }
        line = end + 1;
    }
    return count;
}

bool pluginStatusContains(const char* fragment) {
    return fragment && std::strstr(gHost.output.status, fragment) != nullptr;
}

int32_t pluginFlightMode() {
    const MainContext& context = processContext();
    return context.session.car != 0 ? context.session.flight.mode : -1;
}

float pluginGasPercent() {
    const MainContext& context = processContext();
    return context.session.car != 0 ? context.session.gas.amount : NAN;
}

const char* pluginRescuePhase() {
    if (!gHost.world) return nullptr;
    return rescuePhaseName(processContext().session.water.phase);
}

uint32_t pluginNowMs() { return hostNowMs(); }

const char* pluginGameFolder() { return gHost.paths.moduleDirectory.c_str(); }

ScenarioHooks pluginScenarioHooks() {
    // The context keeps its default, since the adapters do not read it.
    ScenarioHooks hooks;
    hooks.tick = hookTick;
    hooks.flightMode = hookFlightMode;
    hooks.logContains = hookLogContains;
    hooks.logCount = hookLogCount;
    hooks.statusContains = hookStatusContains;
    hooks.gasPercent = hookGasPercent;
    hooks.rescuePhase = hookRescuePhase;
    return hooks;
}

bool writeGameFile(const char* folder, const char* fileName, const char* text) {
    PathText path;
    TextBuilder builder = path.builder();
    builder.append(folder);
    if (builder.length > 0 && folder[builder.length - 1] != '/') builder.appendChar('/');
    builder.append(fileName);
    // A cut path is refused here, before a file with a shortened name could be created.
    if (!builder.endsWith(fileName) || builder.length >= kPathCapacity - 1) return false;
    return writeFileBytes(path.c_str(), text ? text : "", textLength(text ? text : ""));
}

}  // namespace sim
