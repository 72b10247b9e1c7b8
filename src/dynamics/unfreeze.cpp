#include "dynamics/unfreeze.h"

#include <cmath>

#include "base/numeric.h"
#include "dynamics/force_accumulator.h"
#include "dynamics/kinematics.h"

namespace {

constexpr float kStillSpeedMps = 0.02f;      // [m/s] slower is standing still
constexpr float kStillDistanceM = 0.01f;     // [m] closer to the reference is standing still
constexpr float kStillTurnRadS = 0.02f;      // [rad/s] slower turning is standing still
constexpr float kCountedPushMps = 0.1f;      // [m/s] smaller pushes are never summed
constexpr float kCarryOverPushMps = 0.001f;  // [m/s] a carry-over this long asks for a push
constexpr float kStuckTimeS = 0.3f;          // [s] still under pushes before a release
constexpr float kStuckPushMps = 1.5f;        // [m/s] summed push before a release
constexpr float kStuckCooldownS = 5.0f;      // [s] between two stuck releases
constexpr float kMissionCooldownS = 2.0f;    // [s] no stuck release this soon after a mission-end one

bool mayWatch(const UnfreezeConditions& c) {
    return c.groupAvailable && c.driving && !c.harnessRunning && !c.onMission && !c.exitInProgress && !c.controlLost;
}

bool standsStill(const UnfreezeWatch& watch, const CarKinematics& car) {
    return car.speed < kStillSpeedMps && vectorLength(car.position - watch.referencePosition) < kStillDistanceM &&
           vectorLength(car.angularVelocity) < kStillTurnRadS;
}

// The size of a world change as the watch counts it: up plus across.
float pushSize(const Vec3& world) {
    return std::fmax(world.z, 0.0f) + vectorLength(Vec3{world.x, world.y, 0.0f});
}

void clearSums(UnfreezeWatch& watch) {
    watch.lastPushMps = 0.0f;
    watch.pushSumMps = 0.0f;
    watch.stillTimeS = 0.0f;
}

// Everything asked of the car's forces is dropped; only the vertical speed stays.
void clearAccumulator(ForceAccumulator& forces) {
    const float verticalSpeed = forces.verticalSpeedMps;
    forces = ForceAccumulator{};
    forces.verticalSpeedMps = verticalSpeed;
}

}  // namespace

bool unfreezePushAsked(const UnfreezeConditions& conditions, const ForceAccumulator& forces) {
    return conditions.boosting || forces.upwardFramesLeft > 0 || vectorLength(forces.carryOverDv) > kCarryOverPushMps;
}

float unfreezePushCapture(UnfreezeWatch& watch, const UnfreezeConditions& conditions, const CarKinematics& car,
                          ForceAccumulator& forces) {
    if (!conditions.enabled || !mayWatch(conditions) || car.inAir) return 0.0f;
    if (!unfreezePushAsked(conditions, forces)) return 0.0f;
    const bool frozen = watch.stillTimeS > 0.0f || (watch.lastPushMps >= kCountedPushMps && standsStill(watch, car));
    if (!frozen) return 0.0f;
    float captured = pushSize(toWorldFrame(car.axes, forces.linearDv));
    if (forces.upwardFramesLeft > 0) captured += std::fmax(forces.upwardRequestMps - car.worldVelocity.z, 0.0f);
    captured += vectorLength(forces.carryOverDv);
    clearAccumulator(forces);
    return captured;
}

UnfreezeRelease unfreezeGuardStep(UnfreezeWatch& watch, const UnfreezeConditions& conditions,
                                  const CarKinematics& car, bool pushAsked, const Vec3& appliedLinearDv,
                                  float capturedPushMps, ForceAccumulator& forces) {
    UnfreezeRelease result;
    // 1.
    watch.cooldownS = std::fmax(0.0f, watch.cooldownS - car.dt);
    // 2. and 3.
    if (!conditions.enabled || !conditions.groupAvailable || !conditions.driving || conditions.harnessRunning) {
        clearSums(watch);
        return result;
    }
    // 4. A mission end releases at once, whatever the car does.
    if (conditions.missionJustEnded) {
        result.release = true;
        result.missionEnd = true;
        result.line.set(unfreeze_text::kMissionEnded);
        watch.cooldownS = kMissionCooldownS;
    }
    // 5.
    if (!mayWatch(conditions) || car.inAir || !conditions.controlsTaken || !conditions.forcesActive) {
        clearSums(watch);
        watch.referencePosition = car.position;
        return result;
    }
    // 6.
    const float previous = watch.lastPushMps;
    const float size = pushAsked ? std::fmax(pushSize(toWorldFrame(car.axes, appliedLinearDv)), capturedPushMps) : 0.0f;
    watch.lastPushMps = size;
    // 7.
    if (!standsStill(watch, car)) {
        watch.pushSumMps = 0.0f;
        watch.stillTimeS = 0.0f;
        watch.referencePosition = car.position;
        return result;
    }
    // 8. The sum counts the pushes of earlier frames that found the car still.
    if (previous >= kCountedPushMps) watch.pushSumMps += previous;
    // 9.
    if (!(watch.pushSumMps > 0.0f)) return result;
    // 10.
    watch.stillTimeS += car.dt;
    if (watch.stillTimeS >= kStuckTimeS && watch.pushSumMps >= kStuckPushMps && watch.cooldownS == 0.0f) {
        result.release = true;
        clearAccumulator(forces);
        watch.cooldownS = kStuckCooldownS;
        TextBuilder line = result.line.builder();
        line.append("Unfreeze: a ").appendReal(watch.pushSumMps, 1).append(" m/s push in ");
        line.appendReal(watch.stillTimeS, 1).append(" s and the car did not move: FREEZE_CAR_POSITION false");
        clearSums(watch);
    }
    return result;
}
