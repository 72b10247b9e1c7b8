#include "vehicle/car_session.h"

#include "config/settings.h"
#include "dynamics/flight.h"
#include "effects/blast.h"
#include "hud/hints.h"
#include "input/control_state.h"
#include "natives/native_call.h"
#include "sound/sound_commands.h"
#include "sound/sound_frame_input.h"
#include "vehicle/effects_frame.h"
#include "vehicle/harness_frame.h"
#include "vehicle/trouble_frames.h"
#include "vehicle/vehicle_context.h"
#include "vehicle/vehicle_update.h"

namespace {

constexpr uint32_t kEnteredLineBytes = 200;
constexpr uint32_t kLeftLineBytes = 120;
constexpr int kHandleDigits = 8;

// Logs the line and keeps it (cut at 95 characters) as the last event.
void logEvent(VehicleContext& context, const char* line) {
    logText(context, line);
    context.lastEvent.set(line);
}

// Step 3 of the start: armed at once, by Kids Drive's own rule, or not.
void applyArmingOnEntry(CarSession& session, const Settings& settings, bool kidsDrive) {
    const float vent = settings.thrusters.armVentSeconds;
    if (settings.rules.armedOnEnter) {
        session.armed = true;
        session.kidsFlightLatch = kidsDrive && settings.rules.kidsFlight;
        session.ventTimerS = vent;
    } else if (kidsDrive) {
        session.armed = settings.rules.kidsFlight;
        session.kidsFlightLatch = session.armed;
        session.ventTimerS = session.armed ? vent : 0.0f;
    } else {
        session.armed = false;
        session.kidsFlightLatch = false;
        session.ventTimerS = 0.0f;
    }
}

void logEntered(VehicleContext& context, uint32_t car) {
    uint32_t model = 0;
    float massKg = 0.0f;
    callNative<MainNative::GET_CAR_MODEL>(context.natives, car, &model);
    callNative<MainNative::GET_CAR_MASS>(context.natives, car, &massKg);
    char line[kEnteredLineBytes];
    TextBuilder text(line, kEnteredLineBytes);
    text.append("Entered Skyvette car=").appendHex(car, kHandleDigits);
    text.append(" model=").appendHex(model, kHandleDigits);
    text.append(" mass=").appendReal(massKg, 0).append(" kg");
    logEvent(context, line);
}

// How the ledger is given back from this session.
CarGiveBack giveBackOf(const VehicleContext& context, CarGiveBackMoment moment, bool carExists) {
    CarGiveBack how;
    how.moment = moment;
    how.carExists = carExists;
    how.nativesReady = context.tick.ready;
    how.playerIndex = context.tick.player.playerIndex;
    how.kidsDrive = context.tick.kidsDrive;
    how.platform = &context.platform;
    how.soundCues = &context.soundCues;
    how.audio = &context.audio;
    return how;
}

void logLeft(VehicleContext& context, uint32_t car, const char* reason, bool carExists) {
    char line[kLeftLineBytes];
    TextBuilder text(line, kLeftLineBytes);
    text.append("Left Skyvette car=").appendHex(car, kHandleDigits).append(": ").append(reason);
    if (!carExists) text.append(" (car gone)");
    logEvent(context, line);
}

// The systems go off: a flying car lands rather than falls, and nothing that
// was asked of the forces survives.
void disarm(VehicleContext& context) {
    CarSession& session = context.session;
    if (isAirborneMode(session.flight.mode)) session.disarmedInFlight = true;
    session.armed = false;
    settleForDisarm(session.flight);
    stopCarForces(session);
}

}  // namespace

void startCarSession(VehicleContext& context, uint32_t car) {
    CarSession& session = context.session;
    const Settings& settings = context.settings;
    // 1. The car and fresh per-car records.
    session = CarSession{};
    session.car = car;
    resetControls(context.controls);
    context.vehicle = VehicleFrame{};
    // 2. The session's wing mode from [Wing] StartMode.
    startWingSession(session.wing, settings);
    // 3. Arming on entry.
    applyArmingOnEntry(session, settings, context.tick.kidsDrive);
    // 4. The flags a fresh record already holds cleared; the hint waits.
    beginSessionHint(context.hud, session.hintPending);
    // 5. The force calibration starts.
    startCalibrationOnEntry(context);
    // 6. The entry line.
    logEntered(context, car);
    // The blast starts the session afresh.
    resetBlast(context.blast);
    // 7. (The boarding adapter's seat line.)
    // 8. The first check of the car's quaternion convention.
    checkQuaternionConvention(context);
    // The sound cues hear the start (an arming now came with entering), and
    // what they staged goes out.
    noteSoundSessionStart(context.soundFill);
    CommitCommands(context.audio);
}

void endCarSession(VehicleContext& context, const char* reason) {
    CarSession& session = context.session;
    NativeAccess& natives = context.natives;
    const uint32_t car = session.car;
    const bool carExists = callNative<MainNative::DOES_VEHICLE_EXIST>(natives, car);
    const bool doorDriven = session.changes.wingDoorDriven;
    // The jets' and trails' exit lines and the session's effect summary; the
    // ledger stops them in the game.
    closeSessionEffects(context, true);
    resetBlast(context.blast);
    // 1. to 6. What the plug-in changed on the car and the player given back:
    //    drowning, the looping effects, the boot door shut at once, the
    //    collision proof, drive-by, the game sound, the sound loops; the ledger
    //    is empty afterwards. The stops go out to the mixer at once.
    giveBackCarChanges(session.changes, natives, car, giveBackOf(context, CarGiveBackMoment::kSessionEnd, carExists));
    CommitCommands(context.audio);
    // 7. The line.
    logLeft(context, car, reason, carExists);
    // A calibration still running ends with the session.
    abortCalibrationOnExit(context);
    // 8. The tick keeps the boot door shut for a while.
    if (doorDriven) {
        context.leftCar = LeftCarWatch{car, kLeftCarWatchS, kLeftCarRetryS};
    }
    // 9. What the player held in the car counts only once released.
    resetControls(context.controls);
    session.armed = false;
    session.car = 0;
    session.driving = false;
    session.disarmedInFlight = false;
    session.exitInProgress = false;
}

void driverGained(VehicleContext& context) {
    CarSession& session = context.session;
    if (context.settings.rules.disableDriveBy && nativeGroupReady(context, FeatureGroup::DriveBy) &&
        !context.tick.kidsDrive) {
        callNative<MainNative::SET_PLAYER_CAN_DO_DRIVE_BY>(context.natives, context.tick.player.playerIndex, false);
        session.changes.driveByDisabled = true;
    }
    resetControls(context.controls);
}

void driverLost(VehicleContext& context) {
    CarSession& session = context.session;
    closeSessionEffects(context, false);
    giveBackCarChanges(session.changes, context.natives, session.car,
                       giveBackOf(context, CarGiveBackMoment::kDriverLost, true));
    stopCarForces(session);
}

bool armingPermitted(const VehicleTickView& tick, const Settings& settings) {
    const bool missionRule = tick.missionFlag ? settings.rules.allowInMissions : true;
    if (tick.kidsDrive) return settings.rules.kidsFlight && missionRule;
    return missionRule;
}

const char* toggleSystems(VehicleContext& context, bool allowed, bool fromApi) {
    CarSession& session = context.session;
    const char* text = nullptr;
    if (!allowed) {
        const bool kidsDrive = context.tick.kidsDrive;
        show(context, kidsDrive ? session_text::kRefusedKidsMessage : session_text::kRefusedRulesMessage);
        text = kidsDrive ? session_text::kRefusedKids : session_text::kRefusedRules;
    } else if (session.armed) {
        clearHint(context.hud, context.natives);
        disarm(context);
        resetControls(context.controls);
        if (!fromApi) show(context, session_text::kSystemsOffMessage);
        text = fromApi ? session_text::kSystemsOffApi : session_text::kSystemsOff;
    } else {
        clearHint(context.hud, context.natives);
        session.armed = true;
        session.ventTimerS = context.settings.thrusters.armVentSeconds;
        resetControls(context.controls);
        if (!fromApi) show(context, session_text::kSystemsOnMessage);
        text = fromApi ? session_text::kSystemsOnApi : session_text::kSystemsOn;
    }
    context.lastEvent.set(text);
    logDiagnostic(context, text);
    return text;
}

void kidsDriveStep(VehicleContext& context) {
    CarSession& session = context.session;
    const Settings& settings = context.settings;
    if (!context.tick.kidsDrive) {
        session.kidsFlightLatch = false;
        return;
    }
    if (settings.rules.kidsFlight) {
        if (session.kidsFlightLatch) return;
        session.kidsFlightLatch = true;
        session.armed = true;
        session.disarmedInFlight = false;
        resetControls(context.controls);
        session.hintPending = true;
        logDiagnostic(context, session_text::kKidsFlightOn);
        return;
    }
    if (!session.armed) return;
    clearHint(context.hud, context.natives);
    disarm(context);
    logDiagnostic(context, session_text::kKidsSystemsOff);
}

void crashProofStep(VehicleContext& context) {
    CarSession& session = context.session;
    if (!context.settings.flight.crashProof || !nativeGroupReady(context, FeatureGroup::Proofs)) return;
    const bool wanted = isFlyingMode(session.flight.mode) && session.driving;
    if (wanted == session.changes.crashProofSet) return;
    callNative<MainNative::SET_CAR_PROOFS>(context.natives, session.car, false, false, false, wanted, false);
    session.changes.crashProofSet = wanted;
}
