// flightStep and the mode machine around the laws: the preamble, the rules
// that move between modes each frame (flight not allowed, the climb trigger
// in the air, the held-jump flight, the hop top-up), and what each mode does.
#include "dynamics/righting.h"
#include "dynamics/flight.h"
#include "dynamics/flight_modes.h"

#include <cmath>

#include "config/settings.h"
#include "dynamics/attitude.h"
#include "dynamics/ballistics.h"
#include "dynamics/flight_law.h"
#include "dynamics/force_accumulator.h"
#include "dynamics/gas.h"
#include "dynamics/kinematics.h"
#include "base/numeric.h"
#include "dynamics/stunts.h"

namespace {

// A hop that has not left the ground by then returns to GROUND [s].
constexpr float kHopNeverLeftS = 1.0f;

// Of the spin only the running flag is cleared, while the flip and helix records start over. No
// flight event is raised, so callers that end a flight must do that themselves.
void clearStunts(FlightState& state) {
    state.maneuver = kManeuverNone;
    state.flip = FlipState{};
    state.spin.running = false;
    state.helix = HelixState{};
}

// Runs first in every frame, armed or not. The display values start from 0 here because later
// steps raise them with fmax and would otherwise keep an old peak.
void beginFlightFrame(FlightState& state, const FlightInputs& inputs) {
    const float dt = inputs.car->dt;
    state.modeTimeS += dt;
    state.cooldownS = std::fmax(state.cooldownS - dt, 0.0f);
    state.popTimerS = std::fmax(state.popTimerS - dt, 0.0f);
    state.throttleDisplay = 0.0f;
    state.thrustShare = 0.0f;
    state.boosting = false;
    // This frame's jump events have been handled; the next frame's LB press
    // may eat one again.
    state.lbSwallowDone = false;
    // This latches until setFlightMode clears it, so a trigger held across a mode change does not
    // count as a fresh pull. Release means below 0.05, while climbTriggerInAir starts only above
    // 0.5.
    if (inputs.controls.climbTrigger < 0.05f) state.climbReleasedSinceMode = true;
}

// Must come before the other mode rules. Both climbTriggerInAir and the held-jump start test
// flightPermitted too, so neither can lift the car out of this landing again.
void landIfNotAllowed(FlightState& state, FlightInputs& inputs) {
    if (isAirborneMode(state.mode) && !inputs.flightPermitted) {
        endFlight(state, *inputs.events, kModeLanding, flight_reason::kNotAllowed);
    }
}

// Flight from the climb trigger while the car is in the air.
void climbTriggerInAir(FlightState& state, FlightInputs& inputs) {
    const Settings& settings = *inputs.settings;
    const CarKinematics& car = *inputs.car;
    if (!settings.flight.rtKeepsFlying || !settings.flight.rtInAir || !inputs.flightPermitted) return;
    if (!car.inAir || state.maneuver != kManeuverNone || state.helix.running) return;
    if (!isGasUsable(*inputs.gas) || !(inputs.controls.climbTrigger > 0.5f)) return;
    // Turns the charge fraction back into milliseconds held. With ChargeMs 400 and TapMs 200, a
    // fraction of 0.5 is just long enough to count as a hold, which then replaces the trigger
    // release in GROUND and HOP.
    const bool heldThroughTap =
        static_cast<float>(settings.hop.chargeMs) * inputs.holdFraction >= static_cast<float>(settings.input.tapMs);
    bool start = false;
    switch (state.mode) {
        case kModeCatch: start = true; break;
        // After a drop, a trigger that is still held waits 0.15 s before it can restart the
        // flight; letting go and pulling again skips the wait.
        case kModeFreefall: start = state.modeTimeS >= 0.15f || state.climbReleasedSinceMode; break;
        case kModeGround:
            start = car.groundValid && car.height > 0.4f && (state.climbReleasedSinceMode || heldThroughTap);
            break;
        case kModeHop: start = state.climbReleasedSinceMode || heldThroughTap; break;
        default: break;
    }
    if (!start) return;
    const bool sinking = car.worldVelocity.z < 0.0f;
    enterFlight(state, car, *inputs.events, false);
    if (sinking) state.holdAltitude = car.position.z;
}

// The held-jump (or re-fire) flight ends when its button is let go.
void releaseHeldFlight(FlightState& state, FlightInputs& inputs, const char* reason) {
    const Settings& settings = *inputs.settings;
    const CarKinematics& car = *inputs.car;
    // A held climb keeps up to RefireUpDv of its rise after the release, while a held hover keeps
    // none. Rising at 9 m/s with 3 kept, the request below is -6 m/s; a car already slower than
    // that is left alone.
    const float keptMps = state.heldJumpClimb ? settings.flight.refireUpDv : 0.0f;
    endFlight(state, *inputs.events, kModeFreefall, reason);
    inputs.events->heldJump = true;
    // The cut may be larger than one frame's budget: served from the carry-over.
    if (settings.flight.lbClimb && car.worldVelocity.z > keptMps) {
        addCarryOverWorld(*inputs.forces, {0.0f, 0.0f, keptMps - car.worldVelocity.z});
    }
}

void heldJumpFlight(FlightState& state, FlightInputs& inputs) {
    const Settings& settings = *inputs.settings;
    const CarKinematics& car = *inputs.car;
    if (state.mode == kModeFlight) {
        // Value 1 is a flight held by the jump button, 2 one held by the re-fire. endFlight sets
        // the field to 0, so the second test cannot end the same flight twice.
        if (state.heldJumpFlight == 1 && !inputs.jumpHeld) releaseHeldFlight(state, inputs, flight_reason::kJumpReleased);
        if (state.heldJumpFlight == 2 && !inputs.refireHeld) releaseHeldFlight(state, inputs, flight_reason::kRefireReleased);
        return;
    }
    if (state.mode != kModeHop || !state.chargeRunning || !inputs.jumpHeld) return;
    if (!settings.hop.holdHover && !settings.hop.holdClimb) return;
    if (!(inputs.holdFraction >= 1.0f) || state.maneuver != kManeuverNone || state.helix.running) return;
    if (!inputs.flightPermitted || !isGasUsable(*inputs.gas)) return;
    // A hover alone waits until the hop has slowed to 0.3 m/s, so that the altitude taken below
    // lies close to the top. With HoldClimb the flight may take over as soon as the rise is down
    // to the climb speed.
    const float riseLimitMps =
        settings.hop.holdHover && !settings.hop.holdClimb ? 0.3f : settings.flight.climbSpeed;
    if (car.worldVelocity.z > riseLimitMps) return;
    // enterFlight clears both held-jump fields and sets a predicted hold altitude, so the
    // assignments below must follow it. It also ends the charge, which stops hopTopUp from pushing
    // on in the same frame.
    enterFlight(state, car, *inputs.events, true);
    state.holdAltitude = car.position.z;
    state.heldJumpFlight = 1;
    state.heldJumpClimb = settings.hop.holdClimb;
    state.holdClimbStartZ = car.position.z;
}

// While the jump that started a charged hop is held, the hop grows toward
// the speed of the charge reached so far.
void hopTopUp(FlightState& state, FlightInputs& inputs) {
    const Settings& settings = *inputs.settings;
    const CarKinematics& car = *inputs.car;
    if (state.mode != kModeHop || !state.chargeRunning || !(inputs.holdFraction >= 0.0f)) return;
    // The gas test stands last so that hasGasFor is not called while a maneuver blocks the push.
    if (state.maneuver != kManeuverNone || !hasGasFor(inputs, settings.gas.flightPerS)) return;
    const float least = std::fmin(settings.hop.minUpDv, settings.hop.upDv);
    // With MinUpDv 4, UpDv 10 and half the charge, the hop aims for 4 + 0.5 * 6 = 7 m/s. The
    // fraction is capped at 1, and least never exceeds UpDv, so a longer hold cannot lower the
    // target.
    const float speed = least + std::fmin(inputs.holdFraction, 1.0f) * (settings.hop.upDv - least);
    state.chargedHopSpeedMps = std::fmax(state.chargedHopSpeedMps, speed);
    // The target is the takeoff speed, so what gravity has already taken on the way up is allowed
    // for. A 7 m/s hop that has risen 1 m needs only about 5.4 m/s now; asking for the full 7
    // would make it climb higher than its charge.
    const float needed = ballisticSpeedAtHeight(speed, car.position.z - state.hopStartZ);
    if (needed > car.worldVelocity.z + 0.05f) {
        requestUpwardSpeed(*inputs.forces, needed);
        state.throttleDisplay = std::fmax(state.throttleDisplay, 0.8f);
    }
}

// Level the car in the air after a hop, turning with the steering; with
// [Hop] RisePitch the stick pitches it while the jump charges.
void airControl(FlightState& state, FlightInputs& inputs) {
    const Settings& settings = *inputs.settings;
    const CarKinematics& car = *inputs.car;
    const FlightControls& controls = inputs.controls;
    const float yawDegS = controls.turnHeld ? settings.flight.airTurnYaw : settings.air.steerYawDeg;
    // Positive yaw turns left, so the stick's sign is flipped. Holding the hover button asks for a
    // yaw rate of 0 whatever the stick does.
    const float yawRate = controls.hoverHeld ? 0.0f : -controls.stickX * yawDegS * kRadPerDeg;
    if (!(settings.hop.risePitch && state.mode == kModeHop && state.chargeRunning)) {
        levelHold(state, inputs, yawRate);
        return;
    }
    const float y = shapedStick(controls.stickY, stickExpo(settings));
    // Stick back is negative and must raise the nose, hence the minus. At y = -0.5 with
    // BackPitchDeg 30 the target is +15 degrees; forward stick uses PitchDeg instead.
    const float pitchDeg = -y * (y < 0.0f ? settings.flight.backPitchDeg : settings.flight.pitchDeg);
    const AttitudeChange tilt = attitudeCouple(car, 0.0f, pitchDeg, settings.flight.attKp, settings.flight.attKd);
    // While a spin turns the car the yaw change is 0, so that this control does not brake the
    // rotation spinStep drives.
    const float yaw = stickOwnsYaw(state)
                          ? (yawRate - car.angularVelocity.z) * smoothingFactor(car.dt, 0.12f)
                          : 0.0f;
    addLimitedAngular(*inputs.forces, tilt.pitchRadS, tilt.rollRadS, yaw, car.dt);
}

// After a landing with [Flight] LandingBrake the car is held still on its
// wheels, slope included, until a trigger is pressed.
void landingBrakeFrame(FlightState& state, FlightInputs& inputs) {
    if (!state.landingBrake) return;
    const FlightControls& controls = inputs.controls;
    if (controls.climbTrigger > 0.15f || controls.descendTrigger > 0.15f) {
        state.landingBrake = false;
        return;
    }
    const CarKinematics& car = *inputs.car;
    // A bounce only pauses the brake: the flag stays set, and the hold resumes when the wheels
    // touch again.
    if (car.inAir) return;
    const Vec3& up = car.axes.up;
    const float share = smoothingFactor(car.dt, 0.08f);
    // This is the horizontal part of gravity's pull along the slope. At 10 degrees it is about
    // 0.985 * 0.174 = 0.17 g. Taking off one frame of it stops the creep that the smoothed braking
    // alone would leave on a hill.
    const Vec3 slopePull{kGravity * up.z * up.x, kGravity * up.z * up.y, 0.0f};  // [m/s^2]
    const Vec3 change{-car.worldVelocity.x * share, -car.worldVelocity.y * share, 0.0f};
    addLinearWorld(*inputs.forces, change - slopePull * car.dt, car.axes);
}

void groundFrame(FlightState& state, FlightInputs& inputs) {
    landingBrakeFrame(state, inputs);
    // The catch goes first and ends the frame when it acts, because it levels the car itself and
    // airControl would add a second attitude correction.
    if (autoCatch(state, inputs)) return;
    if (inputs.car->inAir && state.maneuver == kManeuverNone) airControl(state, inputs);
}

void hopFrame(FlightState& state, FlightInputs& inputs) {
    const CarKinematics& car = *inputs.car;
    if (car.inAir) state.hopAirborne = true;
    // Touching down counts only after the car has been seen in the air and 0.15 s have passed, so
    // wheel contact during the takeoff push does not end the hop.
    if (state.hopAirborne && !car.inAir && state.modeTimeS >= 0.15f) {
        landFlight(state, inputs);
        return;
    }
    // A hop that never lifted the car (no push, a wall) must not leave the
    // car in HOP for good.
    if (!state.hopAirborne && state.modeTimeS > kHopNeverLeftS) {
        setFlightMode(state, kModeGround);
        return;
    }
    if (autoCatch(state, inputs)) return;
    if (car.inAir && state.maneuver == kManeuverNone) airControl(state, inputs);
}

void landingFrame(FlightState& state, FlightInputs& inputs) {
    flightLaw(state, inputs, true);
    // The flight law may itself have changed the mode. The timers below belong to the landing, and
    // going on could call landFlight on a car that has just left it.
    if (state.mode != kModeLanding && state.mode != kModeCatch) return;
    const Settings& settings = *inputs.settings;
    const CarKinematics& car = *inputs.car;
    // Settling needs unbroken ground contact, so one frame in the air starts it again. The timeout
    // timer below only adds up, and a bouncing car therefore still lands.
    state.landingSettleS = car.inAir ? 0.0f : state.landingSettleS + car.dt;
    // Time counts near known ground or when the car sinks at less than 30 percent of LandSpeed.
    // With LandSpeed 3 that means slower than 0.9 m/s, so a long, steady descent from height does
    // not run into the timeout.
    if ((car.groundValid && car.height < 3.0f) || car.worldVelocity.z > -0.3f * settings.flight.landSpeed) {
        state.landingTimerS += car.dt;
    }
    if (state.landingSettleS >= settings.flight.landSettle || state.landingTimerS >= settings.flight.landTimeout ||
        state.modeTimeS >= 120.0f) {
        landFlight(state, inputs);
    }
}

void freefallFrame(FlightState& state, FlightInputs& inputs) {
    const CarKinematics& car = *inputs.car;
    if (!car.inAir) {
        landFlight(state, inputs);
        return;
    }
    const FlightControls& controls = inputs.controls;
    const float sinkMps = std::fmax(-car.worldVelocity.z, 0.0f);
    const float touchdownMps = inputs.settings->cushion.touchdownSpeed;
    bool catchNow = controls.hoverHeld || controls.turnHeld || controls.trickHeld;
    if (!car.groundValid) {
        // Without a known ground no stopping distance can be tested, so the sink speed alone
        // decides, apart from the three buttons.
        catchNow = catchNow || sinkMps > 12.0f;
    } else {
        // An unknown ground reports height 0; only a known one is near.
        catchNow = catchNow || (sinkMps > touchdownMps && withinCatchDistance(car, *inputs.settings, sinkMps)) ||
                   car.height < 1.0f;
    }
    if (!catchNow) return;
    setFlightMode(state, kModeCatch);
    // runMode has already chosen its branch for this frame, so the law is called here; otherwise
    // braking would start one frame later.
    flightLaw(state, inputs, true);
}

void runMode(FlightState& state, FlightInputs& inputs) {
    switch (state.mode) {
        case kModeGround: groundFrame(state, inputs); break;
        case kModeHop: hopFrame(state, inputs); break;
        case kModeFlight: flightLaw(state, inputs, false); break;
        case kModeLanding:
        case kModeCatch: landingFrame(state, inputs); break;
        case kModeFreefall: freefallFrame(state, inputs); break;
        default: setFlightMode(state, kModeGround); break;
    }
}

// Runs after runMode because a maneuver replaces the throttle display set by the mode: full while
// the pop timer runs, half after that.
void runStunts(FlightState& state, FlightInputs& inputs) {
    if (state.maneuver == kManeuverFlip || state.maneuver == kManeuverLevel) flipStep(state, inputs);
    spinStep(state, inputs);
    rightingStep(state, inputs, inputs.rightingSuppressed);
    if (state.maneuver != kManeuverNone) state.throttleDisplay = state.popTimerS > 0.0f ? 1.0f : 0.5f;
}

// Disarmed: the stunts stop, but a car already landing still lands (the
// systems going off in flight put it there), and a car in another mode
// returns to GROUND once it is on the ground.
void disarmedFrame(FlightState& state, FlightInputs& inputs) {
    clearStunts(state);
    if (state.mode == kModeLanding || state.mode == kModeCatch) {
        // Only the pilot's inputs are blanked. The copy still points to the same forces and
        // events, so the landing acts on the real car and reports as usual.
        FlightInputs neutral = inputs;
        neutral.controls = FlightControls{};
        neutral.boostHeld = false;
        neutral.dash = false;
        neutral.stepDowns = 0;
        landingFrame(state, neutral);
    } else if (state.mode != kModeGround && !inputs.car->inAir) {
        landFlight(state, inputs);
    }
}

}  // namespace

// The names are looked up by mode number, so their order must match the mode constants. A number
// out of range reads as GROUND.
const char* flightModeName(int32_t mode) {
    static const char* const kNames[kFlightModeCount] = {"GROUND", "HOP", "FLIGHT", "LANDING", "FREEFALL", "CATCH"};
    return mode >= 0 && mode < kFlightModeCount ? kNames[mode] : kNames[0];
}

const char* flipDirectionName(int32_t direction) {
    static const char* const kNames[] = {"none", "ROLL LEFT", "ROLL RIGHT", "FRONT FLIP", "BACK FLIP"};
    return direction >= kFlipRollLeft && direction <= kFlipBack ? kNames[direction] : kNames[0];
}

// The rules that change the mode run before runMode, so a change they make is flown in the same
// frame. Stunts come last, on top of the mode's forces. Disarmed frames skip all of this, and no
// rule can start a flight.
void flightStep(FlightState& state, FlightInputs& inputs) {
    beginFlightFrame(state, inputs);
    if (!inputs.armed) {
        disarmedFrame(state, inputs);
        return;
    }
    landIfNotAllowed(state, inputs);
    helixButtonFrame(state, inputs);
    climbTriggerInAir(state, inputs);
    heldJumpFlight(state, inputs);
    hopTopUp(state, inputs);
    runMode(state, inputs);
    runStunts(state, inputs);
}

void setFlightMode(FlightState& state, int32_t mode) {
    // Asking for the current mode changes nothing, which keeps timers and latches running. Code
    // that wants a fresh start in the same mode must reset them itself, as enterFlight does.
    if (state.mode == mode) return;
    state.mode = mode;
    state.modeTimeS = 0.0f;
    state.landingSettleS = 0.0f;
    state.landingTimerS = 0.0f;
    state.climbRearmed = false;
    state.descendRearmed = false;
    state.climbReleasedSinceMode = false;
    state.landingBrake = false;
    state.autoCatchArmed = false;
    state.burstUndoable = false;
    // The charge survives only a change into HOP, since hopTopUp and the held-jump start depend on
    // it there.
    if (mode != kModeHop) state.chargeRunning = false;
}

void endFlight(FlightState& state, FlightEvents& events, int32_t mode, const char* reason) {
    setFlightMode(state, mode);
    state.helix = HelixState{};
    state.heldJumpFlight = 0;
    state.diving = false;
    state.pullOutStarted = false;
    events.flightOff = true;
    events.reason = reason;
}

void landFlight(FlightState& state, FlightInputs& inputs) {
    // Read before the mode changes, and the brake is set after it, because setFlightMode clears
    // landingBrake. Only a car coming from LANDING or CATCH gets the brake; a hop or a free fall
    // rolls on.
    const bool wasLanding = state.mode == kModeLanding || state.mode == kModeCatch;
    setFlightMode(state, kModeGround);
    state.heldJumpFlight = 0;
    state.diving = false;
    state.pullOutStarted = false;
    inputs.events->landed = true;
    state.landingBrake = wasLanding && inputs.settings->flight.landingBrake;
}

void enterFlight(FlightState& state, const CarKinematics& car, FlightEvents& events, bool heldJump) {
    setFlightMode(state, kModeFlight);
    // Also when already flying (a water rescue hands over): a fresh flight.
    state.modeTimeS = 0.0f;
    state.landingSettleS = 0.0f;
    state.landingTimerS = 0.0f;
    state.climbRearmed = false;
    state.descendRearmed = false;
    clearStunts(state);
    state.holdFollowsCar = false;
    state.heldJumpFlight = 0;
    state.heldJumpClimb = false;
    state.chargeRunning = false;
    state.diving = false;
    state.pullOutStarted = false;
    // The top of the current ballistic rise, at least 2.5 m up from the ground.
    const float rise = std::fmax(car.worldVelocity.z, 0.0f);
    // A car rising at 5 m/s still climbs about 1.3 m, so it holds where it would have stopped
    // anyway instead of being pulled back. The 2.5 m minimum applies only to a start from the
    // ground.
    const float riseM = std::fmax(ballisticRiseM(rise), car.inAir ? 0.0f : 2.5f);
    state.holdAltitude = car.position.z + riseM;
    events.flightOn = true;
    if (heldJump) events.heldJump = true;
}

// Called without inputs, so it raises no event. An airborne car goes to LANDING, which
// disarmedFrame then keeps flying down to the ground.
void settleForDisarm(FlightState& state) {
    clearStunts(state);
    state.holdFollowsCar = false;
    state.heldJumpFlight = 0;
    state.diving = false;
    state.pullOutStarted = false;
    if (isAirborneMode(state.mode)) setFlightMode(state, kModeLanding);
}

void dropFlight(FlightState& state, FlightInputs& inputs) {
    setFlightMode(state, kModeFreefall);
    state.maneuver = kManeuverNone;
    state.flip = FlipState{};
    state.holdFollowsCar = false;
    // Clears what was queued before the drop, so that no leftover push carries on into the fall.
    resetForceAccumulator(*inputs.forces);
    state.popTimerS = 0.0f;
    endFlight(state, *inputs.events, kModeFreefall, flight_reason::kDrop);
}

// This is not a pure test: it goes through takeAtRate for this frame's share, and any result above
// 0 counts as enough. Call it once for each use, after the conditions that could still cancel the
// push.
bool hasGasFor(FlightInputs& inputs, float ratePerS) {
    return takeAtRate(*inputs.gas, ratePerS, inputs.car->dt) > 0.0f;
}
