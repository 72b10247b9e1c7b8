// The helix (the "spiral"): a banked climbing turn held while its button
// is down, up to [Helix] MaxHeight above the ground.
#include <cmath>

#include "config/settings.h"
#include "dynamics/attitude.h"
#include "dynamics/flight.h"
#include "dynamics/flight_law.h"
#include "dynamics/force_accumulator.h"
#include "dynamics/gas.h"
#include "dynamics/kinematics.h"
#include "base/numeric.h"
#include "dynamics/stunts.h"

namespace {


// The helix ends in a free fall: the accumulator is cleared so nothing of
// the climb is left to push the car.
FlightModeRequest endHelix(FlightState& state, FlightInputs& inputs, const char* reason) {
    resetForceAccumulator(*inputs.forces);
    state.popTimerS = 0.0f;
    return FlightModeRequest{kModeRequestEndFlight, kModeFreefall, reason};
}

// The car must already be off the ground, even in ground mode, and no other manoeuvre may be
// running.
bool helixMayStart(const FlightState& state, const FlightInputs& inputs) {
    const int32_t mode = state.mode;
    return inputs.settings->helix.enabled && inputs.flightPermitted && inputs.helixHeld &&
           state.maneuver == kManeuverNone && isGasUsable(*inputs.gas) && inputs.car->inAir &&
           (mode == kModeGround || mode == kModeHop || mode == kModeFlight);
}

}  // namespace

// While the helix runs, this only watches for the release of the button. Otherwise it reports a
// start, and asks for flight mode only when the car is not in it yet. Nothing is marked as running
// here: beginHelix does that, so until it has run a held button reports a start again.
StuntStart helixButton(FlightState& state, FlightInputs& inputs) {
    StuntStart start;
    if (state.helix.running) {
        if (!inputs.helixHeld) start.mode = endHelix(state, inputs, flight_reason::kSpiralRelease);
        return start;
    }
    if (!helixMayStart(state, inputs)) return start;
    start.start = true;
    if (state.mode != kModeFlight) start.mode.kind = kModeRequestEnterFlight;
    return start;
}

void beginHelix(FlightState& state, FlightInputs& inputs) {
    state.helix.running = true;
    // Positive yaw is to the left, so only a stick clearly to the right gives -1; a centred stick
    // turns left. The side is kept for helixLaw and not read from the stick again there.
    state.helix.direction = inputs.controls.stickX > 0.3f ? -1.0f : 1.0f;
    inputs.events->burst = true;
}

FlightModeRequest helixLaw(FlightState& state, FlightInputs& inputs) {
    const Settings& settings = *inputs.settings;
    const CarKinematics& car = *inputs.car;
    const float dt = car.dt;
    const float direction = state.helix.direction;
    // 1. Climb, easing off toward the top height.
    const float climb = settings.helix.climb;
    // Above the top height the target turns negative and brings the car back down. With a gain of
    // 1, a top of 50 m and a climb of 8 m/s, 45 m gives 5 m/s and 60 m gives -8 m/s. Without a
    // ground reading the height is 0 and means nothing, so the full climb is used.
    const float climbTarget = car.groundValid
                                  ? clampFloat((settings.helix.maxHeight - car.height) * settings.flight.holdGain,
                                               -climb, climb)
                                  : climb;
    verticalHold(state, inputs, climbTarget, false, nullptr, 0.0f);
    // 2. Forward speed along the heading.
    const Vec3 nose{car.axes.forward.x, car.axes.forward.y, 0.0f};
    // A nose within about 6 degrees of vertical has no usable heading, so the forward push is
    // skipped.
    if (vectorLength(nose) >= 0.1f) {
        const Vec3 flat{car.worldVelocity.x, car.worldVelocity.y, 0.0f};
        // The difference is taken as a vector, so sideways drift is removed along with the speed
        // error.
        const Vec3 change = (normalise(nose) * settings.helix.speed - flat) * smoothingFactor(dt, 0.2f);
        addLinearWorld(*inputs.forces,
                       limitLength(change, (settings.flight.thrust + settings.boost.accel) * dt), car.axes);
    }
    // 3. Banked into the turn, yawing at [Helix] YawDeg.
    const AttitudeChange tilt = attitudeCouple(car, -direction * settings.helix.bankDeg, 0.0f,
                                               settings.flight.attKp, settings.flight.attKd);
    const float yaw = (direction * settings.helix.yawDeg * kRadPerDeg - car.angularVelocity.z) *
                      smoothingFactor(dt, 0.06f);
    addLimitedAngular(*inputs.forces, tilt.pitchRadS, tilt.rollRadS, yaw, dt);
    // 4.
    state.throttleDisplay = 1.0f;
    // Gas is taken after the pushes are added. If it runs short, endHelix clears the accumulator,
    // so this frame's climb, thrust and turn are dropped too.
    const float granted = takeAtRate(*inputs.gas, settings.gas.helix, dt);
    if (granted < 1.0f || !isGasUsable(*inputs.gas)) return endHelix(state, inputs, flight_reason::kGasEmpty);
    return FlightModeRequest{};
}
