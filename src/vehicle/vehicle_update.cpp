#include "vehicle/vehicle_update.h"

#include "base/platform_services.h"
#include "config/settings.h"
#include "dynamics/apply_forces.h"
#include "dynamics/flight.h"
#include "dynamics/flight_frame.h"
#include "dynamics/flight_messages.h"
#include "dynamics/gas.h"
#include "dynamics/native_force_sink.h"
#include "dynamics/stunts.h"
#include "dynamics/wing.h"
#include "hud/hints.h"
#include "hud/messages.h"
#include "input/frame_input.h"
#include "input/game_controls.h"
#include "natives/native_call.h"
#include "vehicle/car_session.h"
#include "vehicle/flight_jump_events.h"
#include "vehicle/trouble_frames.h"
#include "vehicle/vehicle_context.h"

namespace {

constexpr int32_t kPadZero = 0;

void emptyControls(VehicleFrame& frame) { frame.controls = FrameControls{}; }

// ---- 1. Car sample ----

void sampleCar(VehicleContext& context, float dt) {
    VehicleFrame& frame = context.vehicle;
    CarSession& session = context.session;
    frame.carSampled = nativeGroupReady(context, FeatureGroup::Frame);
    frame.kinematics = frame.carSampled
                           ? sampleKinematics(context.natives, session.car, dt, context.settings, session.kinematics)
                           : emptyKinematics(dt);
    frame.forcesActive = context.tick.ready && isGroupAvailable(context.natives, FeatureGroup::Core) &&
                         isGroupAvailable(context.natives, FeatureGroup::Frame) &&
                         isGroupAvailable(context.natives, FeatureGroup::Force) && frame.kinematics.valid;
}

// ---- 4. Driver-seat changes ----

void followDriverSeat(VehicleContext& context) {
    CarSession& session = context.session;
    if (session.wasDriving && !session.driving) driverLost(context);
    if (!session.wasDriving && session.driving) driverGained(context);
    session.wasDriving = session.driving;
}

// ---- 8. Input ----

void takeInput(VehicleContext& context, bool inControl, bool permitted, uint32_t now) {
    VehicleFrame& frame = context.vehicle;
    const Settings& settings = context.settings;
    PauseState& pause = context.tick.pause;
    frame.controlsTaken = false;
    emptyControls(frame);
    if (context.session.driving && inControl) {
        setControlsOnGround(context.controls, !frame.kinematics.inAir);
        GameControlBlock block{};
        if (permitted && settings.controls.source != 1) {
            block = readGameControlBlock(context.natives, context.tick.ready, settings);
        }
        const FrameInputGates gates{pause.menuGated || pause.menuLatch || pause.neutralRelease, pause.menuGated};
        // The replay player joins the frame here once it is built.
        runFrameInputStep(context.controls, context.frameInput, context.platform, settings, now, block, gates,
                          pause.neutralRelease, nullptr);
        takeFrameControls(context.controls, settings, block, &frame.controls);
        frame.controlsTaken = true;
        return;
    }
    if (inControl && pause.neutralRelease && !pause.menuGated) {
        runNeutralReleaseWait(context.controls, context.frameInput, context.platform, settings, pause.menuGated,
                              pause.neutralRelease);
    } else {
        discardInputSamples(context.frameInput, context.platform);
    }
}

// ---- 10. Menu-gate transitions ----

void menuGateTransitions(VehicleContext& context, bool inControl) {
    VehicleFrame& frame = context.vehicle;
    PauseState& pause = context.tick.pause;
    const bool gated = !inControl || pause.menuGated;
    if (gated) {
        frame.gatedThisFrame = true;
        if (pause.menuLatch != pause.menuGated) {
            pause.menuLatch = pause.menuGated;
            logDiagnostic(context, pause.menuGated ? vehicle_text::kMenuOpened : vehicle_text::kMenuClosed);
            if (!pause.menuGated) resetControls(context.controls);
        }
        emptyControls(frame);
    } else if (pause.menuLatch) {
        pause.menuLatch = false;
        frame.gatedThisFrame = true;
        logDiagnostic(context, vehicle_text::kMenuClosed);
        resetControls(context.controls);
    } else {
        frame.gatedThisFrame = pause.neutralRelease;
        if (pause.neutralRelease) emptyControls(frame);
    }
}

// ---- 11. Exit rule ----

bool exitAskedFor(VehicleContext& context) {
    if (context.frameInput.exitHeld) return true;
    return nativeGroupReady(context, FeatureGroup::Controls) &&
           callNative<MainNative::IS_CONTROL_PRESSED>(context.natives, kPadZero, context.settings.controls.exit);
}

void exitRule(VehicleContext& context, float dt) {
    CarSession& session = context.session;
    if (!context.settings.rules.exitStops || !session.driving) {
        session.exitInProgress = false;
        return;
    }
    // 1. and 2.
    const bool asked = exitAskedFor(context);
    if (asked && !session.exitInProgress) {
        session.exitInProgress = true;
        session.exitTimerS = 0.0f;
        logText(context, vehicle_text::kExitPressed);
        context.lastEvent.set(vehicle_text::kExitPressed);
        stopCarForces(session);
    }
    if (!session.exitInProgress) return;
    // 3. The timer runs on the ground; a player still seated gets his controls back.
    if (!context.vehicle.kinematics.inAir) session.exitTimerS += dt;
    bool seated = true;
    if (nativeGroupReady(context, FeatureGroup::Seat)) {
        seated = callNative<MainNative::IS_CHAR_SITTING_IN_CAR>(context.natives, context.tick.player.character,
                                                                session.car);
    }
    if (seated && !asked && session.exitTimerS > kExitGiveUpS) {
        session.exitInProgress = false;
        logDiagnostic(context, vehicle_text::kExitGivenUp);
        return;
    }
    // 4.
    emptyControls(context.vehicle);
    resetControls(context.controls);
}

// ---- 13. Permission ----

// Everything but the systems toggles is dropped; the held levels stay.
void keepOnlySystemsToggles(FrameControls& controls) {
    FrameControls kept;
    kept.systemsToggles = controls.systemsToggles;
    kept.steer = controls.steer;
    kept.lean = controls.lean;
    kept.throttle = controls.throttle;
    kept.brake = controls.brake;
    kept.hover = controls.hover;
    kept.source = controls.source;
    controls = kept;
}

// ---- 14. Systems-off prompt ----

void systemsOffPrompt(VehicleContext& context, bool permitted) {
    CarSession& session = context.session;
    const FrameControls& controls = context.vehicle.controls;
    const bool kidsHoldOff = context.tick.kidsDrive && !context.settings.rules.kidsFlight;
    const bool pressed = controls.buttonEvents.count > 0 || controls.jumpOnPress;
    if (session.armed || kidsHoldOff || !session.driving || !permitted || !pressed) return;
    if (session.systemsOffCooldownS > 0.0f) return;
    session.systemsOffCooldownS = kSystemsOffPromptCooldownS;
    const char* text = isSwitchPlatform(context)       ? vehicle_text::kPromptSwitch
                       : context.inputPrompt.usesPad ? vehicle_text::kPromptPad
                                                       : vehicle_text::kPromptKeyboard;
    show(context, text);
}

// ---- 15. Hint decision ----

HintConditions hintConditions(const VehicleContext& context) {
    return HintConditions{isSwitchPlatform(context), nativeGroupReady(context, FeatureGroup::Hint),
                          nativeGroupReady(context, FeatureGroup::Hud)};
}

bool hudSuppressed(const VehicleContext& context) {
    return context.vehicle.gatedThisFrame || context.tick.pause.neutralRelease;
}

void hintDecision(VehicleContext& context) {
    const SessionHintFrame hint{hintConditions(context), hudSuppressed(context), context.session.driving,
                                context.vehicle.carSampled, context.tick.kidsDrive};
    sessionHintStep(context.hud, context.natives, context.settings, hint, context.session.hintPending,
                    context.platform.log);
}

// ---- 17. Wing-mode presses ----

void wingModePresses(VehicleContext& context) {
    CarSession& session = context.session;
    if (!context.settings.features.wing) return;
    for (int32_t i = 0; i < context.vehicle.controls.wingModePresses; ++i) {
        if (!session.armed && !session.driving) continue;
        FixedText<64> message;
        cycleWingMode(session.wing, session.armed, message);
        show(context, message.c_str());
        if (session.armed) logDiagnostic(context, message.c_str());
    }
}

// ---- 19. Dynamics ----

FlightInputs flightInputs(VehicleContext& context, bool permitted, uint32_t now, bool& refirePress) {
    VehicleFrame& frame = context.vehicle;
    CarSession& session = context.session;
    const Settings& settings = context.settings;
    FlightInputs in;
    in.car = &frame.kinematics;
    in.settings = &settings;
    in.events = &frame.outcome.flightEvents;
    in.gas = &session.gas;
    in.forces = &session.forces;
    in.armed = session.armed;
    // Only the driver flies the car: a car whose driver left the seat lands.
    in.flightPermitted = settings.features.flight && permitted && session.driving && !session.exitInProgress;
    in.tricksAllowed = settings.features.flips && permitted && session.driving;
    in.manualTricksAllowed = in.tricksAllowed;
    in.controls = pilotControls(frame.controls, context.controls, settings);
    refirePress = fillPilotRequests(in, frame.controls, context.controls, settings, now, session.pilot);
    // Without the driver's seat the button's state is not the pilot's.
    if (!frame.controlsTaken) {
        in.jumpHeld = false;
        in.refireHeld = false;
        in.holdFraction = -1.0f;
        refirePress = false;
    }
    return in;
}

// The frame's requests to the flight and stunt controllers, in the lists
// `requests` points into.
struct FlightRequestLists {
    TrickRequest kickFlips[kGroundTrickEventCapacity];
    JumpEvent jumps[kJumpEventCapacity];
    TrickRequest flips[kControlEventCapacity];
    SpinRequest spins[2];
    FlightFrameRequests requests;
};

void flightRequestsFromControls(const FrameControls& controls, const Settings& settings, const FlightInputs& in,
                                bool refirePress, FlightRequestLists& lists) {
    FlightFrameRequests& requests = lists.requests;
    const auto& ground = controls.groundTrickEvents;
    for (int32_t i = 0; i < ground.count && i < kGroundTrickEventCapacity; ++i) {
        lists.kickFlips[requests.kickFlipCount++] = TrickRequest{ground.events[i].steer, ground.events[i].lean};
    }
    requests.kickFlips = lists.kickFlips;
    requests.jumpCount = jumpEventsFromControls(controls, settings, lists.jumps);
    requests.jumps = lists.jumps;
    requests.refirePress = refirePress;
    const auto& tricks = controls.trickEvents;
    for (int32_t i = 0; i < tricks.count && i < kControlEventCapacity; ++i) {
        lists.flips[requests.flipCount++] = TrickRequest{tricks.events[i].steer, tricks.events[i].lean};
    }
    requests.flips = lists.flips;
    if (controls.spin != 0) {
        lists.spins[requests.spinCount++] = SpinRequest{static_cast<float>(controls.spin), controls.spinAcro};
    }
    const int32_t aerialSpin = controls.aerial.spin;
    if (aerialSpin != 0 && (!settings.spin.requireRB || in.controls.trickHeld)) {
        lists.spins[requests.spinCount++] = SpinRequest{aerialSpinDirection(aerialSpin), in.controls.trickHeld};
    }
    requests.spins = lists.spins;
}

// 19.2 Flight and 19.3 stunts, in the flight controller's order.
void flightAndStunts(VehicleContext& context, FlightInputs& in, bool refirePress) {
    FlightRequestLists lists;
    flightRequestsFromControls(context.vehicle.controls, context.settings, in, refirePress, lists);
    runFlightFrame(context.session.flight, in, lists.requests);
}

// The lines of step 19.4 that belong to the flight controls: each once per activation.
void logActivations(VehicleContext& context, const FlightInputs& in) {
    VehicleFrame& frame = context.vehicle;
    const bool rbManual = in.controls.trickHeld && in.manualTricksAllowed && context.settings.flight.rbManual &&
                          context.session.flight.mode == kModeFlight;
    CarSession& session = context.session;
    if (rbManual && !session.rbManualActive) logDiagnostic(context, vehicle_text::kRbManualTricks);
    session.rbManualActive = rbManual;
    const bool lookUp = frame.controls.lookUpClimb;
    if (lookUp && !session.lookUpClimbActive) logDiagnostic(context, vehicle_text::kLookUpClimb);
    session.lookUpClimbActive = lookUp;
}

// With an exit in progress the flight is settled first; true when the car
// stands on the ground and the rest of the dynamics are skipped.
bool settleForExit(VehicleContext& context) {
    CarSession& session = context.session;
    if (!session.exitInProgress) return false;
    FlightState& flight = session.flight;
    if (isAirborneMode(flight.mode)) {
        endFlight(flight, context.vehicle.outcome.flightEvents, kModeLanding, flight_reason::kExit);
    }
    if (flight.mode == kModeGround && !context.vehicle.kinematics.inAir) {
        clearFrameRequests(session.forces);
        context.vehicle.outcome.exitSettled = true;
        return true;
    }
    return false;
}

void dynamics(VehicleContext& context, const VehicleFrameView& view, bool permitted, uint32_t now) {
    CarSession& session = context.session;
    if (!context.vehicle.forcesActive) {
        clearFrameRequests(session.forces);
        CarGiveBack how;
        how.moment = CarGiveBackMoment::kForcesOff;
        how.nativesReady = context.tick.ready;
        giveBackCarChanges(session.changes, context.natives, session.car, how);
        return;
    }
    if (settleForExit(context)) return;
    // 1. The water rescue; a rescue that owns the frame skips 2 to 5.
    waterRescueFrame(context, view);
    if (context.vehicle.outcome.rescueOwnsFrame) return;
    bool refirePress = false;
    FlightInputs in = flightInputs(context, permitted, now, refirePress);
    in.rightingSuppressed = rightingSuppressed(context);
    // 2. and 3.
    flightAndStunts(context, in, refirePress);
    // 4. Drift, donut, stand turns and pivots run here once they are built.
    logActivations(context, in);
    // 5. Ground assists run here once they are built.
}

// ---- 21. Wing ----

void wing(VehicleContext& context, const VehicleFrameView& view) {
    CarSession& session = context.session;
    const Settings& settings = view.settings;
    if (settings.features.wing && nativeGroupReady(context, FeatureGroup::Wing)) {
        WingInputs in = wingInputsFromKinematics(view.car, view.armed ? session.wing.mode : kWingAuto);
        in.steer = view.controls.steer;
        in.brake = view.controls.brake;
        in.boosting = view.flight.boosting;
        in.flying = isFlyingMode(view.flight.mode);
        if (wingStep(session.wing, in, settings, view.dt)) {
            callNative<MainNative::CONTROL_CAR_DOOR>(context.natives, session.car, kWingDoor, 0,
                                                     session.wing.openingRatio);
            session.changes.wingDoorDriven = true;
        }
    }
    if (wingReadBackDue(session.wing, view.dt) && nativeGroupReady(context, FeatureGroup::WingRead)) {
        float ratio = session.wing.readBackRatio;
        callNative<MainNative::GET_DOOR_ANGLE_RATIO>(context.natives, session.car, kWingDoor, &ratio);
        storeWingReadBack(session.wing, ratio);
    }
}

// ---- 22. Runaway guard and 24. force application ----

void runawayGuard(VehicleContext& context) {
    if (!context.vehicle.forcesActive) return;
    VehicleFrame& frame = context.vehicle;
    CarSession& session = context.session;
    if (angularRunawayGuardStep(session.runawayGuard, frame.kinematics, session.forces, &context.platform,
                                frame.runawayWarning)) {
        context.lastError.set(frame.runawayWarning.c_str());
    }
}

void applyFrameForces(VehicleContext& context) {
    VehicleFrame& frame = context.vehicle;
    CarSession& session = context.session;
    frame.outcome.forceResult = ForceResult{};
    if (!frame.forcesActive || frame.outcome.harnessHoldsForces) {
        resetForceAccumulator(session.forces);
        return;
    }
    session.forces.verticalSpeedMps = frame.kinematics.worldVelocity.z;
    NativeForceTarget target{&context.natives, session.car};
    const ForceSink sink = nativeForceSink(target);
    frame.outcome.forceResult = applyForces(session.forces, context.settings, frame.kinematics.axes, &sink);
}

// ---- 27. Game sound of the session ----

void sessionGameSound(VehicleContext& context) {
    CarSession& session = context.session;
    const Settings& settings = context.settings;
    CarChanges& changes = session.changes;
    if (settings.sound.enabled) {
        releaseGameSound(changes, context.natives);
        return;
    }
    const bool boosting = session.flight.boosting;
    if (boosting && !changes.gameSoundHeld && settings.sound.boostLoop[0] != 0 &&
        nativeGroupReady(context, FeatureGroup::Sound)) {
        const int32_t id = callNative<MainNative::GET_SOUND_ID>(context.natives);
        if (id < 0) return;  // the game has no free sound id now; the next frame asks again
        changes.gameSoundId = id;
        callNative<MainNative::PLAY_SOUND_FROM_VEHICLE>(context.natives, id, settings.sound.boostLoop, session.car);
        changes.gameSoundHeld = true;
    } else if (!boosting && changes.gameSoundHeld) {
        releaseGameSound(changes, context.natives);
    }
}

// ---- The outcome's texts ----

// Shows and logs what the steps so far asked for, in their order, and empties
// the lists; the glue calls it right after a step that fills them.
void flushFrameTexts(VehicleContext& context) {
    VehicleFrameOutcome& outcome = context.vehicle.outcome;
    for (int32_t i = 0; i < outcome.messages.count && i < kFrameTextCapacity; ++i) {
        show(context, outcome.messages.texts[i].c_str());
    }
    for (int32_t i = 0; i < outcome.logLines.count && i < kFrameTextCapacity; ++i) {
        logText(context, outcome.logLines.texts[i].c_str());
    }
    outcome.messages.count = 0;
    outcome.logLines.count = 0;
}

// ---- 30. Flight messages ----

void reportFlight(VehicleContext& context, float dt) {
    const FlightReporter reporter{
        [](void* c, const char* text) { show(*static_cast<VehicleContext*>(c), text); },
        [](void* c, const char* text) { logText(*static_cast<VehicleContext*>(c), text); },
        &context};
    reportFlightEvents(context.vehicle.outcome.flightEvents, context.session.flight.mode, context.session.flightMessages,
                       reporter, context.settings, dt);
}

// ---- 33. HUD ----

// The player uses a pad: the companion's input prompt when it answers (bit 0
// valid, bit 1 pad), else IS_USING_CONTROLLER.
bool askPadInUse(VehicleContext& context) {
    if (context.platform.getInputPromptState) {
        const int32_t state = context.platform.getInputPromptState();
        if ((state & 1) != 0) return (state & 2) != 0;
    }
    return nativeGroupReady(context, FeatureGroup::PadInfo) && callNative<MainNative::IS_USING_CONTROLLER>(context.natives);
}

void refreshInputPromptCache(VehicleContext& context, float dt) {
    InputPromptCache& cache = context.inputPrompt;
    cache.countdownS -= dt;
    if (cache.countdownS > 0.0f) return;
    cache.countdownS = kInputPromptPeriodS;
    cache.usesPad = isSwitchPlatform(context) || askPadInUse(context);
}

void hud(VehicleContext& context, float dt) {
    refreshInputPromptCache(context, dt);
    if (hudSuppressed(context)) return;
    // The systems panel is built and drawn here once it exists; it runs the
    // hint upkeep, which stands in its place until then.
    hintUpkeep(context.hud, context.natives, context.settings, dt, true);
}

}  // namespace

void followLeftCar(VehicleContext& context, float dt) {
    LeftCarWatch& watch = context.leftCar;
    if (watch.car == 0 || watch.car == context.session.car) return;
    watch.watchS -= dt;
    watch.retryS -= dt;
    if (watch.watchS <= 0.0f || !callNative<MainNative::DOES_VEHICLE_EXIST>(context.natives, watch.car)) {
        watch = LeftCarWatch{};
        return;
    }
    if (watch.retryS <= 0.0f && nativeGroupReady(context, FeatureGroup::Wing)) {
        callNative<MainNative::CONTROL_CAR_DOOR>(context.natives, watch.car, kWingDoor, 0, 0.0f);
        watch.retryS = kLeftCarRetryS;
    }
}

void stopCarForces(CarSession& session) {
    resetForceAccumulator(session.forces);
    session.runawayGuard = AngularRunawayGuard{};
    session.kinematics = KinematicsMemory{};
}

VehicleFrameView vehicleFrameView(const VehicleContext& context, bool permitted, float dt, uint32_t now) {
    const VehicleFrame& frame = context.vehicle;
    const CarSession& session = context.session;
    VehicleFrameView view{frame.kinematics, frame.controls, context.settings, session.flight, session.gas};
    view.dt = dt;
    view.nowMs = now;
    view.carHandle = session.car;
    view.driving = session.driving;
    view.armed = session.armed;
    view.permitted = permitted;
    view.forcesActive = frame.forcesActive;
    view.controlsTaken = frame.controlsTaken;
    view.exitInProgress = session.exitInProgress;
    view.kidsDrive = context.tick.kidsDrive;
    view.hudSuppressed = hudSuppressed(context);
    view.switchPlatform = isSwitchPlatform(context);
    view.usesPad = context.inputPrompt.usesPad;
    view.platform = &context.platform;
    return view;
}

void runVehicleUpdate(VehicleContext& context, float dt, uint32_t now) {
    CarSession& session = context.session;
    VehicleFrame& frame = context.vehicle;
    const Settings& settings = context.settings;
    beginVehicleFrameOutcome(frame.outcome, session.forces);
    frame.water = CarWaterAnswers{};
    beginGasFrame(session.gas, settings);
    // 1.
    sampleCar(context, dt);
    // 2. The tick asked GET_DRIVER_OF_CAR this tick.
    session.driving = context.tick.player.driver;
    // 3.
    kidsDriveStep(context);
    // 4.
    followDriverSeat(context);
    // 5.
    const bool permitted = armingPermitted(context.tick, settings);
    // 6. The tick asked IS_PLAYER_CONTROL_ON this tick, set control lost and
    //    reset the controls when it came back.
    const bool inControl = !context.tick.pause.controlLost;
    // 7. A running replay is aborted here once it is built.
    if (!inControl || !session.driving) resetControls(context.controls);
    // 8.
    takeInput(context, inControl, permitted, now);
    // 9. The test harness sees the controls here once it is built.
    // 10.
    menuGateTransitions(context, inControl);
    // 11.
    exitRule(context, dt);
    // 12.
    session.systemsOffCooldownS = session.systemsOffCooldownS > dt ? session.systemsOffCooldownS - dt : 0.0f;
    context.frameInput.exitHeld = false;
    // 13.
    if (!permitted) keepOnlySystemsToggles(frame.controls);
    // 14.
    systemsOffPrompt(context, permitted);
    // 15.
    hintDecision(context);
    // 16.
    for (int32_t i = 0; i < frame.controls.systemsToggles; ++i) toggleSystems(context, permitted, false);
    // 17.
    wingModePresses(context);
    // 18. The force calibration steps here once it is built.
    // The view of the frame for the steps from here on.
    const VehicleFrameView view = vehicleFrameView(context, permitted, dt, now);
    // 19.
    dynamics(context, view, permitted, now);
    // 20.
    regenerate(session.gas, settings, frame.kinematics.inAir, frame.kinematics.speed, dt);
    if (session.flight.mode == kModeGround) session.disarmedInFlight = false;
    // 21.
    wing(context, view);
    // 22.
    runawayGuard(context);
    // 23.
    buildingGuardFrame(context, view);
    // 24. The unfreeze watch takes back pushes on a frozen car, then the force application.
    unfreezeCaptureFrame(context, view);
    applyFrameForces(context);
    // 25.
    unfreezeGuardFrame(context, view);
    // 26. The jets, trails and lights and the blast run here once they are
    //     built; until the jets count the vent timer down themselves, it
    //     counts down here.
    session.ventTimerS = session.ventTimerS > dt ? session.ventTimerS - dt : 0.0f;
    // 27. The session's game sound; the sound cues follow once they are built.
    sessionGameSound(context);
    // 28.
    crashProofStep(context);
    // 29. Self-righting's convention check and last resort.
    rightingFrame(context, view);
    // 30.
    reportFlight(context, dt);
    // 31. Pops and the jets summary and 32. the replay bookkeeping and the
    //     test harness step run here once they are built.
    // 33.
    hud(context, dt);
    flushFrameTexts(context);
    // 34.
    if (settings.debug.logInputs && session.driving) {
        stepInputLogLine(context.frameInput, context.platform, settings, context.natives, context.tick.ready, dt,
                         context.controls, frame.controls);
    }
}
