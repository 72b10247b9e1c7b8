/*
 * Turns command texts into numbers on a queue, runs them later within the tick and publishes the
 * outcome as one state word. A command first changes the settings, then the switch in
 * runApiCommand carries out what the open car session, the blast or the hint needs. The exported
 * calls touch the queue and the word but not the main context, so they need no access to the
 * tick's records.
 */
#include "host/command_api.h"

#include "companions/kids_source.h"
#include "effects/blast.h"
#include "host/context.h"
#include "host/version.h"
#include "hud/hints.h"
#include "hud/messages.h"
#include "natives/native_resolve.h"
#include "status/api_commands.h"
#include "status/command_queue.h"
#include "status/state_word.h"
#include "vehicle/car_session.h"

namespace {

// Bounds the work of one tick: 20 waiting commands take three ticks, as 8, 8 and 4.
constexpr uint32_t kCommandsPerTick = 8;

namespace api_text {
constexpr const char* kLogPrefix = "API ";
constexpr const char* kRefusedNotDriving = "API arming refused: not driving";
constexpr const char* kRefusedKids = "API arming refused: Kids Drive";
constexpr const char* kRefusedRules = "API arming refused: rules";
constexpr const char* kKidsApplied = "Kids Drive (API): systems off";
}  // namespace api_text

void logDiagnostic(const MainContext& context, const char* text) {
    if (context.settings.debug.log) logText(context, text);
}

// A null `message` or stopped time suppresses the on-screen message alone; the event text is still
// set, and the log line follows the debug setting.
void refuseArming(MainContext& context, const char* text, const char* message, bool timeRunning) {
    if (message && timeRunning) {
        showMessage(context.hud, context.natives, context.settings, message, messagesAllowed(context));
    }
    context.lastEvent.set(text);
    logDiagnostic(context, text);
}

// The arming check, then the change: `wantArmed` is the state asked for.
void armFromApi(MainContext& context, bool wantArmed, bool timeRunning) {
    CarSession& session = context.session;
    const Settings& settings = context.settings;
    // The equality test matters because the change below is a toggle: asking for the state the car
    // already has would flip it the wrong way.
    if (session.car == 0 || session.armed == wantArmed) return;
    // 1.
    if (!session.driving) {
        refuseArming(context, api_text::kRefusedNotDriving, nullptr, timeRunning);
        return;
    }
    const bool kidsDrive = context.tick.kidsDrive;
    // True without a mission or when missions are allowed. With Kids Drive on, kidsFlight on and a
    // forbidden mission running, this is false and the refusal is reported as Kids Drive, not as
    // rules.
    const bool missionRule = !context.tick.missionFlag || settings.rules.allowInMissions;
    // 2. and 3.
    if (kidsDrive && !(settings.rules.kidsFlight && missionRule)) {
        refuseArming(context, api_text::kRefusedKids, session_text::kRefusedKidsMessage, timeRunning);
        return;
    }
    if (!kidsDrive && !missionRule) {
        refuseArming(context, api_text::kRefusedRules, session_text::kRefusedRulesMessage, timeRunning);
        return;
    }
    // 5. The session's own toggle, marked as the API's: no message.
    VehicleContext vehicle = vehicleContextOf(context);
    toggleSystems(vehicle, true, true);
}

void setKidsFromApi(MainContext& context, bool on) {
    // A reference, so the assignment below changes the tick's own flag at once.
    bool& kidsDrive = context.tick.kidsDrive;
    kidsDrive = requestKidsDriveFromApi(context.kidsSource, on, context.settings.rules.kids, kidsDrive);
    // The flag is tested again after the request because the source may leave it off; the step
    // below needs both the flag and an open session.
    if (!on || !kidsDrive || context.session.car == 0) return;
    context.lastEvent.set(api_text::kKidsApplied);
    logDiagnostic(context, api_text::kKidsApplied);
    VehicleContext vehicle = vehicleContextOf(context);  // after the flag changed: the view copies it
    kidsDriveStep(vehicle);
}

}  // namespace

void runApiCommand(MainContext& context, int32_t command, bool timeRunning) {
    // Keeps the cast to ApiCommand and the name lookup within the known commands.
    if (command < 1 || command > kApiCommandCount) return;
    if (context.settings.debug.log) {
        char line[48];
        TextBuilder text(line, sizeof line);
        text.append(api_text::kLogPrefix).append(apiCommandName(command));
        logText(context, line);
    }
    CarSession& session = context.session;
    const bool sessionOpen = session.car != 0;
    ApiCommand which = static_cast<ApiCommand>(command);
    // With a session, "arm:toggle" is "arm:on" or "arm:off" by the car's state.
    if (which == kApiArmToggle && sessionOpen) which = session.armed ? kApiArmOff : kApiArmOn;
    // Settings change before the switch, which lets the blast toggle below read its new value.
    const int32_t wing = applyApiCommandSettings(which, context.settings, context.settingsLoad.overrides,
                                                 sessionOpen, session.wing.mode);
    // A negative result means that the command leaves the wing mode alone.
    if (wing >= 0 && sessionOpen) session.wing.mode = wing;
    // "blast:toggle" has flipped the setting: it finishes as the command it became.
    if (which == kApiBlastToggle) which = context.settings.blast.enabled ? kApiBlastOn : kApiBlastOff;
    switch (which) {
        case kApiArmOn: armFromApi(context, true, timeRunning); break;
        case kApiArmOff: armFromApi(context, false, timeRunning); break;
        case kApiBlastOn:
            // Blast natives are resolved on demand: a later "blast:on" skips this once they are
            // resolved, and an inactive tick does not attempt it.
            if (context.tick.active && !context.natives.blast.resolution.resolved) {
                resolveBlastNatives(context.natives, context.resolvers, context.settings.debug.logNatives,
                                    context.platform.log);
            }
            break;
        case kApiBlastOff: resetBlast(context.blast); break;
        case kApiHintShow: requestHint(context.hud); break;
        case kApiKidsOn: setKidsFromApi(context, true); break;
        case kApiKidsOff: setKidsFromApi(context, false); break;
        default: break;
    }
}

void runQueuedApiCommands(MainContext& context, bool timeRunning) {
    CommandQueue& queue = processCommandQueue();
    for (uint32_t i = 0; i < kCommandsPerTick; ++i) {
        int32_t command = 0;
        if (!dequeueCommand(queue, command)) return;
        runApiCommand(context, command, timeRunning);
    }
}

void publishStateWord(MainContext& context) {
    const Settings& settings = context.settings;
    const CarSession& session = context.session;
    const bool inCar = session.car != 0;
    // Zeroed first, so without a car the wing angle and the flight mode are published as 0.
    StateWordInputs in{};
    in.inCar = inCar;
    if (inCar) {
        in.armed = session.armed;
        in.wingMode = session.wing.mode;
        in.wingDeg = session.wing.angleDeg;
        in.flightMode = session.flight.mode;
    } else {
        in.armed = context.tick.kidsDrive ? settings.rules.kidsFlight : settings.rules.armedOnEnter;
        in.wingMode = settings.wing.startMode;
    }
    in.blast = settings.blast.enabled;
    in.hud = settings.hud.show;
    in.crazyDownforce = settings.downforce.mode == kDownforceCrazy;
    // A percentage of the full tank: half of kGasFull gives 50. It comes from the session record
    // even when no car is open.
    in.gasPercent = session.gas.amount / kGasFull * 100.0f;
    in.kids = context.tick.kidsDrive;
    in.water = settings.water.rescue;
    // Relaxed order is enough because the word is complete in itself and announces no other data.
    processStateWord().store(composeStateWord(in), std::memory_order_relaxed);
}

int32_t getStateText(char* buffer, int32_t capacity) {
    return copyStateString(processStateWord().load(std::memory_order_relaxed), kSkyvetteVersion, buffer, capacity);
}

int32_t queueCommandText(const char* text) {
    // An unknown text and a refused enqueue both return 0; 1 means queued, not yet carried out.
    const ApiCommand command = findApiCommand(text);
    if (command == kApiNone) return 0;
    return enqueueCommand(processCommandQueue(), command) ? 1 : 0;
}
