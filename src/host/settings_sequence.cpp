#include "host/settings_sequence.h"

#include "config/model_hashes.h"
#include "host/context.h"
#include "natives/native_call.h"
#include "effects/blast.h"
#include "effects/jets.h"

namespace {

uint32_t modelHashOfName(void* context, const char* name) {
    NativeAccess& natives = static_cast<MainContext*>(context)->natives;
    return static_cast<uint32_t>(callNative<MainNative::GET_HASH_KEY>(natives, name));
}

}  // namespace

void rebuildModelHashList(MainContext& context) {
    buildModelHashList(context.settings, modelHashOfName, &context, context.platform.log);
}

void loadSettings(MainContext& context, bool reload) {
    Settings& settings = context.settings;
    const PlatformServices& platform = context.platform;
    // 1-9. Read, parse, every key, bindings, API overrides, the summary, the
    //      dump and the backend line.
    loadSettingsFile(context.settingsLoad, settings, platform, reload);
    // 10. The force calibration is reset here once it is built.
    // 11. The input poller takes its period and the input settings.
    if (platform.startInputPoller) platform.startInputPoller(settings.input.pollMs, &settings);
    // 12. Model hashes need GET_HASH_KEY, so only once the natives are resolved.
    if (context.natives.main.resolution.resolved) rebuildModelHashList(context);
    // 13. The test harness takes its settings here once it is built.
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
    // 16. The game audio alias takes [Audio] Key and Donor, and 17. the state
    //     word is recomputed, once those subsystems are built.
}
