/*
 * Turns the frame's view and the outcome of its steps into what the jets, the effects and the
 * blast read. effectsFrameFromView has jetInputsFromView work out the shares and turns them into
 * nozzle demands; blastInputFromView then copies those demands, so it needs the finished frame.
 * The jet inputs read forceResult, which is reset at each frame's start, so they show this frame's
 * pushes only once applyForces has run.
 */
#include "effects/effects_view.h"

#include "dynamics/kinematics.h"

JetInputs jetInputsFromView(const VehicleFrameView& view, const VehicleFrameOutcome& outcome, float ventTimerS) {
    const FlightState& flight = view.flight;
    const ForceResult& applied = outcome.forceResult;
    JetInputs in;
    // A manoeuvre or spin counts as flying even in ground mode, which also rules out the one-sided
    // jet below.
    const bool manoeuvre = flight.maneuver != kManeuverNone || flight.spin.running;
    in.flying = flight.mode != kModeGround || manoeuvre;
    const GroundTrickOutputs& ground = outcome.groundTricks;
    const bool rescue = outcome.rescueOwnsFrame;
    // For the forward share the rescue outranks a donut, and a donut outranks the boost's full
    // 1.0.
    if (flight.boosting || in.flying || ground.running || rescue) {
        // The rescue's push, else a donut's or a slow boosted pivot's own forward share.
        in.boostShare = rescue         ? outcome.rescuePushShare
                        : ground.donut ? ground.forwardShare
                        : flight.boosting ? 1.0f
                                          : flight.thrustShare;
        // The largest share wins, they are not added: throttle 0.6 with a trick's 0.4 gives 0.6,
        // and a rescue lift of 0.8 then raises it to 0.8.
        in.liftShare = flight.throttleDisplay > ground.liftShare ? flight.throttleDisplay : ground.liftShare;
        if (rescue && outcome.rescueLiftShare > in.liftShare) in.liftShare = outcome.rescueLiftShare;
        in.angularDv = applied.appliedAngularDv;
        const bool airDrift = isFlyingMode(flight.mode) && view.settings.flight.airDrift;
        // A dash pushes along the stick: sideways, the side thrusters show it.
        if (airDrift || ground.thrusterPivot || view.dashing) in.lateralShare = applied.appliedLinearDv.x;
        in.coupleRefS = view.dt;
        if (!in.flying && ground.jetSide != 0) {
            in.oneSideJet = ground.jetSide;
            in.oneSideMinDemand = kOneSideJetMinDemand;
        }
    }
    // Stands outside the block above, so a vent also forces the nozzles of a car with nothing else
    // running.
    if (ventTimerS > 0.0f) {
        in.forcedMask = kAllNozzlesMask;
        in.forcedDemand = kVentDemand;
        in.forcedReason = kJetReasonVent;
    }
    return in;
}

EffectsFrame effectsFrameFromView(const VehicleFrameView& view, const VehicleFrameOutcome& outcome, float ventTimerS,
                                  const EffectsGame& game) {
    EffectsFrame frame;
    // Only the address is kept, so the settings must outlive the frame.
    frame.settings = &view.settings;
    frame.dt = view.dt;
    frame.position = view.car.position;
    frame.axes = view.car.axes;
    frame.speedMps = view.car.speed;
    frame.groundValid = view.car.groundValid;
    frame.groundZ = view.car.groundZ;
    frame.carValid = view.car.valid;
    frame.switchPlatform = view.switchPlatform;
    frame.allowStarts = view.armed && view.driving && view.forcesActive && !view.exitInProgress;
    frame.jetsAvailable = game.jetsAvailable;
    frame.puffsAvailable = game.puffsAvailable;
    frame.lightsAvailable = game.lightsAvailable;
    frame.inputs = jetInputsFromView(view, outcome, ventTimerS);
    // Must follow the line above, since the demands are computed from frame.inputs.
    nozzleDemands(view.settings.nozzles, view.settings.physics.comOffset, frame.inputs, frame.demands);
    return frame;
}

BlastFrameInput blastInputFromView(const VehicleFrameView& view, const EffectsFrame& frame, const EffectsGame& game) {
    const FlightState& flight = view.flight;
    BlastFrameInput in;
    in.settings = &view.settings;
    in.dt = frame.dt;
    in.carValid = frame.carValid;
    in.position = frame.position;
    in.axes = frame.axes;
    in.groundValid = frame.groundValid;
    in.groundZ = frame.groundZ;
    for (int32_t n = 0; n < kNozzleCount; ++n) in.demands[n] = frame.demands[n];
    in.playerCar = view.carHandle;
    in.playerCharacter = game.playerCharacter;
    in.allowed = game.nativesReady && view.armed && view.driving && game.carSampled && view.forcesActive &&
                 !view.kidsDrive && !view.exitInProgress;
    in.nativesResolved = game.blastResolved;
    in.inMission = game.inMission;
    in.massLookups = game.infoAvailable;
    in.dustAllowed = game.puffsAvailable && view.settings.features.vapor;
    // An armed catch allows dust even in ground mode, though it does not count as flying for the
    // jets.
    in.dustByMode = flight.mode != kModeGround || flight.maneuver != kManeuverNone || flight.autoCatchArmed;
    in.switchPlatform = frame.switchPlatform;
    return in;
}
