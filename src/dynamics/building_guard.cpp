#include "dynamics/building_guard.h"

#include <cmath>

#include "base/numeric.h"
#include "config/settings.h"
#include "dynamics/flight_state.h"
#include "dynamics/force_accumulator.h"
#include "dynamics/kinematics.h"
#include "input/control_state.h"

namespace {

constexpr float kPilotInputAbove = 0.2f;     // a stick or trigger beyond this is the pilot's
constexpr float kUprightUpZ = 0.85f;         // below this the car is too tilted to guard
constexpr float kMaxGuardDtS = 0.067f;       // [s] longer frames are not trusted
constexpr float kTravelDirectionMps = 0.5f;  // [m/s] slower travel guards along the nose
constexpr uint32_t kSampleLifeMs = 150;      // [ms] a held sample is trusted this long
constexpr float kSampleTravelM = 1.5f;       // [m] ... and for this much travel
constexpr float kSampleTurnDot = 0.9f;       // ... and for about 25.8 degrees of turn
constexpr uint32_t kSamplePeriodMs = 99;     // [ms] no new sample within this
constexpr float kBudgetPerS = 8.0f;          // [m/s per s] the guard's own budget

void dropSample(BuildingProximityGuard& guard) {
    guard.fresh = false;
    guard.sampleCar = 0;
    guard.forwardFound = false;
    guard.overheadFound = false;
}

bool finite(const Vec3& v) { return allFinite(v); }

bool pilotGivesInput(const BuildingGuardInputs& in) {
    const FrameControls& c = *in.controls;
    return in.lbActionPending || std::fabs(c.steer) > kPilotInputAbove || std::fabs(c.lean) > kPilotInputAbove ||
           c.throttle > kPilotInputAbove || c.brake > kPilotInputAbove;
}

bool unusable(const BuildingGuardInputs& in) {
    const CarKinematics& car = *in.car;
    if (in.query == nullptr || in.query->occupied == nullptr || !car.valid || !car.groundValid) return true;
    if (!finite(car.position) || !finite(car.worldVelocity) || !finite(car.axes.right) ||
        !finite(car.axes.forward) || !finite(car.axes.up) || !finite(in.forces->linearDv)) {
        return true;
    }
    if (!std::isfinite(car.dt) || !(car.dt > 0.0f) || car.dt > kMaxGuardDtS) return true;
    return car.axes.up.z < kUprightUpZ;
}

void takeSample(BuildingProximityGuard& guard, const BuildingGuardInputs& in, const Vec3& d, float h) {
    const CarKinematics& car = *in.car;
    const Vec3& p = car.position;
    guard.sampleTimeMs = in.nowMs;
    guard.queried = true;
    guard.sampleCar = in.carHandle;
    guard.samplePosition = p;
    guard.sampleDirection = d;
    const float reach = clampFloat(0.0625f * h * h + 0.2f * h + 3.0f, 3.0f, 12.0f);
    guard.probeReachM = reach;
    // Forward box: from 2.6 m ahead of the origin to the reach, as wide as the car.
    const Vec3 a{p.x + 2.6f * d.x, p.y + 2.6f * d.y, 0.0f};
    const Vec3 b{p.x + reach * d.x, p.y + reach * d.y, 0.0f};
    const float wx = 1.3f * std::fabs(d.y) + 0.1f;
    const float wy = 1.3f * std::fabs(d.x) + 0.1f;
    const Vec3 forwardLow{std::fmin(a.x, b.x) - wx, std::fmin(a.y, b.y) - wy, p.z - 0.75f};
    const Vec3 forwardHigh{std::fmax(a.x, b.x) + wx, std::fmax(a.y, b.y) + wy, p.z + 0.75f};
    guard.forwardFound = in.query->occupied(in.query->context, forwardLow, forwardHigh);
    guard.queriesThisTick += 1;
    // Overhead box: the car's footprint, from just above the roof up to what
    // the climb reaches in a moment.
    const CarAxes& axes = car.axes;
    const float hx = 1.1f * std::fabs(axes.right.x) + 2.3f * std::fabs(axes.forward.x);
    const float hy = 1.1f * std::fabs(axes.right.y) + 2.3f * std::fabs(axes.forward.y);
    const float top = std::fmin(2.0f + 0.5f * std::fmax(car.worldVelocity.z, 0.0f), 8.0f);
    const Vec3 overheadLow{p.x - hx, p.y - hy, p.z + 1.05f};
    const Vec3 overheadHigh{p.x + hx, p.y + hy, p.z + top};
    guard.overheadFound = in.query->occupied(in.query->context, overheadLow, overheadHigh);
    guard.fresh = true;
    guard.queriesThisTick += 1;
    guard.queriesTotal += 2;
}

// 12. to 18.: what of the predicted velocity points into the sampled building.
void correct(BuildingProximityGuard& guard, const BuildingGuardInputs& in) {
    const CarKinematics& car = *in.car;
    ForceAccumulator& forces = *in.forces;
    const Vec3 w = toWorldFrame(car.axes, forces.linearDv);
    const float pending = vectorLength(forces.carryOverDv) +
                          (forces.upwardFramesLeft > 0 ? forces.upwardRequestMps : 0.0f);
    if (pending > 0.0f) return;
    const Vec3& v = car.worldVelocity;
    const float predictedVz = w.z + v.z - kGravity * car.dt;
    const float budget = std::fmin(kBudgetPerS * car.dt,
                                   std::fmax(0.0f, in.settings->physics.maxDvPerFrame - vectorLength(forces.linearDv)));
    Vec3 correction;
    if (guard.forwardFound) {
        const Vec3 predicted{w.x + v.x, w.y + v.y, predictedVz};
        const float approach = clampFloat(dot(guard.sampleDirection, predicted), 0.0f, budget);
        correction = guard.sampleDirection * -approach;
    }
    if (guard.overheadFound) correction.z = -clampFloat(predictedVz, 0.0f, budget);
    correction = limitLength(correction, budget);
    guard.correction = correction;
    if (vectorLength(correction) > 1e-6f) {
        addLinearWorld(forces, correction, car.axes);
        guard.state = kGuardCorrected;
    }
}

}  // namespace

void resetBuildingGuard(BuildingProximityGuard& guard) {
    guard.state = kGuardNotApplicable;
    dropSample(guard);
    guard.queriesThisTick = 0;
    guard.correction = Vec3{};
}

void buildingGuardStep(BuildingProximityGuard& guard, const BuildingGuardInputs& in) {
    const CarKinematics& car = *in.car;
    // 1.
    guard.queriesThisTick = 0;
    guard.correction = Vec3{};
    // 2.
    if (!in.settings->obstacle.buildingProximity) {
        dropSample(guard);
        guard.state = kGuardOff;
        return;
    }
    // 3. Only a hover: FLIGHT with the hover held, or CATCH.
    const bool hovering = in.flightMode == kModeCatch || (in.flightMode == kModeFlight && in.controls->hover);
    if (!in.grant || in.carHandle == 0 || !car.inAir || in.maneuverRunning || !hovering) {
        dropSample(guard);
        guard.state = kGuardNotApplicable;
        return;
    }
    // 4.
    if (pilotGivesInput(in)) {
        dropSample(guard);
        guard.state = kGuardPilotInput;
        return;
    }
    // 5.
    if (unusable(in)) {
        dropSample(guard);
        guard.state = kGuardNoData;
        return;
    }
    // 6. The travel direction, or the nose when the car hardly moves.
    const Vec3 horizontalVelocity{car.worldVelocity.x, car.worldVelocity.y, 0.0f};
    const float h = vectorLength(horizontalVelocity);
    const Vec3 d = h > kTravelDirectionMps ? normalise(horizontalVelocity)
                                           : normalise(Vec3{car.axes.forward.x, car.axes.forward.y, 0.0f});
    // 7. A held sample is trusted only for a moment, a short way and one car.
    const uint32_t age = in.nowMs - guard.sampleTimeMs;
    if (guard.fresh && (guard.sampleCar != in.carHandle || age > kSampleLifeMs ||
                        vectorLength(car.position - guard.samplePosition) > kSampleTravelM ||
                        dot(d, guard.sampleDirection) < kSampleTurnDot)) {
        dropSample(guard);
        guard.state = kGuardWaiting;
    }
    // 8. and 9.
    if (guard.queried && age <= kSamplePeriodMs) {
        if (!guard.fresh) {
            guard.state = kGuardWaiting;
            return;
        }
    } else {
        takeSample(guard, in, d, h);
    }
    // 11.
    guard.state = guard.forwardFound ? kGuardFound : (guard.overheadFound ? kGuardFound : kGuardClear);
    correct(guard, in);
}
