#include "vehicle/vehicle_update.h"

#include "base/numeric.h"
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
#include "hud/panel.h"
#include "hud/panel_frame.h"
#include "input/frame_input.h"
#include "input/game_controls.h"
#include "natives/native_call.h"
#include "vehicle/car_session.h"
#include "vehicle/effects_frame.h"
#include "vehicle/flight_jump_events.h"
#include "vehicle/ground_frames.h"
#include "vehicle/harness_frame.h"
#include "vehicle/sound_frame.h"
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
        // The replay player joins the frame input.
        runFrameInputStep(context.controls, context.frameInput, context.platform, settings, now, block, gates,
                          pause.neutralRelease, replayFrameHook(context, now));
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

// ---- 14. Systems-off prompt and 33. the input-prompt cache ----

// The player uses a pad: the companion's input prompt when it answers (bit 0
// valid, bit 1 pad), else IS_USING_CONTROLLER.
bool askPadInUse(VehicleContext& context) {
    if (context.platform.getInputPromptState) {
        const int32_t state = context.platform.getInputPromptState();
        if ((state & 1) != 0) return (state & 2) != 0;
    }
    return nativeGroupReady(context, FeatureGroup::PadInfo) && callNative<MainNative::IS_USING_CONTROLLER>(context.natives);
}

// Asks the source now and refreshes the cache with the answer; the cache's
// countdown starts again, so the source is still asked at most twice a
// second. True when the player uses a pad.
bool askInputPrompt(VehicleContext& context) {
    InputPromptCache& cache = context.inputPrompt;
    cache.countdownS = kInputPromptPeriodS;
    cache.usesPad = isSwitchPlatform(context) || askPadInUse(context);
    return cache.usesPad;
}

void systemsOffPrompt(VehicleContext& context, bool permitted) {
    CarSession& session = context.session;
    const FrameControls& controls = context.vehicle.controls;
    const bool kidsHoldOff = context.tick.kidsDrive && !context.settings.rules.kidsFlight;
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

// The flight inputs of the view with the pilot's controls and requests.
FlightInputs flightInputs(VehicleContext& context, const VehicleFrameView& view, bool& refirePress) {
    CarSession& session = context.session;
    FlightInputs in = flightInputsFromView(view, context.vehicle.outcome, session.gas);
    in.controls = pilotControls(view.controls, context.controls, view.settings);
    refirePress = fillPilotRequests(in, view.controls, context.controls, view.settings, view.nowMs, session.pilot);
    // Without the driver's seat the button's state is not the pilot's.
    if (!view.controlsTaken) {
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
                                bool refirePress, bool buttonTaken, FlightRequestLists& lists) {
    FlightFrameRequests& requests = lists.requests;
    const auto& ground = controls.groundTrickEvents;
    for (int32_t i = 0; i < ground.count && i < kGroundTrickEventCapacity; ++i) {
        lists.kickFlips[requests.kickFlipCount++] = TrickRequest{ground.events[i].steer, ground.events[i].lean};
    }
    requests.kickFlips = lists.kickFlips;
    // The button's events of a frame in which an earlier step acted on them
    // (the water rescue's take-over) are not the flight's as well.
    requests.jumpCount = buttonTaken ? 0 : jumpEventsFromControls(controls, settings, lists.jumps);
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
    flightRequestsFromControls(context.vehicle.controls, context.settings, in, refirePress,
                               context.vehicle.outcome.buttonTaken, lists);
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

// With an exit in progress the flight is settled first: an airborne car
// lands ("exit"); a car standing on the ground gets its requests cleared and
// the outcome's exitSettled skips the rest of the dynamics.
void settleForExit(FlightState& flight, const VehicleFrameView& view, VehicleFrameOutcome& outcome) {
    if (!view.exitInProgress) return;
    if (isAirborneMode(flight.mode)) endFlight(flight, outcome.flightEvents, kModeLanding, flight_reason::kExit);
    if (flight.mode == kModeGround && !view.car.inAir) {
        clearFrameRequests(*outcome.forces);
        outcome.exitSettled = true;
    }
}

void dynamics(VehicleContext& context, const VehicleFrameView& view) {
    CarSession& session = context.session;
    VehicleFrameOutcome& outcome = context.vehicle.outcome;
    if (!view.forcesActive) {
        // Without forces nothing is asked of the car, and the drowning
        // permission goes back to the game.
        clearFrameRequests(*outcome.forces);
        closeSessionEffects(context, false);
        CarGiveBack how;
        how.moment = CarGiveBackMoment::kForcesOff;
        how.nativesReady = context.tick.ready;
        giveBackCarChanges(session.changes, context.natives, session.car, how);
        return;
    }
    settleForExit(session.flight, view, outcome);
    if (outcome.exitSettled) return;
    // The water rescue; a rescue that owns the frame skips the rest.
    waterRescueFrame(context, view);
    if (outcome.rescueOwnsFrame) return;
    bool refirePress = false;
    FlightInputs in = flightInputs(context, view, refirePress);
    in.rightingSuppressed = rightingSuppressed(context);
    // Flight and stunts, in the flight controller's order.
    flightAndStunts(context, in, refirePress);
    // 19.4 Drift, donut, stand turns and pivots, then the activation lines.
    groundTricksFrame(context, view, in.boostHeld);
    logActivations(context, in);
    // 19.5 The ground assists and the ground boost.
    groundAssistsFrame(context, view, in.boostHeld);
}

// ---- 21. Wing ----

void wing(VehicleContext& context, const VehicleFrameView& view) {
    CarSession& session = context.session;
    const Settings& settings = view.settings;
    if (settings.features.wing && nativeGroupReady(context, FeatureGroup::Wing)) {
        const WingInputs in = wingInputsFromView(view, session.wing.mode);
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

void runawayGuard(VehicleContext& context, const VehicleFrameView& view) {
    if (!view.forcesActive) return;
    VehicleFrame& frame = context.vehicle;
    if (angularRunawayGuardStep(context.session.runawayGuard, view.car, *frame.outcome.forces, view.platform,
                                frame.runawayWarning, stuntPeakRateRadS(view.flight, view.settings))) {
        context.lastError.set(frame.runawayWarning.c_str());
    }
}

// The frame's one applyForces, unless the forces are off or the harness
// holds them (then the accumulator is emptied).
void applyFrameForces(VehicleContext& context, const VehicleFrameView& view) {
    VehicleFrameOutcome& outcome = context.vehicle.outcome;
    ForceAccumulator& forces = *outcome.forces;
    outcome.forceResult = ForceResult{};
    if (!view.forcesActive || outcome.harnessHoldsForces) {
        resetForceAccumulator(forces);
        return;
    }
    forces.verticalSpeedMps = view.car.worldVelocity.z;
    NativeForceTarget target{&context.natives, view.carHandle};
    const ForceSink sink = nativeForceSink(target);
    outcome.forceResult = applyForces(forces, view.settings, view.car.axes, &sink);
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

void refreshInputPromptCache(VehicleContext& context, float dt) {
    context.inputPrompt.countdownS -= dt;
    if (context.inputPrompt.countdownS > 0.0f) return;
    askInputPrompt(context);
}

// What the panel knows of the game this frame. The screen's aspect and the
// game's message are asked only for the PANEL style, which needs them.
PanelFrame panelFrame(VehicleContext& context, float dt) {
    const Settings& settings = context.settings;
    PanelFrame frame;
    frame.dt = dt;
    frame.hudAvailable = nativeGroupReady(context, FeatureGroup::Hud);
    frame.panelAvailable = nativeGroupReady(context, FeatureGroup::Panel);
    if (settings.hud.style != kHudStylePanel || !frame.panelAvailable ||
        !nativeGroupReady(context, FeatureGroup::HudInfo)) {
        return frame;
    }
    int32_t width = 0;
    int32_t height = 0;
    callNative<MainNative::GET_SCREEN_RESOLUTION>(context.natives, &width, &height);
    if (width > 0 && height > 0) frame.aspect = static_cast<float>(width) / static_cast<float>(height);
    if (settings.hud.yieldToMessages) {
        frame.gameMessageShown = callNative<MainNative::IS_MESSAGE_BEING_DISPLAYED>(context.natives);
    }
    return frame;
}

void hud(VehicleContext& context, const VehicleFrameView& view, float dt) {
    refreshInputPromptCache(context, dt);
    if (hudSuppressed(context)) {
        // The screen stays clear, the overlay module's too.
        withdrawOverlay(context.hud, context.natives);
        return;
    }
    const CarSession& session = context.session;
    PanelViewExtras extras;
    extras.wingMode = session.armed ? session.wing.mode : kWingAuto;
    extras.wingAngleDeg = session.wing.angleDeg;
    extras.landingAfterDisarm = session.disarmedInFlight;
    // While the water rescue holds the car, its HUD text beats the status
    // word (the result keeps the last text it wrote, so the phase decides).
    const FixedText<49>& rescueText = context.vehicle.rescue.hud;
    if (session.water.phase != kRescueIdle) extras.rescueText = rescueText.c_str();
    // The ground assists and tricks as this frame left them.
    extras.wallRiding = session.groundAssists.result.wallRiding;
    extras.downforceG = session.groundAssists.result.downforceMps2 / kGravity;
    extras.drifting = session.groundTricks.trickActive;
    extras.donut = session.groundTricks.donut;
    extras.turning = session.groundTricks.standTurn.turning;
    PanelView panel;
    fillPanelView(panel, view, extras);
    // The cache was refreshed above, after the view was taken.
    panel.padPrompts = context.inputPrompt.usesPad;
    panelStep(context.hud, context.natives, context.settings, panel, panelFrame(context, dt));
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
    view.dashing = dashRuns(frame.controls, session.pilot, now);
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
    // 1. The car sample, and whether the forces are active.
    sampleCar(context, dt);
    // 2. Driving: the tick asked GET_DRIVER_OF_CAR this tick.
    session.driving = context.tick.player.driver;
    // 3. Kids Drive arms or keeps the systems off.
    kidsDriveStep(context);
    // 4. The driver's seat gained or lost.
    followDriverSeat(context);
    // 5. Arming permitted (missions, Kids Drive).
    const bool permitted = armingPermitted(context.tick, settings);
    // 6. Player control: the tick asked IS_PLAYER_CONTROL_ON this tick, set
    //    control lost and reset the controls when it came back.
    const bool inControl = !context.tick.pause.controlLost;
    // 7. Without control or the driver's seat the controls are reset (and a
    //    replay is aborted).
    if (!inControl || !session.driving) resetControls(context.controls);
    replayDriverOrControlLost(context, inControl);
    // 8. The frame's input.
    takeInput(context, inControl, permitted, now);
    // 9. The test harness sees the controls.
    harnessSeesControls(context, now);
    // 10. Menu-gate transitions.
    menuGateTransitions(context, inControl);
    // 11. The exit rule.
    exitRule(context, dt);
    // 12. The systems-off cooldown; the exit-held flag cleared for the next frame.
    session.systemsOffCooldownS = session.systemsOffCooldownS > dt ? session.systemsOffCooldownS - dt : 0.0f;
    context.frameInput.exitHeld = false;
    // 13. Without permission only the systems toggles stay.
    if (!permitted) keepOnlySystemsToggles(frame.controls);
    // 14. The systems-off prompt.
    systemsOffPrompt(context, permitted);
    // 15. The hint decision, once per session.
    hintDecision(context);
    // 16. The systems toggles.
    for (int32_t i = 0; i < frame.controls.systemsToggles; ++i) toggleSystems(context, permitted, false);
    // 17. The wing-mode presses.
    wingModePresses(context);
    // From here on the steps take the frame's view and write its outcome.
    const VehicleFrameView view = vehicleFrameView(context, permitted, dt, now);
    // 18. The force calibration; outcome.calibrationDrove skips 19.
    calibrationFrame(context, view);
    // 19. Dynamics: water rescue, flight, stunts, ground tricks and assists.
    if (!frame.outcome.calibrationDrove) dynamics(context, view);
    settleGroundFrames(context);
    // 20. Gas regeneration; disarmed in flight ends on the ground.
    regenerate(session.gas, settings, view.car.inAir, view.car.speed, dt);
    if (session.flight.mode == kModeGround) session.disarmedInFlight = false;
    // 21. The wing, or the test harness's wing sweep.
    if (!harnessWingSweep(context, view)) wing(context, view);
    // 22. The angular runaway guard.
    runawayGuard(context, view);
    // 23. The building proximity guard.
    buildingGuardFrame(context, view);
    // 24. The unfreeze watch takes back pushes on a frozen car, then the
    //     frame's one force application, unless the test harness holds the forces.
    unfreezeCaptureFrame(context, view);
    harnessHoldsForces(context);
    applyFrameForces(context, view);
    // 25. The unfreeze guard.
    unfreezeGuardFrame(context, view);
    // 26. Jets, trails and lights (the vent timer counts down there), then the
    //     blast on nearby cars and pedestrians; its impacts stay in the outcome.
    runJetsAndBlast(context, view);
    // 27. The session's game sound, then the sound cues (they commit the
    //     frame's commands).
    sessionGameSound(context);
    runSoundCues(context, view);
    // 28. Crash-proofing.
    crashProofStep(context);
    // 29. Self-righting's convention check and last resort.
    rightingFrame(context, view);
    // 30. The flight messages.
    reportFlight(context, dt);
    // 31. Pops and the jets summary. 32. Replay bookkeeping; the harness's
    //     own step runs in the tick.
    runPopsAndJetSummary(context, view);
    replayBookkeeping(context, view);
    // 33. The HUD: the input-prompt cache, the systems panel and the hint upkeep.
    hud(context, view, dt);
    flushFrameTexts(context);
    // 34. The input log line.
    if (settings.debug.logInputs && session.driving) {
        stepInputLogLine(context.frameInput, context.platform, settings, context.natives, context.tick.ready, dt,
                         context.controls, frame.controls);
    }
}
