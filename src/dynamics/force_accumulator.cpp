/*
 * Collects velocity changes as car-frame sums for the current frame, with a world-frame carry-over
 * and an upward speed request kept apart. Every adder turns away a request whole when one
 * component is NaN or infinite, since such a value would survive all later additions.
 */
#include "dynamics/force_accumulator.h"

#include <cmath>

#include "base/numeric.h"

void addLinearLocal(ForceAccumulator& forces, float xMps, float yMps, float zMps) {
    const Vec3 dv{xMps, yMps, zMps};
    if (!allFinite(dv)) return;
    forces.linearDv += dv;
}

void addLinearWorld(ForceAccumulator& forces, const Vec3& worldDvMps, const CarAxes& axes) {
    if (!allFinite(worldDvMps)) return;
    const Vec3 local = toCarFrame(axes, worldDvMps);
    // Axes that are themselves broken must not poison the sum.
    if (!allFinite(local)) return;
    forces.linearDv += local;
}

void addAngular(ForceAccumulator& forces, float pitchRadS, float rollRadS, float yawRadS) {
    const Vec3 dw{pitchRadS, rollRadS, yawRadS};
    if (!allFinite(dw)) return;
    forces.angularDv += dw;
}

void addCarryOverWorld(ForceAccumulator& forces, const Vec3& worldDvMps) {
    if (!allFinite(worldDvMps)) return;
    forces.carryOverDv += worldDvMps;
}

void requestUpwardSpeed(ForceAccumulator& forces, float speedMps) {
    if (!std::isfinite(speedMps) || !(speedMps > 0.0f)) return;
    if (speedMps > forces.upwardRequestMps) forces.upwardRequestMps = speedMps;
    // A smaller request leaves the larger speed standing but still restarts the countdown, so
    // repeated requests keep the highest one pending.
    forces.upwardFramesLeft = kUpwardRequestFrames;
}

void clearFrameRequests(ForceAccumulator& forces) {
    forces.linearDv = Vec3{};
    forces.angularDv = Vec3{};
}

void resetForceAccumulator(ForceAccumulator& forces) { forces = ForceAccumulator{}; }
