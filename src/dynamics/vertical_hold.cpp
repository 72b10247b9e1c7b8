// The vertical channel: a first-order speed control with gravity feed-
// forward, and the cushion that keeps the descent slow enough to be stopped
// at [Cushion] TouchdownSpeed just above the ground.
#include <cmath>

#include "config/settings.h"
#include "dynamics/ballistics.h"
#include "dynamics/flight_law.h"
#include "dynamics/force_accumulator.h"
#include "dynamics/kinematics.h"
#include "base/numeric.h"

namespace {

constexpr float kCushionFloorM = 0.3f;  // [m] height at which the cushion reaches its touchdown speed

struct VerticalDemand {
    float targetMps;    // [m/s] the vertical speed aimed for
    float feedForward;  // [m/s^2] the acceleration needed to stand still (gravity, or the cushion's)
    float tauS;         // [s] time constant
};

VerticalDemand verticalDemand(const FlightInputs& inputs, float targetVzMps, bool cushion) {
    const Settings& settings = *inputs.settings;
    const CarKinematics& car = *inputs.car;
    const float touchdown = settings.cushion.touchdownSpeed;
    const float spareDecel = cushionSpareDecel(settings.cushion.liftMaxG);
    // The fastest descent from which the car can still be slowed to the
    // touchdown speed at the cushion floor.
    const float cushionMps =
        -std::sqrt(std::fmax(car.height - kCushionFloorM, 0.0f) * 2.0f * spareDecel + touchdown * touchdown);
    if (!car.groundValid || !(cushion || targetVzMps < cushionMps)) {
        return {targetVzMps, kGravity, settings.flight.vertTau};
    }
    float feedForward = kGravity;
    if (car.height > kCushionFloorM && touchdown < -cushionMps) {
        feedForward += spareDecel * clampFloat(car.worldVelocity.z / cushionMps, 0.0f, 1.5f);
    }
    return {cushionMps, feedForward, settings.cushion.tau};
}

}  // namespace

void verticalHold(FlightState& state, FlightInputs& inputs, float targetVzMps, bool cushion,
                  float* thrustShareMps2, float thrustLimitMps2) {
    const Settings& settings = *inputs.settings;
    const CarKinematics& car = *inputs.car;
    const CarAxes& axes = car.axes;
    const float liftMax = kGravity * settings.cushion.liftMaxG;  // [m/s^2]
    const VerticalDemand demand = verticalDemand(inputs, targetVzMps, cushion);
    float required = (demand.targetMps - car.worldVelocity.z) / demand.tauS + demand.feedForward;  // [m/s^2]
    if (thrustShareMps2 != nullptr) {
        // What the lift axis cannot give is asked of the raised nose.
        const float beyondLift = std::fmax(required - std::fmax(axes.up.z, 0.0f) * liftMax, 0.0f) / axes.forward.z;
        float share = std::fmax(*thrustShareMps2, beyondLift);
        share = std::fmin(share, thrustLimitMps2);
        share = std::fmin(share, std::fmax(required, 0.0f) / axes.forward.z);
        *thrustShareMps2 = share;
        required -= share * axes.forward.z;
    }
    float lift = 0.0f;  // [m/s^2]
    if (state.helix.running) {
        lift = std::fmin(liftMax, std::fmax(required, 0.0f));
        addLinearWorld(*inputs.forces, {0.0f, 0.0f, lift * car.dt}, axes);
    } else {
        const float leastUpZ = thrustShareMps2 != nullptr ? 0.05f : 0.3f;
        if (axes.up.z > leastUpZ && required >= 0.0f) {
            lift = std::fmin(liftMax, required / axes.up.z);
            addLinearLocal(*inputs.forces, 0.0f, 0.0f, lift * car.dt);
        }
    }
    state.throttleDisplay = lift / liftMax;
}
