// The automatic catch of a car falling in GROUND or HOP, and the stopping
// distance it shares with the catch test of FREEFALL.
#include <cmath>

#include "config/settings.h"
#include "dynamics/ballistics.h"
#include "dynamics/attitude.h"
#include "dynamics/flight.h"
#include "dynamics/flight_modes.h"
#include "dynamics/flight_law.h"
#include "dynamics/force_accumulator.h"
#include "dynamics/gas.h"
#include "dynamics/kinematics.h"
#include "base/numeric.h"

namespace {


bool autoCatchAllowed(const FlightState& state, const FlightInputs& inputs) {
    const CarKinematics& car = *inputs.car;
    return inputs.settings->catch_.auto_ && inputs.flightPermitted && inputs.armed &&
           (state.mode == kModeGround || state.mode == kModeHop) && state.maneuver == kManeuverNone &&
           !state.helix.running && car.groundValid && car.inAir;
}

}  // namespace

bool withinCatchDistance(const CarKinematics& car, const Settings& settings, float sinkMps) {
    const float touchdown = settings.cushion.touchdownSpeed;
    const float spareDecel = cushionSpareDecel(settings.cushion.liftMaxG);
    // Time to turn a tipped car upright before the cushion can lift it [s].
    const float uprightS = car.axes.up.z < 0.98f ? tiltDegrees(car.axes.up.z) * kRadPerDeg / 6.0f + 0.2f : 0.0f;
    const float brakingM = cushionBrakingM(sinkMps, touchdown, spareDecel);
    const float distanceM = uprightS * uprightS * (0.5f * kGravity) + (uprightS + 1.5f * car.dt) * sinkMps + brakingM + 1.5f +
                            0.06f * sinkMps;
    return car.height <= distanceM;
}

bool autoCatch(FlightState& state, FlightInputs& inputs) {
    if (!autoCatchAllowed(state, inputs)) {
        state.autoCatchArmed = false;
        return false;
    }
    const Settings& settings = *inputs.settings;
    const CarKinematics& car = *inputs.car;
    // The sink, gas and distance tests only arm the catch. Once it brakes, the sink and the needed
    // distance shrink, so testing them again each frame would drop the car halfway;
    // autoCatchAllowed alone ends it here.
    if (!state.autoCatchArmed) {
        const float sinkMps = std::fmax(-car.worldVelocity.z, 0.0f);
        if (!(sinkMps > settings.catch_.minSink) || !isGasUsable(*inputs.gas) ||
            !withinCatchDistance(car, settings, sinkMps)) {
            return false;
        }
        state.autoCatchArmed = true;
    }
    // Out of gas, the catch adds no forces but stays armed, and true still keeps the callers from
    // running airControl.
    if (!hasGasFor(inputs, settings.catch_.gasPerS)) return true;
    verticalHold(state, inputs, -settings.cushion.touchdownSpeed, true, nullptr, 0.0f);
    if (settings.catch_.slowTau > 0.0f) {
        // A SlowTau under 0.0001 s cancels the whole horizontal speed in one request instead of
        // smoothing it.
        const float share = settings.catch_.slowTau < 1e-4f ? 1.0f : smoothingFactor(car.dt, settings.catch_.slowTau);
        addLinearWorld(*inputs.forces, {-car.worldVelocity.x * share, -car.worldVelocity.y * share, 0.0f}, car.axes);
    }
    state.throttleDisplay = std::fmax(state.throttleDisplay, 0.6f);
    levelHold(state, inputs, 0.0f);
    return true;
}
