// Flat spins of 180, 360 and 540 degrees: the start with its gas and kind,
// the rate control (braked in the air, eased on the ground), what happens to
// the car's velocity meanwhile, and the end with its cooldown.
#include <cmath>

#include "config/settings.h"
#include "dynamics/flight.h"
#include "dynamics/force_accumulator.h"
#include "dynamics/gas.h"
#include "dynamics/kinematics.h"
#include "base/numeric.h"
#include "dynamics/stunts.h"

namespace {

constexpr float kExtendBeforeRad = 4.712389f;  // [rad] 270 degrees: a spin turned less may still be extended
constexpr float kMaxAirTiltDeg = 35.0f;         // [deg] steeper than this a spin is refused in the air
constexpr float kEndRad = 0.05235988f;          // [rad] 3 degrees short of the angle ends a spin
constexpr float kEasedEndRad = 0.10471976f;     // [rad] 6 degrees for an eased spin

float spinTurnTimeS(const Settings& settings) { return std::fmax(settings.spin.turnTime, 0.2f); }

bool spinAllowedInMode(const FlightState& state, const FlightInputs& inputs) {
    const CarKinematics& car = *inputs.car;
    switch (state.mode) {
        case kModeGround: return car.inAir || car.axes.up.z > 0.7f;
        case kModeHop: return car.inAir;
        case kModeFlight: return car.inAir && inputs.settings->spin.inFlight;
        default: return false;
    }
}

// With the keyboard scheme a second request soon after the first adds half
// a turn; true when it did.
bool extendSpin(SpinState& spin, const Settings& settings) {
    if (!spin.running || settings.input.aerialScheme != 3) return false;
    const float windowS = static_cast<float>(settings.input.doubleTapMs + 600) / 1000.0f;
    if (spin.timeS > windowS || !(spin.progressRad < kExtendBeforeRad)) return false;
    spin.angleRad += kPi;
    spin.durationS += spinTurnTimeS(settings);
    return true;
}

bool spinMustStop(const FlightState& state, const FlightInputs& inputs) {
    const int32_t mode = state.mode;
    return !inputs.tricksAllowed || state.maneuver != kManeuverNone || mode == kModeLanding ||
           mode == kModeFreefall || mode == kModeCatch || inputs.car->axes.up.z <= 0.3f || state.helix.running;
}

// [rad/s] The braked spin's full rate: 1.3 angle / duration.
float spinPeakRateRadS(const SpinState& spin) {
    return spin.durationS > 0.0f ? 1.3f * spin.angleRad / spin.durationS : 0.0f;
}

// The turn rate wanted now [rad/s] and the change toward it, eased on the
// ground (steps 1 and 2).
float spinRateChange(SpinState& spin, const CarKinematics& car, bool eased, float rate) {
    const float dt = car.dt;
    const float angle = spin.angleRad;
    if (eased) {
        const float easeS = 1.8f * spin.durationS;
        const float s = clampFloat(spin.timeS / easeS, 0.0f, 1.0f);
        const float target = std::fmax(
            angle * 6.0f * s * (1.0f - s) / easeS + (angle * s * s * (3.0f - 2.0f * s) - spin.progressRad) * 4.0f, 0.0f);
        spin.previousTargetRadS = target;
        return std::fmin(1.0f, 12.0f * dt) * (target - rate);
    }
    const float peak = spinPeakRateRadS(spin);
    const float target = std::fmin(peak, std::sqrt(peak * peak / (0.6f * angle) * 2.0f *
                                                   std::fmax(angle - spin.progressRad, 0.0f)));
    float change = (target - rate) * std::fmin(1.0f, 30.0f * dt);
    if (spin.timeS > 1.5f * dt && target < spin.previousTargetRadS) change += target - spin.previousTargetRadS;
    spin.previousTargetRadS = target;
    return change;
}

// Step 4: the horizontal velocity turns with the car (TURN, and SHOW after
// its first turn) or is kept as it was (SLIDE, 360, SHOW before a full turn).
// Only the horizontal part: the climb or fall stays with gravity and the
// vertical channel, so a spin in a hop does not stop the hop in mid-air.
void spinVelocity(SpinState& spin, FlightInputs& inputs) {
    const CarKinematics& car = *inputs.car;
    const bool turnsWithCar =
        spin.kind == kSpinKindTurn || (spin.kind == kSpinKindShow && spin.progressRad >= kTwoPi);
    const Vec3& velocity = car.worldVelocity;
    if (turnsWithCar) {
        const float turn = car.angularVelocity.z * car.dt;
        const float c = std::cos(turn);
        const float s = std::sin(turn);
        const Vec3 turned{velocity.x * c - velocity.y * s, velocity.x * s + velocity.y * c, 0.0f};
        addLinearWorld(*inputs.forces, {turned.x - velocity.x, turned.y - velocity.y, 0.0f}, car.axes);
        spin.savedVelocity = turned;
        return;
    }
    const Vec3 horizontalChange{spin.savedVelocity.x - velocity.x, spin.savedVelocity.y - velocity.y, 0.0f};
    const Vec3 keep = limitLength(horizontalChange, inputs.settings->physics.maxDvPerFrame);
    addLinearWorld(*inputs.forces, keep, car.axes);
}

void runSpin(FlightState& state, FlightInputs& inputs) {
    const Settings& settings = *inputs.settings;
    const CarKinematics& car = *inputs.car;
    SpinState& spin = state.spin;
    const float dt = car.dt;
    const Vec3& omega = car.angularVelocity;
    spin.timeS += dt;
    const float rate = -spin.direction * omega.z;  // [rad/s] turning the asked way
    spin.progressRad += rate * dt;
    const bool eased = settings.spin.groundEase && !car.inAir;
    // 1. and 2.
    const float change = spinRateChange(spin, car, eased, rate);
    // 3.
    const float damping = std::fmin(1.0f, settings.flight.attKd * dt);
    addAngular(*inputs.forces, -damping * omega.x, -damping * omega.y, -spin.direction * change);
    // 4.
    spinVelocity(spin, inputs);
    // 5.
    const bool flying = isFlyingMode(state.mode);
    if (!flying) {
        const float lift = settings.spin.liftG * kGravity * dt * (settings.spin.groundEase ? 0.5f : 1.0f);
        addLinearWorld(*inputs.forces, {0.0f, 0.0f, lift}, car.axes);
    }
    // 6.
    const float left = spin.angleRad - spin.progressRad;
    const bool done = eased ? (spin.timeS >= 1.8f * spin.durationS && left < kEasedEndRad &&
                               std::fabs(omega.z) < 0.6f) ||
                                  spin.timeS > 3.5f * spin.durationS
                            : left < kEndRad || spin.timeS > 3.0f * spin.durationS;
    if (done) {
        spin.running = false;
        spin.cooldownS = settings.spin.cooldown;
    }
}

}  // namespace

void startSpin(FlightState& state, float direction, bool trickHeld, FlightInputs& inputs) {
    const Settings& settings = *inputs.settings;
    const CarKinematics& car = *inputs.car;
    SpinState& spin = state.spin;
    // 4.
    if (extendSpin(spin, settings)) return;
    if (!settings.spin.enabled || !inputs.armed || !inputs.tricksAllowed || spin.running) return;
    if (spin.cooldownS > 0.0f || state.maneuver != kManeuverNone || state.helix.running) return;
    if (!spinAllowedInMode(state, inputs)) return;
    if (car.inAir && !(tiltDegrees(car.axes.up.z) < kMaxAirTiltDeg)) return;
    // 1.
    if (!takeOnce(*inputs.gas, settings.gas.spin)) {
        inputs.events->notEnoughGas = true;
        return;
    }
    // 2.
    const int32_t kind = trickHeld && settings.spin.spin360 ? kSpinKind360 : settings.spin.mode;
    const float turnTime = spinTurnTimeS(settings);
    spin.kind = kind;
    spin.angleRad = kind == kSpinKindShow ? 3.0f * kPi : kind == kSpinKind360 ? kTwoPi : kPi;
    spin.durationS = turnTime * (kind == kSpinKindShow ? 2.0f : kind == kSpinKind360 ? 1.6f : 1.0f);
    // 3.
    spin.running = true;
    spin.timeS = 0.0f;
    spin.progressRad = 0.0f;
    spin.previousTargetRadS = 0.0f;
    spin.direction = direction < 0.0f ? -1.0f : 1.0f;
    spin.savedVelocity = {car.worldVelocity.x, car.worldVelocity.y, 0.0f};
    inputs.events->spin = true;
    inputs.events->spinAngleRad = spin.angleRad;
    inputs.events->spinDirection = spin.direction;
}

void spinStep(FlightState& state, FlightInputs& inputs) {
    SpinState& spin = state.spin;
    spin.cooldownS = std::fmax(spin.cooldownS - inputs.car->dt, 0.0f);
    if (!spin.running) return;
    if (spinMustStop(state, inputs)) {
        spin.running = false;
        return;
    }
    runSpin(state, inputs);
}

float stuntPeakRateRadS(const FlightState& state, const Settings& settings) {
    // The eased ground spin stays below the braked spin's peak.
    const float spinRadS = state.spin.running ? spinPeakRateRadS(state.spin) : 0.0f;
    return std::fmax(spinRadS, flipPeakRateRadS(state, settings));
}
