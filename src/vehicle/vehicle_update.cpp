#include "vehicle/vehicle_update.h"

#include "config/settings.h"
#include "dynamics/apply_forces.h"
#include "dynamics/flight.h"
#include "dynamics/flight_messages.h"
#include "dynamics/gas.h"
#include "dynamics/native_force_sink.h"
#include "dynamics/stunts.h"
#include "dynamics/wing.h"
#include "host/context.h"
#include "hud/hints.h"
#include "hud/messages.h"
#include "input/frame_input.h"
#include "input/game_controls.h"
#include "natives/native_call.h"
#include "vehicle/car_session.h"
#include "vehicle/flight_jump_events.h"

namespace {

constexpr int32_t kPadZero = 0;

void logDiagnostic(const MainContext& context, const char* line) {
    if (context.settings.debug.log) logText(context, line);
}

void show(MainContext& context, const char* text) {
    showMessage(context.hud, context.natives, context.settings, text, messagesAllowed(context));
}

void emptyControls(VehicleFrame& frame) { frame.controls = FrameControls{}; }

bool isAirborneMode(int32_t mode) { return mode == kModeFlight || mode == kModeFreefall || mode == kModeCatch; }

// ---- 1. Car sample ----

void sampleCar(MainContext& context, float dt) {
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

void followDriverSeat(MainContext& context) {
    CarSession& session = context.session;
    if (session.wasDriving && !session.driving) driverLost(context);
    if (!session.wasDriving && session.driving) driverGained(context);
    session.wasDriving = session.driving;
}

// ---- 8. Input ----

void takeInput(MainContext& context, bool inControl, bool permitted, uint32_t now) {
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

void menuGateTransitions(MainContext& context, bool inControl) {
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

bool exitAskedFor(MainContext& context) {
    if (context.frameInput.exitHeld) return true;
    return nativeGroupReady(context, FeatureGroup::Controls) &&
           callNative<MainNative::IS_CONTROL_PRESSED>(context.natives, kPadZero, context.settings.controls.exit);
}

void exitRule(MainContext& context, float dt) {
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
        seated = callNative<MainNative::IS_CHAR_SITTING_IN_CAR>(context.natives, session.playerCharacter, session.car);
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

// ---- 14. Systems-off prompt and 33. the input-prompt cache ----

// The player uses a pad: the companion's input prompt when it answers (bit 0
// valid, bit 1 pad), else IS_USING_CONTROLLER.
bool askPadInUse(MainContext& context) {
    if (context.platform.getInputPromptState) {
        const int32_t state = context.platform.getInputPromptState();
        if ((state & 1) != 0) return (state & 2) != 0;
    }
    return nativeGroupReady(context, FeatureGroup::PadInfo) && callNative<MainNative::IS_USING_CONTROLLER>(context.natives);
}

// Asks the source now and refreshes the cache with the answer; the cache's
// countdown starts again, so the source is still asked at most twice a
// second. True when the player uses a pad.
bool askInputPrompt(MainContext& context) {
    VehicleFrame& frame = context.vehicle;
    frame.promptCountdownS = kInputPromptPeriodS;
    frame.promptUsesPad = isSwitchPlatform(context) || askPadInUse(context);
    return frame.promptUsesPad;
}

void systemsOffPrompt(MainContext& context, bool permitted) {
    CarSession& session = context.session;
    const FrameControls& controls = context.vehicle.controls;
    const bool kidsHoldOff = session.kidsDrive && !context.settings.rules.kidsFlight;
    const bool pressed = controls.buttonEvents.count > 0 || controls.jumpOnPress;
    if (session.armed || kidsHoldOff || !session.driving || !permitted || !pressed) return;
    if (session.systemsOffCooldownS > 0.0f) return;
    session.systemsOffCooldownS = kSystemsOffPromptCooldownS;
    // Asked at the moment it shows: the cache may still hold what was true
    // before the player picked up the pad (or put it down).
    const bool usesPad = askInputPrompt(context);
    const char* text = isSwitchPlatform(context) ? vehicle_text::kPromptSwitch
                       : usesPad                 ? vehicle_text::kPromptPad
                                                 : vehicle_text::kPromptKeyboard;
    show(context, text);
}

// ---- 15. Hint decision ----

HintConditions hintConditions(const MainContext& context) {
    return HintConditions{isSwitchPlatform(context), nativeGroupReady(context, FeatureGroup::Hint),
                          nativeGroupReady(context, FeatureGroup::Hud)};
}

bool hudSuppressed(const MainContext& context) {
    return context.vehicle.gatedThisFrame || context.tick.pause.neutralRelease;
}

void hintDecision(MainContext& context) {
    const SessionHintFrame hint{hintConditions(context), hudSuppressed(context), context.session.driving,
                                context.vehicle.carSampled, context.session.kidsDrive};
    sessionHintStep(context.hud, context.natives, context.settings, hint, context.session.hintPending,
                    context.platform.log);
}

// ---- 17. Wing-mode presses ----

void wingModePresses(MainContext& context) {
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

FlightInputs flightInputs(MainContext& context, bool permitted, uint32_t now, bool& refirePress) {
    VehicleFrame& frame = context.vehicle;
    CarSession& session = context.session;
    const Settings& settings = context.settings;
    FlightInputs in;
    in.car = &frame.kinematics;
    in.settings = &settings;
    in.events = &frame.flightEvents;
    in.gas = &context.gas;
    in.forces = &session.forces;
    in.armed = session.armed;
    // Only the driver flies the car: a car whose driver left the seat lands.
    in.flightPermitted = settings.features.flight && permitted && session.driving && !session.exitInProgress;
    in.tricksAllowed = settings.features.flips && permitted && session.driving;
    in.manualTricksAllowed = in.tricksAllowed;
    in.controls = pilotControls(frame.controls, context.controls, settings);
    refirePress = fillPilotRequests(in, frame.controls, context.controls, settings, now, frame.pilot);
    // Without the driver's seat the button's state is not the pilot's.
    if (!frame.controlsTaken) {
        in.jumpHeld = false;
        in.refireHeld = false;
        in.holdFraction = -1.0f;
        refirePress = false;
    }
    return in;
}

// 19.2 Flight and 19.3 stunts, in the flight controller's order.
void flightAndStunts(MainContext& context, FlightInputs& in, bool refirePress) {
    FlightState& flight = context.session.flight;
    const FrameControls& controls = context.vehicle.controls;
    const auto& ground = controls.groundTrickEvents;
    for (int32_t i = 0; i < ground.count && i < kGroundTrickEventCapacity; ++i) {
        kickFlip(flight, ground.events[i].steer, ground.events[i].lean, in);
    }
    JumpEvent jumps[kJumpEventCapacity];
    const int32_t jumpCount = jumpEventsFromControls(controls, context.settings, jumps);
    for (int32_t i = 0; i < jumpCount; ++i) onJumpEvent(flight, jumps[i], in);
    if (in.lbPress) onLbPress(flight, in);
    if (refirePress) onRefirePress(flight, in);
    if (in.armed || flight.mode != kModeGround) flightStep(flight, in);
    const auto& tricks = controls.trickEvents;
    for (int32_t i = 0; i < tricks.count && i < kControlEventCapacity; ++i) {
        startFlip(flight, tricks.events[i].steer, tricks.events[i].lean, in);
    }
    if (controls.spin != 0) startSpin(flight, static_cast<float>(controls.spin), controls.spinAcro, in);
    const int32_t aerialSpin = controls.aerial.spin;
    if (aerialSpin != 0 && (!context.settings.spin.requireRB || in.controls.trickHeld)) {
        startSpin(flight, aerialSpinDirection(aerialSpin), in.controls.trickHeld, in);
    }
}

// The lines of step 19.4 that belong to the flight controls: each once per activation.
void logActivations(MainContext& context, const FlightInputs& in) {
    VehicleFrame& frame = context.vehicle;
    const bool rbManual = in.controls.trickHeld && in.manualTricksAllowed && context.settings.flight.rbManual &&
                          context.session.flight.mode == kModeFlight;
    if (rbManual && !frame.rbManualActive) logDiagnostic(context, vehicle_text::kRbManualTricks);
    frame.rbManualActive = rbManual;
    const bool lookUp = frame.controls.lookUpClimb;
    if (lookUp && !frame.lookUpClimbActive) logDiagnostic(context, vehicle_text::kLookUpClimb);
    frame.lookUpClimbActive = lookUp;
}

// With an exit in progress the flight is settled first; true when the car
// stands on the ground and the rest of the dynamics are skipped.
bool settleForExit(MainContext& context) {
    CarSession& session = context.session;
    if (!session.exitInProgress) return false;
    FlightState& flight = session.flight;
    if (isAirborneMode(flight.mode)) {
        endFlight(flight, context.vehicle.flightEvents, kModeLanding, flight_reason::kExit);
    }
    if (flight.mode == kModeGround && !context.vehicle.kinematics.inAir) {
        clearFrameRequests(session.forces);
        return true;
    }
    return false;
}

void dynamics(MainContext& context, bool permitted, uint32_t now) {
    CarSession& session = context.session;
    if (!context.vehicle.forcesActive) {
        clearFrameRequests(session.forces);
        if (session.drowningChanged && nativeGroupReady(context, FeatureGroup::Water)) {
            callNative<MainNative::SET_CAR_ALLOWED_TO_DROWN>(context.natives, session.car, true);
            session.drowningChanged = false;
        }
        return;
    }
    if (settleForExit(context)) return;
    // 1. Water rescue runs here once it is built; a rescue owning the frame
    //    skips 2 to 5.
    bool refirePress = false;
    FlightInputs in = flightInputs(context, permitted, now, refirePress);
    // 2. and 3.
    flightAndStunts(context, in, refirePress);
    // 4. Drift, donut, stand turns and pivots run here once they are built.
    logActivations(context, in);
    // 5. Ground assists run here once they are built.
}

// ---- 21. Wing ----

void wing(MainContext& context, float dt) {
    CarSession& session = context.session;
    VehicleFrame& frame = context.vehicle;
    const Settings& settings = context.settings;
    // The test harness's wing sweep takes this place once it is built.
    if (settings.features.wing && nativeGroupReady(context, FeatureGroup::Wing)) {
        WingInputs in = wingInputsFromKinematics(frame.kinematics, session.armed ? session.wing.mode : kWingAuto);
        in.steer = frame.controls.steer;
        in.brake = frame.controls.brake;
        in.boosting = session.flight.boosting;
        const int32_t mode = session.flight.mode;
        in.flying = mode == kModeFlight || mode == kModeLanding || mode == kModeCatch;
        if (wingStep(session.wing, in, settings, dt)) {
            callNative<MainNative::CONTROL_CAR_DOOR>(context.natives, session.car, kWingDoor, 0,
                                                     session.wing.openingRatio);
            session.wingDoorDriven = true;
        }
    }
    if (wingReadBackDue(session.wing, dt) && nativeGroupReady(context, FeatureGroup::WingRead)) {
        float ratio = session.wing.readBackRatio;
        callNative<MainNative::GET_DOOR_ANGLE_RATIO>(context.natives, session.car, kWingDoor, &ratio);
        storeWingReadBack(session.wing, ratio);
    }
}

// ---- 22. Runaway guard and 24. force application ----

void runawayGuard(MainContext& context) {
    if (!context.vehicle.forcesActive) return;
    VehicleFrame& frame = context.vehicle;
    CarSession& session = context.session;
    if (angularRunawayGuardStep(session.runawayGuard, frame.kinematics, session.forces, &context.platform,
                                frame.runawayWarning, stuntPeakRateRadS(session.flight, context.settings))) {
        context.lastError.set(frame.runawayWarning.c_str());
    }
}

void applyFrameForces(MainContext& context) {
    VehicleFrame& frame = context.vehicle;
    CarSession& session = context.session;
    frame.forceResult = ForceResult{};
    // The test harness may hold the forces here once it is built.
    if (!frame.forcesActive) {
        resetForceAccumulator(session.forces);
        return;
    }
    session.forces.verticalSpeedMps = frame.kinematics.worldVelocity.z;
    NativeForceTarget target{&context.natives, session.car};
    const ForceSink sink = nativeForceSink(target);
    frame.forceResult = applyForces(session.forces, context.settings, frame.kinematics.axes, &sink);
}

// ---- 27. Game sound of the session ----

void sessionGameSound(MainContext& context) {
    CarSession& session = context.session;
    const Settings& settings = context.settings;
    if (settings.sound.enabled) {
        releaseSessionSound(context);
        return;
    }
    const bool boosting = session.flight.boosting;
    if (boosting && !session.soundActive && settings.sound.boostLoop[0] != 0 &&
        nativeGroupReady(context, FeatureGroup::Sound)) {
        const int32_t id = callNative<MainNative::GET_SOUND_ID>(context.natives);
        if (id < 0) return;  // the game has no free sound id now; the next frame asks again
        session.soundId = id;
        callNative<MainNative::PLAY_SOUND_FROM_VEHICLE>(context.natives, id, settings.sound.boostLoop, session.car);
        session.soundActive = true;
    } else if (!boosting && session.soundActive) {
        releaseSessionSound(context);
    }
}

// ---- 30. Flight messages ----

void reportFlight(MainContext& context, float dt) {
    const FlightReporter reporter{
        [](void* c, const char* text) { show(*static_cast<MainContext*>(c), text); },
        [](void* c, const char* text) { logText(*static_cast<MainContext*>(c), text); },
        &context};
    reportFlightEvents(context.vehicle.flightEvents, context.session.flight.mode, context.session.flightMessages,
                       reporter, context.settings, dt);
}

// ---- 33. HUD ----

void refreshInputPromptCache(MainContext& context, float dt) {
    context.vehicle.promptCountdownS -= dt;
    if (context.vehicle.promptCountdownS > 0.0f) return;
    askInputPrompt(context);
}

void hud(MainContext& context, float dt) {
    refreshInputPromptCache(context, dt);
    if (hudSuppressed(context)) return;
    // The systems panel is built and drawn here once it exists; it runs the
    // hint upkeep, which stands in its place until then.
    hintUpkeep(context.hud, context.natives, context.settings, dt, true);
}

}  // namespace

void resetVehicleFrame(VehicleFrame& frame) {
    const bool usesPad = frame.promptUsesPad;
    const float countdown = frame.promptCountdownS;
    frame = VehicleFrame{};
    frame.promptUsesPad = usesPad;
    frame.promptCountdownS = countdown;
}

void stopCarForces(CarSession& session) {
    resetForceAccumulator(session.forces);
    session.runawayGuard = AngularRunawayGuard{};
    session.kinematics = KinematicsMemory{};
}

void runVehicleUpdate(MainContext& context, float dt, uint32_t now) {
    CarSession& session = context.session;
    VehicleFrame& frame = context.vehicle;
    const Settings& settings = context.settings;
    frame.flightEvents = FlightEvents{};
    beginGasFrame(context.gas, settings);
    // 1.
    sampleCar(context, dt);
    // 2. The tick asked GET_DRIVER_OF_CAR this tick.
    session.driving = context.tick.player.driver;
    // 3.
    kidsDriveStep(context);
    // 4.
    followDriverSeat(context);
    // 5.
    const bool permitted = armingPermitted(session, settings);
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
    // 19.
    dynamics(context, permitted, now);
    // 20.
    regenerate(context.gas, settings, frame.kinematics.inAir, frame.kinematics.speed, dt);
    if (session.flight.mode == kModeGround) session.disarmedInFlight = false;
    // 21.
    wing(context, dt);
    // 22.
    runawayGuard(context);
    // 23. The building proximity guard and 24. the unfreeze watch's push
    //     capture run here once they are built.
    applyFrameForces(context);
    // 25. The unfreeze guard runs here once it is built.
    // 26. The jets, trails and lights and the blast run here once they are
    //     built; until the jets count the vent timer down themselves, it
    //     counts down here.
    session.ventTimerS = session.ventTimerS > dt ? session.ventTimerS - dt : 0.0f;
    // 27. The session's game sound; the sound cues follow once they are built.
    sessionGameSound(context);
    // 28.
    crashProofStep(context);
    // 29. Self-righting runs here once it is built.
    // 30.
    reportFlight(context, dt);
    // 31. Pops and the jets summary and 32. the replay bookkeeping and the
    //     test harness step run here once they are built.
    // 33.
    hud(context, dt);
    // 34.
    if (settings.debug.logInputs && session.driving) {
        stepInputLogLine(context.frameInput, context.platform, settings, context.natives, context.tick.ready, dt,
                         context.controls, frame.controls);
    }
}
