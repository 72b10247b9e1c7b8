/*
 * Owns the process's single context, rebuilds it for a fresh start and answers small questions
 * about it. vehicleContextOf gives the vehicle code references to the records together with a
 * snapshot of the tick's flags, while the readiness tests keep features from calling natives too
 * early.
 */
#include "host/context.h"

#include <new>

#include "host/tick.h"
#include "input/input_services.h"
#include "natives/feature_group.h"
#include "status/command_queue.h"
#include "status/state_word.h"

namespace {

MainContext gContext;

}  // namespace

MainContext& processContext() { return gContext; }

void resetProcessContext() {
    // Rebuilt in place: the record is too large for a temporary on a small stack.
    gContext.~MainContext();
    // The empty parentheses value-initialise the record, so plain members such as the status
    // buffer start as zeros.
    new (&gContext) MainContext();
    resetSettingsLoadState(gContext.settingsLoad);
    // The sampler, the start-up state, the queue and the state word live outside the context, so
    // rebuilding it does not reset them.
    resetPadProbe(processInputSampler());
    processStartupState().store(kStartupNotStarted);
    resetCommandQueue(processCommandQueue());
    processStateWord().store(0);
}

VehicleContext vehicleContextOf(MainContext& context) {
    TickState& tick = context.tick;
    // The initialisers follow the member order. The sixth flag of the tick view is true just on
    // the tick where a mission has ended: set before, clear now.
    return VehicleContext{context.platform,
                          context.settings,
                          context.natives,
                          VehicleTickView{tick.ready, tick.pause, tick.player, tick.kidsDrive, tick.missionFlag,
                                          tick.previousMissionFlag && !tick.missionFlag,
                                          gameAudioMissing(context.gameAudio)},
                          context.controls,
                          context.frameInput,
                          context.session,
                          context.vehicle,
                          context.inputPrompt,
                          context.leftCar,
                          context.buildingGuard,
                          context.hud,
                          context.effectChecks,
                          context.blast,
                          context.audio,
                          context.soundCues,
                          context.soundFill,
                          context.lastEvent,
                          context.lastError,
                          context.harness};
}

bool isSwitchPlatform(const MainContext& context) {
    const int32_t force = context.settings.platform.force;
    // A Force of 1 gives false even when the start-up found the Switch platform.
    return force == 2 || (force == 0 && context.platform.switchPlatform == 1);
}

void logText(const MainContext& context, const char* text) {
    if (context.platform.log) context.platform.log(text);
}

bool nativeGroupReady(const MainContext& context, FeatureGroup group) {
    return context.tick.ready && isGroupAvailable(context.natives, group);
}

bool messagesAllowed(const MainContext& context) { return nativeGroupReady(context, FeatureGroup::Messages); }
