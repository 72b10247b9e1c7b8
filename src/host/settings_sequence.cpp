#include "host/settings_sequence.h"

#include "config/model_hashes.h"
#include "host/command_api.h"
#include "host/context.h"
#include "host/harness_tick.h"
#include "hud/messages.h"
#include "natives/native_call.h"
#include "effects/blast.h"
#include "effects/jets.h"

namespace {

constexpr const char kReloadedMessage[] = "Skyvette.ini reloaded";
constexpr const char kReadAgainLine[] = "Skyvette.ini can be read again: unchanged, the settings in force stay";
constexpr uint32_t kKeptLineBytes = 160;

uint32_t modelHashOfName(void* context, const char* name) {
    NativeAccess& natives = static_cast<MainContext*>(context)->natives;
    return static_cast<uint32_t>(callNative<MainNative::GET_HASH_KEY>(natives, name));
}

}  // namespace

void rebuildModelHashList(MainContext& context) {
    buildModelHashList(context.settings, modelHashOfName, &context, context.platform.log);
}

namespace {

// Steps 10 to 17, after the reader's steps.
void runLoadFollowUps(MainContext& context);

// Said once for each run of failed reads, and again when the failure
// changes (a held file that is then deleted).
void sayKept(MainContext& context, int32_t failure) {
    char line[kKeptLineBytes];
    TextBuilder text(line, sizeof line);
    if (failure == kSettingsFileAbsent) {
        text.append("Skyvette.ini missing at reload: the settings in force stay; trying again");
    } else if (settingsFileGone(failure)) {
        text.append("Skyvette.ini ").append(settingsFileFailureText(failure));
        text.append(" at reload: the settings in force stay; trying again");
    } else {
        text.append("Skyvette.ini could not be read (").append(settingsFileFailureText(failure));
        text.append("): the settings in force stay until it can be read");
    }
    logText(context, line);
}

// A file that is there but cannot be read: tried again at every poll until
// it can, with no time limit.
void waitUntilReadable(LiveReload& live, int32_t failure) {
    live.retryPending = true;
    live.unreadable = true;
    live.failure = failure;
}

// The live reload: keeps the settings in force while a file read before is
// gone (up to kSettingsGoneAfterMs) or cannot be read (for as long as it
// stays so; see pollLiveReload). With `confirmOnly` an unchanged file is left
// as it is. True when settings were applied.
bool reloadLive(MainContext& context, bool confirmOnly) {
    LiveReload& live = context.tick.live;
    SettingsLoadState& state = context.settingsLoad;
    const uint32_t now = context.tick.nowMs;
    uint32_t length = 0;
    uint32_t checksum = 0;
    const bool read = readSettingsFileBytes(state, context.platform, &length, &checksum);
    const int32_t failure = state.readFailure;
    if (!read && !settingsFileGone(failure)) {
        // There, but not readable now: nothing is known of its contents.
        if (!live.retryPending || live.failure != failure) sayKept(context, failure);
        waitUntilReadable(live, failure);
        return false;
    }
    if (!read && state.fileEverRead) {
        if (!live.retryPending || live.unreadable || live.failure != failure) {
            // Gone now (also after being held): the wait for the defaults starts.
            sayKept(context, failure);
            live.retryPending = true;
            live.unreadable = false;
            live.failure = failure;
            live.missingSinceMs = now;
        }
        if (now - live.missingSinceMs < kSettingsGoneAfterMs) return false;
        // Really gone: the defaults, which the summary says.
    }
    const bool wasUnreadable = live.retryPending && live.unreadable;
    live.retryPending = false;
    live.unreadable = false;
    live.failure = 0;
    // The file as it is in force: nothing to apply.
    const bool unchanged = read && !state.fileAbsent && checksum == state.fileChecksum && length == state.fileLength;
    if (unchanged && (confirmOnly || wasUnreadable)) {
        if (wasUnreadable) logText(context, kReadAgainLine);
        return false;
    }
    applySettingsFileBytes(state, context.settings, context.platform, true, !read, length, checksum);
    runLoadFollowUps(context);
    live.watching = read;
    live.watchSinceMs = now;
    return true;
}

}  // namespace

void pollLiveReload(MainContext& context) {
    LiveReload& live = context.tick.live;
    const uint32_t now = context.tick.nowMs;
    if (!context.platform.readLiveSerial) return;
    if (live.seen && now - live.lastPollMs < kLiveSerialPollMs) return;
    live.lastPollMs = now;
    const int32_t serial = context.platform.readLiveSerial();
    if (!live.seen) {
        live.seen = true;
        live.lastSerial = serial;
        // A first load that found the file held waits for it from here.
        if (!live.retryPending && context.settingsLoad.fileAbsent &&
            !settingsFileGone(context.settingsLoad.readFailure)) {
            waitUntilReadable(live, context.settingsLoad.readFailure);
        }
        if (!live.retryPending) return;
    }
    const int32_t previousSerial = live.lastSerial;
    const bool changed = serial != live.lastSerial;
    live.lastSerial = serial;
    if (live.watching && now - live.watchSinceMs >= kReloadWatchMs) live.watching = false;
    if (!changed && !live.retryPending && !live.watching) return;
    const bool applied = reloadLive(context, !changed && !live.retryPending);
    // The serial of a file that could not be read is no reading of it.
    if (live.retryPending && live.unreadable) live.lastSerial = previousSerial;
    if (!applied) return;
    if (context.session.car != 0 && context.tick.player.driver) {
        showMessage(context.hud, context.natives, context.settings, kReloadedMessage, messagesAllowed(context));
    }
}

void loadSettings(MainContext& context, bool reload) {
    // 1-9. Read, parse, every key, bindings, API overrides, the summary, the
    //      dump and the backend line.
    loadSettingsFile(context.settingsLoad, context.settings, context.platform, reload);
    runLoadFollowUps(context);
}

namespace {

void runLoadFollowUps(MainContext& context) {
    Settings& settings = context.settings;
    const PlatformServices& platform = context.platform;
    // 10. The force calibration's record is reset.
    if (settings.debug.calibrate != 0 || calibrationRunning(context.harness.calibration)) {
        context.harness.calibration = CalibrationState{};
    }
    // 11. The input poller takes its period and the input settings.
    if (platform.startInputPoller) platform.startInputPoller(settings.input.pollMs, &settings);
    // 12. Model hashes need GET_HASH_KEY, so only once the natives are resolved.
    if (context.natives.main.resolution.resolved) rebuildModelHashList(context);
    // 13. The test harness takes its settings.
    harnessSettingsLoaded(context);
    // 14. The blast natives, when the blast was just turned on.
    if (context.tick.active && settings.blast.enabled && !context.natives.blast.resolution.resolved) {
        resolveBlastNatives(context.natives, context.resolvers, settings.debug.logNatives, platform.log);
    }
    // 15. The one-shot particle-effect names are checked.
    {
        const EffectLog log{&context, [](void* c, const char* text) { logText(*static_cast<MainContext*>(c), text); }};
        verifyEffectSettings(context.effectChecks, settings, log);
        verifyBlastSettings(context.blast, settings, log);
    }
    // 16. The game audio alias takes [Audio] Key and Donor.
    takeGameAudioNames(context.gameAudio, settings.audio.key, settings.audio.donor, platform.log);
    // 17.
    publishStateWord(context);
}

}  // namespace
