// The in-process host's platform services and the input sampler's device,
// both backed by the world: what fillWin32PlatformServices and the Win32
// input device serve on Windows, with the same files in the game folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "host/platform_services.h"
#include "host/status_file.h"
#include "input/input_sampler.h"
#include "input/input_services.h"
#include "input/input_texts.h"
#include "sim/host/offline_audio.h"
#include "sim/host/plugin_host_state.h"
#include "sim/host/host_files.h"
#include "sim/host/profile_int.h"

namespace sim {
namespace {

// ---- Files --------------------------------------------------------------

// With SKYVETTE_STATUS_COPIES set to a folder, every status file the plug-in
// writes is also kept there as status-<process>-<n>.json, for the schema
// check of the test command (tests/tools/validate_status.py).
void keepStatusCopy(const char* bytes, uint32_t length) {
    static const char* const folder = std::getenv("SKYVETTE_STATUS_COPIES");
    if (folder == nullptr || *folder == 0) return;
    static uint32_t copies = 0;
    char path[512];
    std::snprintf(path, sizeof path, "%s/status-%ld-%u.json", folder, static_cast<long>(getpid()), copies++);
    if (std::FILE* file = std::fopen(path, "wb")) {
        std::fwrite(bytes, 1, length, file);
        std::fclose(file);
    }
}

int32_t writeStatusFile(const char* bytes, uint32_t length) {
    HostState& host = hostState();
    const bool written = statusFileWritten(replaceStatusFile(hostFileOps(), host.paths, bytes, length, host.statusScratch));
    PluginOutput& out = host.output;
    ++out.statusWrites;
    const uint32_t kept = length < kStatusCaptureBytes - 1 ? length : kStatusCaptureBytes - 1;
    for (uint32_t i = 0; i < kept; ++i) out.status[i] = bytes[i];
    out.status[kept] = 0;
    out.statusLength = kept;
    if (host.options.onStatusFile) host.options.onStatusFile(bytes, length);
    keepStatusCopy(bytes, length);
    return written ? 1 : 0;
}

uint32_t logLinesLost() { return ::logLinesLost(hostState().log); }

// As the Win32 layer answers: why nothing was read, from what is at the path.
int32_t readSettingsFile(char* buffer, int32_t capacity) {
    const char* path = hostState().paths.settingsFile.c_str();
    const int32_t count = readFileText(path, buffer, capacity);
    if (count >= 0) return count;
    struct stat status;
    if (stat(path, &status) != 0) return errno == EACCES ? kSettingsFileDenied : kSettingsFileAbsent;
    if (S_ISDIR(status.st_mode)) return kSettingsFileIsFolder;
    return access(path, R_OK) != 0 ? kSettingsFileDenied : kSettingsFileReadFailed;
}

int32_t readLiveSerial() {
    HostState& host = hostState();
    if (readFileText(host.paths.settingsFile.c_str(), host.settingsScratch, kHostSettingsBytes) < 0) return 0;
    return readProfileInt(host.settingsScratch, "Live", "Serial", 0);
}

void getGameImageInfo(uint32_t* timeStamp, uint32_t* imageSize) {
    const World* world = hostState().world;
    *timeStamp = world ? world->image.timeStamp : 0;
    *imageSize = world ? world->image.imageSize : 0;
}

// ---- The input device ---------------------------------------------------

// The pad module's reader over the world's pads.
uint32_t SKYVETTE_PAD_CALL readWorldPad(uint32_t userIndex, ::PadState* state) {
    const World* world = hostState().world;
    return world ? readPadAsXInput(world->devices, userIndex, state) : kPadNotConnected;
}

// The one module the world can hold: "xinput1_3.dll", whose export depends
// on the world's pad module.
int gPadModuleToken;
constexpr const char kPadModuleName[] = "xinput1_3.dll";

int32_t keyDown(int32_t virtualKey) {
    const World* world = hostState().world;
    return world && virtualKey >= 0 && isKeyDown(world->devices, static_cast<uint32_t>(virtualKey)) ? 1 : 0;
}

int32_t gameWindowFocused() {
    const World* world = hostState().world;
    return world && world->devices.foreground == Foreground::Game ? 1 : 0;
}

void* loadedModule(const char* fileName) {
    const World* world = hostState().world;
    const bool present = world && world->options.padModule != PadModule::None;
    return present && equalsIgnoreCase(fileName, kPadModuleName) ? &gPadModuleToken : nullptr;
}

void* moduleExport(void* module, const char* exportName) {
    const World* world = hostState().world;
    if (module != &gPadModuleToken || !world) return nullptr;
    const char* served = world->options.padModule == PadModule::Switch ? kSwitchReaderExport : kXInputReaderExport;
    return equalsIgnoreCase(exportName, served) ? reinterpret_cast<void*>(readWorldPad) : nullptr;
}

// Only the sampler's poller is run, by the host, on the world's clock (see
// runDuePollerPasses); any other thread is refused.
int32_t startThread(InputThreadEntry entry, void* argument) {
    HostPoller& poller = hostState().poller;
    if (entry != inputPollerThread || !argument || poller.sampler) return 0;
    poller.sampler = static_cast<InputSampler*>(argument);
    poller.nextPassMs = hostNowMs();
    return 1;
}

// Time only moves with the world's frames.
void sleepMs(uint32_t) {}

const InputDevice kWorldInputDevice = {hostNowMs,    keyDown,     gameWindowFocused, loadedModule, loadedModule,
                                       moduleExport, startThread, sleepMs,           hostLog};

}  // namespace

void fillHostPlatformServices(PlatformServices* services) {
    services->nowMs = hostNowMs;
    services->log = hostLog;
    services->writeStatusFile = writeStatusFile;
    services->logLinesLost = logLinesLost;
    services->readSettingsFile = readSettingsFile;
    services->readLiveSerial = readLiveSerial;
    fillInputServices(services, &kWorldInputDevice);
    services->getGameImageInfo = getGameImageInfo;
    if (hostState().options.offlineSound) services->startAudio = hostStartAudio;
    if (hostState().options.moreServices) hostState().options.moreServices(services);
}

void resetHostInput() {
    InputSampler& sampler = processInputSampler();
    sampler.device = &kWorldInputDevice;
    sampler.pollerStarted.store(0);
    sampler.config.periodMs.store(0);
    InputSnapshot discarded[16];
    while (takeInputSamples(sampler.ring, discarded, 16) > 0) {
    }
    hostState().poller = HostPoller{};
}

void releaseHostInput() {
    resetHostInput();
    // The next user of the process's sampler binds its own device.
    processInputSampler().device = nullptr;
}

void runDuePollerPasses() {
    HostPoller& poller = hostState().poller;
    if (!poller.sampler) return;
    const uint32_t now = hostNowMs();
    uint32_t passes = 0;
    while (static_cast<int32_t>(now - poller.nextPassMs) >= 0) {
        if (++passes > kMaxPollerPassesPerFrame) {
            poller.nextPassMs = now + 1;  // a clock jump: no catching up
            break;
        }
        poller.inPass = true;
        poller.passMs = poller.nextPassMs;
        const uint32_t sleepMs = runPollerPass(*poller.sampler);
        poller.inPass = false;
        poller.nextPassMs += sleepMs > 0 ? sleepMs : 1;
    }
}

}  // namespace sim
