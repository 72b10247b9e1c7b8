#include "dynamics/ground_tricks.h"

#include <cmath>

#include "base/numeric.h"
#include "config/settings.h"
#include "dynamics/flight_state.h"
#include "dynamics/force_accumulator.h"
#include "dynamics/gas.h"
#include "dynamics/kinematics.h"
#include "dynamics/vehicle_frame.h"
#include "input/control_state.h"

namespace {

constexpr float kUprightMinZ = 0.7f;          // up.z at or below which the tricks stop
constexpr float kCancelAboveStandstill = 2.0f;  // [m/s] a stand turn stops this far above [Drift] StandstillSpeed
constexpr float kStandTurnGasPerS = 3.0f;
constexpr float kPivotGasPerS = 3.0f;
constexpr float kBoostedPivotGasPerS = 8.0f;
constexpr float kDriftGasPerS = 3.0f;
constexpr float kDonutGasPerS = 8.0f;
constexpr float kCooldownS = 0.6f;            // [s] yaw damping after a pivot, drift or donut
constexpr float kStepCooldownS = 0.12f;       // [s] between two step turns
constexpr float kUnloadUpDvPerS = 4.41f;      // [m/s^2] 0.45 g along up: the lift jets unload the wheels
constexpr float kDriftUpDvPerS = 5.88f;       // [m/s^2] 0.6 g along up during a drift
constexpr float kPivotLiftShare = 0.45f;
constexpr float kDriftLiftShare = 0.6f;
constexpr float kForwardShare = 0.55f;
constexpr float kStepTurnDoneRad = 0.034906585f;  // 2 degrees short of the step is done
constexpr float kStepStoppedRadS = 0.05f;     // [rad/s] a step turn's yaw this small is stopped
constexpr float kStepStopLongestS = 0.5f;     // [s] the brake after a step turn gives up after this
// Share of a frame's largest yaw couple a step turn plans to brake with: the
// pitch and roll damping share the couple, and the tyres vary.
constexpr float kStepBrakeShare = 0.8f;
// [1/s] the frame rate a step turn's braking is planned for at most, so that
// a turn is the same at 30, 60 or 144 fps.
constexpr float kStepPlanRateHz = 30.0f;

int32_t signOf(float x) { return x > 0.0f ? 1 : (x < 0.0f ? -1 : 0); }

float wrapPi(float angle) {
    if (!std::isfinite(angle)) return 0.0f;
    // Rounds to the nearest whole turn, so the result lies within -pi ... pi: 6 rad becomes 6 -
    // 6.283 = -0.283.
    return std::remainder(angle, kTwoPi);
}

// What one frame of the tricks works with.
struct TrickFrame {
    const CarKinematics& car;
    const Settings& settings;
    const GroundTrickControls& controls;
    GasTank& gas;
    ForceAccumulator& forces;
    float dt;
    float forwardMps;  // y of the local velocity
    // Looks at forward speed only, so a sideways slide does not count; a standstillSpeed of 0
    // makes it false.
    bool standing;
};

// Y(target): the yaw rate moves toward `targetRadS`, at most 14 rad/s per second.
void yawStep(const TrickFrame& f, float targetRadS) {
    const float change = (targetRadS - f.car.angularVelocity.z) * smoothingFactor(f.dt, 0.12f);
    // At 0.02 s a frame the cap is 0.28 rad/s, so going from 0 to 2 rad/s takes at least eight
    // frames.
    addAngular(f.forces, 0.0f, 0.0f, clampFloat(change, -14.0f * f.dt, 14.0f * f.dt));
}

// A stand turn's yaw change with the pitch and roll damped.
void standTurnCouple(const TrickFrame& f, float yawRadS) {
    // Capped at 1 so that a long frame removes the whole rate at most and cannot reverse it.
    const float damping = std::fmin(1.0f, f.settings.flight.attKd * f.dt);
    addAngular(f.forces, -damping * f.car.angularVelocity.x, -damping * f.car.angularVelocity.y, yawRadS);
}

// Holds the standing car over its anchor while it turns.
void anchorHold(const TrickFrame& f, const Vec3& anchor) {
    // Height is left out. Limiting the error to 0.5 m caps the pull towards the anchor at 4 * 0.5
    // = 2 m/s^2, so a car shoved far away is not yanked back.
    const Vec3 error = limitLength(Vec3{f.car.position.x - anchor.x, f.car.position.y - anchor.y, 0.0f}, 0.5f);
    const float k = smoothingFactor(f.dt, 0.06f);
    // Damps the horizontal speed and adds a spring towards the anchor: 0.1 m off in x at 0.02 s a
    // frame adds -4 * 0.02 * 0.1 = -0.008 m/s.
    const Vec3 change{-k * f.car.worldVelocity.x - 4.0f * f.dt * error.x,
                      -k * f.car.worldVelocity.y - 4.0f * f.dt * error.y, 0.0f};
    addLinearWorld(f.forces, limitLength(change, f.settings.physics.maxDvPerFrame), f.car.axes);
}

void setJetSide(GroundTrickState& state, const TrickFrame& f, int32_t side) {
    if (f.settings.drift.oneSideJet) state.outputs.jetSide = side;
}

// ---- Continuous stand turns; true when the turn took the frame ----

bool continuousStandTurn(GroundTrickState& state, const TrickFrame& f) {
    StandTurnState& turn = state.standTurn;
    const GroundTrickControls& c = f.controls;
    const float x = c.stickX;
    const float cancelSpeed = f.settings.drift.standstillSpeed + kCancelAboveStandstill;
    // 1.
    if (turn.continuousActive && (c.boostHeld || std::fabs(f.forwardMps) >= cancelSpeed)) {
        turn.turning = false;
        turn.continuousActive = false;
        return false;
    }
    // 4. Released and come to rest: the turn is over.
    if (turn.continuousActive && !c.handbrake && std::fabs(f.car.angularVelocity.z) < 0.12f &&
        std::fabs(turn.commandedRateRadS) < 0.05f) {
        turn.turning = false;
        turn.continuousActive = false;
        turn.commandedRateRadS = 0.0f;
        return false;
    }
    // 2.
    if (!turn.continuousActive) {
        if (!f.standing || !c.handbrake) return false;
        if (std::fabs(x) < 0.25f) return true;
        if (c.boostHeld || !isGasUsable(f.gas)) return false;
        turn.continuousActive = true;
        turn.anchor = f.car.position;
        turn.continuousIntegralRadS = 0.0f;
        turn.commandedRateRadS = f.car.angularVelocity.z;
    }
    // 3.
    float targetRadS = 0.0f;
    if (c.handbrake && x != 0.0f) {
        const float m = 0.35f + 0.65f * clampFloat((std::fabs(x) - 0.25f) / 0.65f, 0.0f, 1.0f);
        targetRadS = (x < 0.0f ? 1.0f : -1.0f) * m * f.settings.drift.standTurnRateDeg * kRadPerDeg;
    }
    turn.commandedRateRadS += clampFloat(targetRadS - turn.commandedRateRadS, -5.0f * f.dt, 5.0f * f.dt);
    const float e = turn.commandedRateRadS - f.car.angularVelocity.z;
    if (c.handbrake) {
        turn.continuousIntegralRadS = clampFloat(turn.continuousIntegralRadS + 15.0f * f.dt * e, -6.0f, 6.0f);
    } else {
        turn.continuousIntegralRadS *= std::exp(-f.dt / 0.15f);
    }
    const float yaw = clampFloat(e * smoothingFactor(f.dt, 0.08f) + turn.continuousIntegralRadS * f.dt,
                                 -9.0f * f.dt, 9.0f * f.dt);
    standTurnCouple(f, yaw);
    // The lift jets unload the wheels, as in a pivot: the tyres' scrub would
    // otherwise hold the turn far below its rate.
    state.outputs.liftShare = kPivotLiftShare;
    addLinearLocal(f.forces, 0.0f, 0.0f, kUnloadUpDvPerS * f.dt);
    anchorHold(f, turn.anchor);
    if (c.handbrake) takeAtRate(f.gas, kStandTurnGasPerS, f.dt);
    turn.direction = x >= 0.0f ? 1 : -1;
    setJetSide(state, f, turn.direction);
    turn.turning = true;
    // 5.
    state.blend = 0.0f;
    state.trickActive = false;
    state.donut = false;
    return true;
}

// ---- Step turns; true when the turn took the frame ----

// [rad/s^2] the yaw braking a step turn can count on: the largest yaw change
// of a frame's couple ([Physics] MaxCoupleDvPerFrame at [Physics] CoupleArm
// on the yaw's [Physics] InertiaK2), per frame of at most kStepPlanRateHz.
float stepTurnBrakeLimit(const Settings& settings, float dt) {
    const auto& physics = settings.physics;
    const float perFrameRadS =
        2.0f * physics.coupleArm * physics.maxCoupleDvPerFrame / std::fmax(physics.inertiaK2.z, 0.05f);
    const float framesPerS = std::fmin(1.0f / std::fmax(dt, 1e-4f), kStepPlanRateHz);
    return kStepBrakeShare * perFrameRadS * framesPerS;
}

bool stepTurn(GroundTrickState& state, const TrickFrame& f) {
    StandTurnState& turn = state.standTurn;
    const GroundTrickControls& c = f.controls;
    const Settings& settings = f.settings;
    const float x = c.stickX;
    // 1.
    if (turn.turning && (c.boostHeld || !(settings.drift.standTurnDeg > 0.0f) ||
                         std::fabs(f.forwardMps) >= settings.drift.standstillSpeed + kCancelAboveStandstill)) {
        turn.turning = false;
        turn.stopping = false;
        turn.stepCooldownS = kStepCooldownS;
        return false;
    }
    // 2.
    if (!turn.turning) {
        if (c.boostHeld || !f.standing) return false;
        turn.stepCooldownS = std::fmax(turn.stepCooldownS - f.dt, 0.0f);
        if (!c.handbrake) return false;  // on to the idle part of the pivot or the drift
        if (std::fabs(x) < 0.5f || turn.stepCooldownS > 0.0f || !isGasUsable(f.gas)) return true;
        turn.turning = true;
        turn.stopping = false;
        turn.direction = x < 0.0f ? -1 : 1;
        turn.anchor = f.car.position;
        turn.turnedRad = 0.0f;
        turn.timeS = 0.0f;
        turn.previousRateTargetRadS = 0.0f;
    }
    // 3.
    const float w = turn.direction < 0 ? f.car.angularVelocity.z : -f.car.angularVelocity.z;
    if (turn.stopping) {
        // The angle is reached: the rotation left after the end's one-frame
        // stop (a frame's couple is limited) is braked until it is small.
        turn.timeS += f.dt;
        const bool stopped = std::fabs(w) < kStepStoppedRadS || turn.timeS > kStepStopLongestS;
        if (!stopped) standTurnCouple(f, turn.direction < 0 ? -w : w);
        anchorHold(f, turn.anchor);
        setJetSide(state, f, turn.direction);
        if (stopped) {
            turn.turning = false;
            turn.stopping = false;
            turn.stepCooldownS = kStepCooldownS;
        }
        return true;
    }
    const float angle = settings.drift.standTurnDeg * kRadPerDeg;
    // The turn takes at least as long as the braking its end needs allows:
    // b = p^2 / (0.7 A) with p = 1.4 A / T is 2.8 A / T^2.
    const float shortestS = std::sqrt(2.8f * angle / stepTurnBrakeLimit(settings, f.dt));
    const float timeS = std::fmax(std::fmax(settings.drift.standTurnS, 0.1f), shortestS);
    const float peak = 1.4f * angle / timeS;
    const float braking = peak * peak / (0.7f * angle);
    turn.timeS += f.dt;
    turn.turnedRad += w * f.dt;
    const float remaining = angle - turn.turnedRad;
    const float rateTarget = std::fmin(peak, std::sqrt(2.0f * braking * std::fmax(remaining, 0.0f)));
    const float feedForward = turn.timeS > 1.5f * f.dt ? rateTarget - turn.previousRateTargetRadS : 0.0f;
    turn.previousRateTargetRadS = rateTarget;
    // 4.
    const bool done = remaining < kStepTurnDoneRad || turn.timeS > 3.0f * timeS;
    const float change = done ? -w : (rateTarget - w) * std::fmin(1.0f, 30.0f * f.dt) + std::fmin(feedForward, 0.0f);
    standTurnCouple(f, turn.direction < 0 ? change : -change);
    anchorHold(f, turn.anchor);
    takeAtRate(f.gas, kStandTurnGasPerS, f.dt);
    setJetSide(state, f, turn.direction);
    // 5. The brake goes on until the yaw is small (turning stays set).
    if (done) {
        turn.stopping = true;
        turn.timeS = 0.0f;
    }
    return true;
}

// ---- Thruster pivot ----

void endTrick(GroundTrickState& state) {
    state.trickActive = false;
    state.donut = false;
    state.cooldownS = kCooldownS;
}

// Reuses trickActive, donut and cooldownS of the drift, so followBlend and the outputs treat both
// modes alike.
void thrusterPivot(GroundTrickState& state, const TrickFrame& f) {
    const GroundTrickControls& c = f.controls;
    const Settings& settings = f.settings;
    const float x = c.stickX;
    // 1.
    bool running = c.handbrake && std::fabs(x) >= 0.25f && c.descend < 0.9f && isGasUsable(f.gas);
    // Gas is spent only once the controls ask for a pivot, and a refused take counts as not
    // running.
    if (running) running = takeAtRate(f.gas, c.boostHeld ? kBoostedPivotGasPerS : kPivotGasPerS, f.dt) > 0.0f;
    // 2.
    if (!running) {
        if (state.trickActive) {
            endTrick(state);
        } else {
            state.cooldownS = std::fmax(state.cooldownS - f.dt, 0.0f);
        }
        // Damps the yaw for a while after the release, so the car does not go on spinning.
        if (state.cooldownS > 0.0f) yawStep(f, 0.0f);
        return;
    }
    // 3.
    state.trickActive = true;
    // In this mode a donut is a boosted pivot below 9 m/s; the flag changes what is reported, not
    // the pushes.
    state.donut = c.boostHeld && f.car.planarSpeed < 9.0f;
    state.cooldownS = std::fmax(state.cooldownS - f.dt, 0.0f);
    state.side = signOf(x);
    setJetSide(state, f, state.side);
    float rateTarget = 0.0f;
    if (!f.standing || c.boostHeld) {
        // The full rate holds up to 30 m/s, then shrinks with speed but not below 0.35: at 60 m/s
        // the factor is 30 / 60 = 0.5.
        rateTarget = -x * settings.drift.pivotDegreesPerS * kRadPerDeg *
                     std::fmax(0.35f, 30.0f / std::fmax(f.car.planarSpeed, 30.0f));
        float forwardShare = 0.0f;
        if (c.boostHeld) {
            rateTarget *= 1.15f;
            forwardShare = kForwardShare;
        }
        state.outputs.forwardShare = forwardShare;
        state.outputs.liftShare = kPivotLiftShare;
        addLinearLocal(f.forces, -x * settings.drift.sideAccel * f.dt, forwardShare * settings.boost.accel * f.dt,
                       kUnloadUpDvPerS * f.dt);
    } else {
        state.outputs.standSlide = true;
        // Aims to close the gap in sideways speed within 0.12 s: wanting 3 m/s at 2.4 m/s asks for
        // 0.6 / 0.12 = 5 m/s^2, if the limit allows it. The yaw target stays 0, so the car slides
        // without turning.
        const float accel = clampFloat(
            (clampFloat(x, -1.0f, 1.0f) * settings.drift.standSlideSpeed - f.car.localVelocity.x) / 0.12f,
            -settings.drift.standSlideAccel, settings.drift.standSlideAccel);
        state.outputs.liftShare = kPivotLiftShare;
        addLinearLocal(f.forces, accel * f.dt, 0.0f, kUnloadUpDvPerS * f.dt);
    }
    yawStep(f, rateTarget);
}

// ---- Drift and donut ----

void senseHeading(GroundTrickState& state, const TrickFrame& f) {
    // Tracks how fast the direction of travel turns, which in a slide differs from the car's yaw
    // rate.
    const Vec3& v = f.car.worldVelocity;
    const float heading = atan2Rad(v.y, v.x);
    float raw = 0.0f;
    // The first frame has no earlier heading, and near standstill the direction is mostly noise;
    // both feed 0 into the filter.
    if (state.headingKnown && f.car.planarSpeed > 2.0f && f.dt > 0.0f) {
        // Wrapping takes the short way round: from 3.1 to -3.1 rad counts as 0.083, not -6.2.
        raw = wrapPi(heading - state.previousHeadingRad) / f.dt;
    }
    state.headingRateRadS += (raw - state.headingRateRadS) * smoothingFactor(f.dt, 0.06f);
    state.previousHeadingRad = heading;
    state.headingKnown = true;
}

// 7. One frame of a running drift.
void driftFrame(GroundTrickState& state, const TrickFrame& f, float slipRad, float s) {
    // A refused take ends the drift but keeps the state, so driftAndDonut starts the yaw damping
    // in this same frame.
    if (!(takeAtRate(f.gas, kDriftGasPerS, f.dt) > 0.0f)) {
        state.trickActive = false;
        state.cooldownS = kCooldownS;
        return;
    }
    const float side = static_cast<float>(state.side);
    // 32 degrees with a centred stick, 52 with it fully into the drift and 10 fully against it, so
    // countersteering narrows the angle.
    const float slipTargetRad =
        (32.0f + 20.0f * std::fmax(s, 0.0f) - 22.0f * std::fmax(-s, 0.0f)) * side * kRadPerDeg;
    const float e = wrapPi(slipTargetRad - slipRad);
    state.driftIntegralRadS = clampFloat(state.driftIntegralRadS - 2.0f * e * f.dt, -1.2f, 1.2f);
    // The yaw may outpace the turning of the travel direction by at most 2.5 rad/s. Matching that
    // rate holds the slip angle steady; the integral and the -3 * e term correct it, so an error
    // of 0.1 rad adds -0.3 rad/s directly.
    const float rateLimit = std::fabs(state.headingRateRadS) + 2.5f;
    const float rateTarget =
        clampFloat(state.driftIntegralRadS + state.headingRateRadS - 3.0f * e, -rateLimit, rateLimit);
    state.outputs.liftShare = kDriftLiftShare;
    addLinearLocal(f.forces, 0.0f, 0.0f, kDriftUpDvPerS * f.dt);
    // Speed hold: the drift keeps up to its kept speed, more with the throttle.
    const float planar = f.car.planarSpeed;
    // No throttle asks for half the kept speed and 0.8 or more for all of it; 0.4 gives 0.75.
    const float wanted = (0.5f + 0.5f * std::fmin(f.controls.throttle / 0.8f, 1.0f)) * state.keptSpeedMps;
    // The lower bound of 0 means that a car faster than wanted is not braked here.
    const float accel = clampFloat(2.0f * (wanted - planar), 0.0f, 11.76f);
    // The push follows the direction of travel rather than the nose, and this test keeps the
    // division clear of zero.
    if (planar > 1.0f) {
        const Vec3& v = f.car.worldVelocity;
        addLinearWorld(f.forces, Vec3{v.x * accel * f.dt / planar, v.y * accel * f.dt / planar, 0.0f}, f.car.axes);
    }
    // Can only rise while a drift lasts.
    state.keptSpeedMps = std::fmax(state.keptSpeedMps, 0.85f * planar);
    yawStep(f, rateTarget);
    setJetSide(state, f, state.side);
}

// Returns false when a refused gas take cleared the whole state.
bool driftAndDonut(GroundTrickState& state, const TrickFrame& f) {
    const GroundTrickControls& c = f.controls;
    const Settings& settings = f.settings;
    const float x = c.stickX;
    const float planar = f.car.planarSpeed;
    // 1.
    const float slipRad = atan2Rad(-f.car.localVelocity.x, std::fmax(f.forwardMps, 0.01f));
    // Runs whether or not a drift is on, so the filter already follows the car's path when one
    // begins.
    senseHeading(state, f);
    // 2.
    if (!state.trickActive && !state.donut && c.handbrake && std::fabs(x) >= 0.25f && f.forwardMps > 8.0f &&
        isGasUsable(f.gas)) {
        state.trickActive = true;
        state.side = signOf(x);
        // Entering at 20 m/s keeps 17 m/s.
        state.keptSpeedMps = 0.85f * planar;
        state.driftIntegralRadS = 0.0f;
        state.counterSteerS = 0.0f;
    }
    // 3.
    if (!state.trickActive && !state.donut && c.handbrake && c.boostHeld && std::fabs(x) >= 0.5f && planar < 9.0f &&
        f.forwardMps <= 8.0f && isGasUsable(f.gas)) {
        // The forward speed limit of 8 m/s separates the two entries: a drift needs more, a donut
        // that much or less.
        state.donut = true;
        state.side = signOf(x);
        state.counterSteerS = 0.0f;
    }
    // Letting go of the boost does not end a running donut; letting go of the handbrake does.
    if (state.donut && !c.handbrake) {
        state.donut = false;
        state.cooldownS = kCooldownS;
    }
    // 4.
    const float s = static_cast<float>(state.side) * x;
    // The timer restarts whenever the stick comes back to -0.5 or above, so only an unbroken
    // countersteer of more than 0.25 s ends the drift.
    state.counterSteerS = s < -0.5f ? state.counterSteerS + f.dt : 0.0f;
    // 5.
    if (state.trickActive && (c.descend > 0.5f || (!c.handbrake && c.throttle < 0.15f) || state.counterSteerS > 0.25f ||
                              planar < 4.8f || !isGasUsable(f.gas))) {
        // Throttle alone can carry a drift on after the handbrake is released. The exit speed of
        // 4.8 m/s lies well below the entry at 8, so a slowing drift does not flicker.
        state.trickActive = false;
        state.cooldownS = kCooldownS;
    }
    if (state.donut) {
        // 6.
        if (!(takeAtRate(f.gas, kDonutGasPerS, f.dt) > 0.0f)) {
            // The blend and the cooldown go as well, so no yaw damping or fade follows, unlike
            // after a drift that runs out of gas.
            state = GroundTrickState{};
            return false;
        }
        state.outputs.liftShare = kPivotLiftShare;
        state.outputs.forwardShare = kForwardShare;
        // A centred stick still keeps 0.6 of the rate, 1.74 rad/s, so the donut goes on turning.
        const float rateTarget =
            (0.6f + 0.4f * std::fmin(std::fabs(x) / 0.8f, 1.0f)) * static_cast<float>(state.side) * -2.9f;
        addLinearLocal(f.forces, 0.0f, kForwardShare * settings.boost.accel * f.dt, kUnloadUpDvPerS * f.dt);
        yawStep(f, rateTarget);
        setJetSide(state, f, state.side);
    } else if (state.trickActive) {
        driftFrame(state, f, slipRad, s);
    }
    // 8.
    if (!state.donut && !state.trickActive && state.cooldownS > 0.0f) {
        state.cooldownS = std::fmax(state.cooldownS - f.dt, 0.0f);
        yawStep(f, 0.0f);
    }
    return true;
}

void followBlend(GroundTrickState& state, float dt) {
    const float target = (state.trickActive || state.donut) ? 1.0f : 0.0f;
    // Rises fast so that the grip lets go as a trick starts, and falls slowly so that it returns
    // gradually instead of snapping the car straight.
    const float tau = target > state.blend ? 0.08f : 0.3f;
    state.blend += (target - state.blend) * smoothingFactor(dt, tau);
}

}  // namespace

void groundTricks(GroundTrickState& state, const CarKinematics& car, const Settings& settings,
                  const GroundTrickControls& controls, bool allowed, GasTank& gas, ForceAccumulator& forces) {
    state.outputs = GroundTrickOutputs{};
    // Gate.
    if (!allowed || !settings.drift.enabled || car.inAir || car.axes.up.z <= kUprightMinZ) {
        // A trick cut short by a take-off or a steep tilt does not resume afterwards; it has to be
        // started anew.
        state = GroundTrickState{};
        return;
    }
    const float forward = car.localVelocity.y;
    const float standstill = settings.drift.standstillSpeed;
    const TrickFrame f{car, settings, controls, gas, forces, car.dt, forward,
                       standstill > 0.0f && std::fabs(forward) < standstill};
    bool standTurnTookTheFrame = false;
    if (settings.drift.standTurnRateDeg > 0.0f) {
        standTurnTookTheFrame = continuousStandTurn(state, f);
    } else if (settings.drift.standTurnDeg > 0.0f || state.standTurn.turning) {
        // A step under way still gets here when standTurnDeg has been set to 0, so that stepTurn's
        // cancel branch can end it.
        standTurnTookTheFrame = stepTurn(state, f);
    }
    if (!standTurnTookTheFrame) {
        if (settings.drift.thrusterPivot) {
            thrusterPivot(state, f);
            followBlend(state, f.dt);
        } else if (driftAndDonut(state, f)) {
            followBlend(state, f.dt);
        }
    }
    GroundTrickOutputs& out = state.outputs;
    out.running = state.standTurn.turning || state.trickActive || state.donut;
    out.thrusterPivot = settings.drift.thrusterPivot && state.trickActive;
    out.donut = state.donut;
}

// When one of these conditions fails, the gate in groundTricks drops the whole state, not just
// this frame's pushes.
bool groundTricksAllowed(const VehicleFrameView& view) {
    const FlightState& flight = view.flight;
    return view.settings.features.thrusters && view.armed && view.forcesActive && flight.mode == kModeGround &&
           flight.maneuver == kManeuverNone && !flight.spin.running && !flight.autoCatchArmed;
}

void groundTricksStep(GroundTrickState& state, const VehicleFrameView& view, VehicleFrameOutcome& outcome,
                      GasTank& gas, bool boostHeld) {
    GroundTrickControls controls;
    controls.stickX = clampFloat(view.controls.steer, -1.0f, 1.0f);
    controls.throttle = view.controls.throttle;
    // The brake serves as the descend input: above 0.5 it ends a drift, and at 0.9 or more it
    // stops a pivot.
    controls.descend = view.controls.brake;
    controls.handbrake = view.controls.hover;
    controls.boostHeld = boostHeld;
    groundTricks(state, view.car, view.settings, controls, groundTricksAllowed(view), gas, *outcome.forces);
    outcome.groundTricks = state.outputs;
}
