#include "host/startup.h"

#include "host/context.h"
#include "host/host_binding.h"
#include "host/settings_sequence.h"
#include "host/start_summary.h"
#include "host/tick.h"
#include "host/version.h"
#include "input/input_services.h"

namespace {

constexpr uint32_t kBannerLineBytes = 200;
constexpr int kImageHexDigits = 8;

constexpr const char kBannerSeparator[] = "----";
constexpr const char kIdleReason[] = "A core native is missing: Skyvette stays idle";
constexpr const char kBoardingHookedLine[] =
    "Boarding adapter hooked; route/occupancy/clip and shared ownership approval required";

struct KnownGameBuild {
    uint32_t timeStamp;  // link time stamp of the game's main module
    uint32_t imageSize;  // its image size [bytes]
    const char* name;
    int32_t switchPlatform;
};

const KnownGameBuild kKnownGameBuilds[] = {
    {0x63D3E735u, 0x01BE6400u, "CE 1.2.0.59", 0},
    {0x57C6FB75u, 0x018B2000u, "1.0.8.0", 1},
};
// Any other build runs on natives alone; the Switch build's time stamp
// still tells the platform.
constexpr const char kUnknownBuildName[] = "unknown build (natives-only mode)";
constexpr uint32_t kSwitchBuildTimeStamp = 0x57C6FB75u;

// The alias reads and writes the game only through the page-checked services.
void startGameAudio(MainContext& context) {
    const PlatformServices& platform = context.platform;
    GameAudioStart start{};
    start.mode = context.settings.audio.mode;
    start.key = context.settings.audio.key;
    start.donor = context.settings.audio.donor;
    start.memory.read = platform.readMemory;
    start.memory.write = platform.writeMemory;
    start.memory.callMember = platform.callMember;
    if (platform.getGameImageInfo) platform.getGameImageInfo(&start.timeStamp, &start.imageSize);
    startGameAudioAlias(context.gameAudio, start, platform.log);
}

}  // namespace

GameBuildClass classifyGameBuild(uint32_t timeStamp, uint32_t imageSize) {
    for (const KnownGameBuild& build : kKnownGameBuilds) {
        if (build.timeStamp == timeStamp && build.imageSize == imageSize) {
            return GameBuildClass{build.name, build.switchPlatform};
        }
    }
    return GameBuildClass{kUnknownBuildName, timeStamp == kSwitchBuildTimeStamp ? 1 : 0};
}

void composeBuildDescription(TextBuilder& text, uint32_t timeStamp, uint32_t imageSize, const char* buildName,
                             const char* padDescription) {
    text.append("game EXE timestamp=").appendHex(timeStamp, kImageHexDigits);
    text.append(" image=").appendHex(imageSize, kImageHexDigits);
    text.append(" (").append(buildName).append("), pad=").append(padDescription);
}

void runStartup(MainContext& context) {
    PlatformServices& platform = context.platform;
    // 1. Slots 0 to 18 from the platform's filler.
    fillPlatformServices(&platform);
    // 2. The game build from the main module's header.
    uint32_t timeStamp = 0;
    uint32_t imageSize = 0;
    if (platform.getGameImageInfo) platform.getGameImageInfo(&timeStamp, &imageSize);
    const GameBuildClass build = classifyGameBuild(timeStamp, imageSize);
    int32_t switchPlatform = build.switchPlatform;
    // 3. The pad source, probed once per process and shared with the input
    //    sampler; a Switch pad module makes the platform Switch.
    const PadProbeResult pad = probeProcessPadSource();
    if (pad.switchPad) switchPlatform = 1;
    // 4. The build description.
    TextBuilder description = context.buildDescription.builder();
    composeBuildDescription(description, timeStamp, imageSize, build.name, pad.description);
    // 5. The table is complete.
    platform.switchPlatform = switchPlatform;
    platform.buildDescription = context.buildDescription.c_str();
    // 6. The banner.
    logText(context, kBannerSeparator);
    char line[kBannerLineBytes];
    TextBuilder banner(line, kBannerLineBytes);
    banner.append(kSkyvetteVersion).append(" loaded; ").append(context.buildDescription.c_str());
    logText(context, line);
    logStartDateTime(context);
    // 7. The first settings load; its settings dump waits for the ready
    //    step's plain summary.
    context.settingsLoad.deferFirstDump = true;
    loadSettings(context, false);
    // 8. (The caller publishes the start-up as done.)
}

void runReadyStep(MainContext& context, const NativeResolvers& resolvers) {
    Settings& settings = context.settings;
    NativeAccess& natives = context.natives;
    TickState& tick = context.tick;
    // 1. A load, when none happened yet.
    if (!context.settingsLoad.loaded) loadSettings(context, false);
    // 2. The resolvers for later tables; the overlay service for the HUD.
    context.resolvers = resolvers;
    natives.setOverlay = context.platform.setOverlay;
    // 3. The main table, its lines held back until the summary is written.
    resolveMainNatives(natives, resolvers, settings.debug.logNatives, nullptr);
    // 4. Active only with every core native.
    tick.active = natives.main.resolution.resolved &&
                  (natives.main.resolution.missingGroups & featureGroupMask(FeatureGroup::Core)) == 0;
    // What works, in plain words, then the detail: the first load's settings
    // dump and the main table's lines.
    logStartSummary(context);
    logPendingSettingsDump(context.settingsLoad, settings, context.platform);
    logMainNativeLines(natives, settings.debug.logNatives, context.platform.log);
    logMainNativeSummary(natives, context.platform.log);
    if (!tick.active) {
        // 6. Idle for the life of the process.
        tick.idleReason.set(kIdleReason);
        context.lastError.set(kIdleReason);
        logText(context, kIdleReason);
        tick.ready = true;
        return;
    }
    // 5.1 The supported models.
    rebuildModelHashList(context);
    // 5.2 The boarding table and the adapter.
    resolveBoardingNatives(natives, resolvers);
    prepareBoardingAdapter(context.boarding, natives, settings);
    if (settings.debug.log) logText(context, kBoardingHookedLine);
    // 5.3
    tick.ready = true;
    // 5.4 The blast natives, when the blast is on.
    if (settings.blast.enabled && !natives.blast.resolution.resolved) {
        resolveBlastNatives(natives, resolvers, settings.debug.logNatives, context.platform.log);
    }
    // 5.5 The ready line.
    char line[kBannerLineBytes];
    TextBuilder ready(line, kBannerLineBytes);
    ready.append("Skyvette ready: ").append(kSkyvetteVersion).append(", platform ");
    ready.append(isSwitchPlatform(context) ? "Switch" : "Helm").append(", ");
    ready.append(context.buildDescription.c_str());
    logText(context, line);
    // 5.6 The game audio alias.
    startGameAudio(context);
}
