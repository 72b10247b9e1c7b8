#include "vehicle/car_session.h"
#include "vehicle/effects_frame.h"

#include "dynamics/flight.h"
#include "host/context.h"
#include "hud/hints.h"
#include "hud/messages.h"
#include "natives/native_call.h"
#include "vehicle/vehicle_update.h"

namespace {

constexpr uint32_t kEnteredLineBytes = 200;
constexpr uint32_t kLeftLineBytes = 120;
constexpr int kHandleDigits = 8;

// Logs the line and keeps it (cut at 95 characters) as the last event.
void logEvent(MainContext& context, const char* line) {
    logText(context, line);
    context.lastEvent.set(line);
}

void logDiagnostic(const MainContext& context, const char* line) {
    if (context.settings.debug.log) logText(context, line);
}

void show(MainContext& context, const char* text) {
    showMessage(context.hud, context.natives, context.settings, text, messagesAllowed(context));
}

// Step 3 of the start: armed at once, by Kids Drive's own rule, or not.
void applyArmingOnEntry(CarSession& session, const Settings& settings) {
    const float vent = settings.thrusters.armVentSeconds;
    if (settings.rules.armedOnEnter) {
        session.armed = true;
        session.kidsFlightLatch = session.kidsDrive && settings.rules.kidsFlight;
        session.ventTimerS = vent;
    } else if (session.kidsDrive) {
        session.armed = settings.rules.kidsFlight;
        session.kidsFlightLatch = session.armed;
        session.ventTimerS = session.armed ? vent : 0.0f;
    } else {
        session.armed = false;
        session.kidsFlightLatch = false;
        session.ventTimerS = 0.0f;
    }
}

void logEntered(MainContext& context, uint32_t car) {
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

// End step 2 (and the driver lost): drowning given back when water rescue
// changed it. Without the natives the flag stays for the end to clear.
void giveDrowningBack(MainContext& context, bool carExists) {
    CarSession& session = context.session;
    if (!carExists || !session.drowningChanged || !nativeGroupReady(context, FeatureGroup::Water)) return;
    callNative<MainNative::SET_CAR_ALLOWED_TO_DROWN>(context.natives, session.car, true);
    session.drowningChanged = false;
}

void clearCrashProof(MainContext& context, bool carExists) {
    CarSession& session = context.session;
    if (!carExists || !session.crashProofSet || !nativeGroupReady(context, FeatureGroup::Proofs)) return;
    callNative<MainNative::SET_CAR_PROOFS>(context.natives, session.car, false, false, false, false, false);
    session.crashProofSet = false;
}

// End step 5: drive-by given back, unless Kids Drive owns it.
void restoreDriveBy(MainContext& context) {
    CarSession& session = context.session;
    if (!session.driveByDisabled) return;
    if (session.kidsDrive) {
        logText(context, session_text::kDriveByLeftOff);
    } else if (nativeGroupReady(context, FeatureGroup::DriveBy)) {
        callNative<MainNative::SET_PLAYER_CAN_DO_DRIVE_BY>(context.natives, session.playerIndex, true);
    } else {
        return;  // without the natives the flag waits for the end
    }
    session.driveByDisabled = false;
}

void logLeft(MainContext& context, uint32_t car, const char* reason, bool carExists) {
    char line[kLeftLineBytes];
    TextBuilder text(line, kLeftLineBytes);
    text.append("Left Skyvette car=").appendHex(car, kHandleDigits).append(": ").append(reason);
    if (!carExists) text.append(" (car gone)");
    logEvent(context, line);
}

// The systems go off: a flying car lands rather than falls, and nothing that
// was asked of the forces survives.
void disarm(MainContext& context) {
    CarSession& session = context.session;
    const int32_t mode = session.flight.mode;
    if (mode == kModeFlight || mode == kModeFreefall || mode == kModeCatch) session.disarmedInFlight = true;
    session.armed = false;
    settleForDisarm(session.flight);
    stopCarForces(session);
}

}  // namespace

void startCarSession(MainContext& context, uint32_t car) {
    CarSession& session = context.session;
    const Settings& settings = context.settings;
    // 1. The car and fresh per-car records; the player, Kids Drive and the
    //    mission flag belong to the tick and stay.
    CarSession fresh;
    fresh.playerIndex = session.playerIndex;
    fresh.playerCharacter = session.playerCharacter;
    fresh.kidsDrive = session.kidsDrive;
    fresh.onMission = session.onMission;
    session = fresh;
    session.car = car;
    resetControls(context.controls);
    context.gas = GasTank{};
    resetVehicleFrame(context.vehicle);
    // 2. The session's wing mode from [Wing] StartMode.
    startWingSession(session.wing, settings);
    // 3. Arming on entry.
    applyArmingOnEntry(session, settings);
    // 4. The flags a fresh record already holds cleared; the hint waits.
    beginSessionHint(context.hud, session.hintPending);
    // 5. The force calibration starts here once it is built.
    // 6. The entry line.
    logEntered(context, car);
    resetBlast(context.blast);
    // 7. The boarding adapter's seat line and 8. the quaternion-convention
    //    check of the self-righting come here once those are built.
}

void endCarSession(MainContext& context, const char* reason) {
    CarSession& session = context.session;
    NativeAccess& natives = context.natives;
    const uint32_t car = session.car;
    // 1. The session's sound loops stop here once the sound cues are built.
    const bool carExists = callNative<MainNative::DOES_VEHICLE_EXIST>(natives, car);
    // 2. Drowning given back.
    giveDrowningBack(context, carExists);
    session.drowningChanged = false;
    // 3. The jets stop and the session's effect statistics close.
    stopSessionEffects(context, carExists, true);
    resetBlast(context.blast);
    // 4. The boot door shut at once, the collision proof cleared.
    if (carExists && session.wingDoorDriven && nativeGroupReady(context, FeatureGroup::Wing)) {
        callNative<MainNative::CONTROL_CAR_DOOR>(natives, car, kWingDoor, 0, 0.0f);
    }
    clearCrashProof(context, carExists);
    // 5. Drive-by.
    restoreDriveBy(context);
    session.driveByDisabled = false;
    // 6. The game sound.
    releaseSessionSound(context);
    session.crashProofSet = false;
    // 7. A running calibration is aborted here once it is built.
    // 8. The line.
    logLeft(context, car, reason, carExists);
    // 9. The tick keeps the boot door shut for a while.
    if (session.wingDoorDriven) {
        context.tick.leftCar = LeftCarWatch{car, kLeftCarWatchS, kLeftCarRetryS};
    }
    // 10. What the player held in the car counts only once released.
    resetControls(context.controls);
    session.armed = false;
    session.car = 0;
    session.driving = false;
    session.disarmedInFlight = false;
    session.exitInProgress = false;
}

void driverGained(MainContext& context) {
    CarSession& session = context.session;
    if (context.settings.rules.disableDriveBy && nativeGroupReady(context, FeatureGroup::DriveBy) && !session.kidsDrive) {
        callNative<MainNative::SET_PLAYER_CAN_DO_DRIVE_BY>(context.natives, session.playerIndex, false);
        session.driveByDisabled = true;
    }
    resetControls(context.controls);
}

void driverLost(MainContext& context) {
    // The sound loop stops here once the sound cues are built.
    giveDrowningBack(context, true);
    stopSessionEffects(context, true, false);
    stopCarForces(context.session);
    restoreDriveBy(context);
    releaseSessionSound(context);
    clearCrashProof(context, true);
}

void releaseSessionSound(MainContext& context) {
    CarSession& session = context.session;
    if (!session.soundActive) return;
    callNative<MainNative::STOP_SOUND>(context.natives, session.soundId);
    callNative<MainNative::RELEASE_SOUND_ID>(context.natives, session.soundId);
    session.soundActive = false;
    session.soundId = 0;
}

bool armingPermitted(const CarSession& session, const Settings& settings) {
    const bool missionRule = session.onMission ? settings.rules.allowInMissions : true;
    if (session.kidsDrive) return settings.rules.kidsFlight && missionRule;
    return missionRule;
}

const char* toggleSystems(MainContext& context, bool allowed, bool fromApi) {
    CarSession& session = context.session;
    const char* text = nullptr;
    if (!allowed) {
        show(context, session.kidsDrive ? session_text::kRefusedKidsMessage : session_text::kRefusedRulesMessage);
        text = session.kidsDrive ? session_text::kRefusedKids : session_text::kRefusedRules;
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

void kidsDriveStep(MainContext& context) {
    CarSession& session = context.session;
    const Settings& settings = context.settings;
    if (!session.kidsDrive) {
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

void crashProofStep(MainContext& context) {
    CarSession& session = context.session;
    if (!context.settings.flight.crashProof || !nativeGroupReady(context, FeatureGroup::Proofs)) return;
    const int32_t mode = session.flight.mode;
    const bool flying = mode == kModeFlight || mode == kModeLanding || mode == kModeCatch;
    const bool wanted = flying && session.driving;
    if (wanted == session.crashProofSet) return;
    callNative<MainNative::SET_CAR_PROOFS>(context.natives, session.car, false, false, false, wanted, false);
    session.crashProofSet = wanted;
}
