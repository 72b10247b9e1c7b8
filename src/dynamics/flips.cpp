// Flips and rolls: the start from the trick button or a ground kick-flip,
// the rotation that turns one full turn at a braked rate, and the levelling.
#include <cmath>

#include "config/settings.h"
#include "dynamics/attitude.h"
#include "dynamics/flight.h"
#include "dynamics/force_accumulator.h"
#include "dynamics/gas.h"
#include "dynamics/kinematics.h"
#include "base/numeric.h"
#include "dynamics/stunts.h"

namespace {

constexpr float kFlipEndRad = 0.08726646f;  // [rad] 5 degrees short of the full turn ends the rotation
constexpr float kLevelDoneDeg = 5.0f;       // [deg] tilt under which the levelling is done
constexpr float kLevelStillRadS = 0.6f;     // [rad/s] and turning slower than this

float flipTurnTimeS(const Settings& settings) { return std::fmax(settings.flips.turnTime, 0.2f); }

// |x| >= |y| rolls (right for x >= 0), otherwise forward is a front flip and
// back a back flip.
void chooseFlipDirection(FlipState& flip, float x, float y) {
    if (std::fabs(x) >= std::fabs(y)) {
        flip.axis = kFlipAxisRoll;
        flip.direction = x >= 0.0f ? kFlipRollRight : kFlipRollLeft;
        flip.sign = x >= 0.0f ? 1.0f : -1.0f;
    } else {
        flip.axis = kFlipAxisPitch;
        flip.direction = y > 0.0f ? kFlipFront : kFlipBack;
        flip.sign = y > 0.0f ? -1.0f : 1.0f;
    }
}

void beginRotation(FlightState& state, float x, float y, bool startedInFlight) {
    state.maneuver = kManeuverFlip;
    state.flip = FlipState{};
    chooseFlipDirection(state.flip, x, y);
    state.flip.startedInFlight = startedInFlight;
}

void raiseFlipEvent(FlightEvents& events, int32_t direction) {
    events.flip = true;
    events.flipDirection = direction;
}

// The upward speed that keeps the car in the air for the whole flip [m/s];
// groundHeightM is its height above a known ground.
float flipAirtimeSpeed(const Settings& settings, float groundHeightM) {
    const float airtime = flipTurnTimeS(settings) * 1.25f + 0.3f;
    return (0.5f * kGravity * airtime * airtime - groundHeightM) / airtime;
}

void requestFlipPop(FlightInputs& inputs, float speedMps) {
    if (speedMps > 0.3f + inputs.car->worldVelocity.z) {
        requestUpwardSpeed(*inputs.forces, std::fmin(speedMps, inputs.settings->flips.upDv));
    }
}

// Out of FLIGHT a flip needs lift: hover when a catch hovers, else enough
// of a pop to stay up for the flip (in HOP). Returns the mode change.
FlightModeRequest liftForFlip(FlightState& state, FlightInputs& inputs) {
    const Settings& settings = *inputs.settings;
    const CarKinematics& car = *inputs.car;
    FlightModeRequest request;
    if (state.mode == kModeFlight) return request;
    if (settings.hop.catchHover && inputs.flightPermitted && isGasUsable(*inputs.gas)) {
        request.kind = kModeRequestEnterFlight;
        return request;
    }
    if (settings.flight.jumpHover) {
        requestFlipPop(inputs, car.groundValid ? flipAirtimeSpeed(settings, std::fmax(car.height, 0.0f)) : 0.0f);
    } else {
        requestUpwardSpeed(*inputs.forces, settings.flips.upDv);
        state.popTimerS = settings.thrusters.popTime;
    }
    state.hopAirborne = true;
    request.kind = kModeRequestHop;
    return request;
}

void rotationStep(FlightState& state, FlightInputs& inputs) {
    const Settings& settings = *inputs.settings;
    const CarKinematics& car = *inputs.car;
    FlipState& flip = state.flip;
    const float dt = car.dt;
    const Vec3& omega = car.angularVelocity;
    const bool pitchAxis = flip.axis == kFlipAxisPitch;
    // 1.
    const float rate = pitchAxis ? omega.x : omega.y;
    flip.progressRad += rate * flip.sign * dt;
    const float remaining = kTwoPi - flip.progressRad;
    // 2. Full speed, then braking to stop at one turn.
    const float target = std::fmin(kTwoPi / flipTurnTimeS(settings),
                                   std::sqrt(2.0f * settings.flips.brakeAccel * std::fmax(remaining, 0.0f)));
    // 3. The braking target falls faster than the rate control follows, so
    //    its fall is fed forward.
    float change = std::fmin(1.0f, settings.flips.rateGain * dt) * (target - rate * flip.sign);
    if (flip.phaseTimeS > 1.5f * dt && target < flip.previousTargetRadS) change += target - flip.previousTargetRadS;
    change *= flip.sign;
    flip.previousTargetRadS = target;
    const float damping = std::fmin(1.0f, settings.flight.attKd * dt);
    const float pitch = pitchAxis ? change : -damping * omega.x;
    const float roll = pitchAxis ? -damping * omega.y : change;
    addAngular(*inputs.forces, pitch, roll, -damping * omega.z);
    // 4.
    const bool landedEarly = !flip.startedInFlight && flip.phaseTimeS > 0.3f && !car.inAir;
    if (remaining < kFlipEndRad || flip.phaseTimeS > 3.0f * settings.flips.turnTime || landedEarly) {
        state.maneuver = kManeuverLevel;
        flip.phaseTimeS = 0.0f;
    }
}

void levellingStep(FlightState& state, FlightInputs& inputs) {
    const Settings& settings = *inputs.settings;
    const CarKinematics& car = *inputs.car;
    FlipState& flip = state.flip;
    const AttitudeChange level = attitudeCouple(car, 0.0f, 0.0f, settings.flight.attKp, settings.flight.attKd);
    const float yaw = -0.5f * std::fmin(1.0f, settings.flight.attKd * car.dt) * car.angularVelocity.z;
    addAngular(*inputs.forces, level.pitchRadS, level.rollRadS, yaw);
    const float tiltDeg = tiltDegrees(car.axes.up.z);
    flip.largestTiltDeg = std::fmax(flip.largestTiltDeg, tiltDeg);
    const bool holdsAltitude = isFlyingMode(state.mode);
    const bool done = holdsAltitude
                          ? tiltDeg < kLevelDoneDeg && vectorLength(car.angularVelocity) < kLevelStillRadS
                          : flip.phaseTimeS > 0.1f && !car.inAir;
    if (done || flip.phaseTimeS > settings.flips.levelTimeout) state.maneuver = kManeuverNone;
}

}  // namespace

StuntStart prepareFlip(FlightState& state, FlightInputs& inputs) {
    const CarKinematics& car = *inputs.car;
    StuntStart start;
    if (!inputs.armed || !inputs.tricksAllowed || !car.inAir) return start;
    if (state.maneuver != kManeuverNone || state.helix.running) return start;
    if (state.mode == kModeLanding || state.mode == kModeFreefall || state.mode == kModeCatch) return start;
    // 1. The gas.
    if (!takeOnce(*inputs.gas, inputs.settings->gas.flip)) {
        inputs.events->notEnoughGas = true;
        return start;
    }
    // 2. The lift.
    start.start = true;
    start.mode = liftForFlip(state, inputs);
    return start;
}

void beginFlip(FlightState& state, float trickX, float trickY, FlightInputs& inputs) {
    // 3. and 4. The rotation, started in FLIGHT or not, and the event.
    beginRotation(state, trickX, trickY, state.mode == kModeFlight);
    raiseFlipEvent(*inputs.events, state.flip.direction);
}

StuntStart prepareKickFlip(FlightState& state, FlightInputs& inputs) {
    const Settings& settings = *inputs.settings;
    const CarKinematics& car = *inputs.car;
    StuntStart start;
    if (!inputs.armed || !inputs.tricksAllowed) return start;
    if (car.inAir || car.axes.up.z < 0.8f || state.mode != kModeGround) return start;
    if (state.maneuver != kManeuverNone || state.spin.running || state.helix.running || state.cooldownS > 0.0f) {
        return start;
    }
    // 1. The gas.
    if (!takeOnce(*inputs.gas, settings.gas.flip)) {
        inputs.events->notEnoughGas = true;
        return start;
    }
    // 2. The hop cooldown.
    state.cooldownS = settings.hop.cooldown;
    // 3. The pop.
    requestFlipPop(inputs, flipAirtimeSpeed(settings, car.groundValid ? std::fmax(car.height, 0.0f) : 0.0f));
    // 4. A hop from where the car stands.
    state.hopAirborne = false;
    state.hopStartZ = car.position.z;
    start.start = true;
    start.mode.kind = kModeRequestHop;
    return start;
}

void beginKickFlip(FlightState& state, float steer, float lean, FlightInputs& inputs) {
    // 5. and 6. The rotation from the ground.
    beginRotation(state, steer, lean, false);
    // 7. The events.
    inputs.events->kickFlip = true;
    raiseFlipEvent(*inputs.events, state.flip.direction);
}

void flipStep(FlightState& state, FlightInputs& inputs) {
    state.flip.phaseTimeS += inputs.car->dt;
    if (state.maneuver == kManeuverFlip) {
        rotationStep(state, inputs);
    } else if (state.maneuver == kManeuverLevel) {
        levellingStep(state, inputs);
    }
}

float flipPeakRateRadS(const FlightState& state, const Settings& settings) {
    return state.maneuver == kManeuverFlip ? kTwoPi / flipTurnTimeS(settings) : 0.0f;
}
