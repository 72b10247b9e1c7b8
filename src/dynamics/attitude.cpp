/*
 * Works out the velocity changes that level, tilt, steer or freely rotate the car and adds them to
 * the frame's shared ForceAccumulator. attitudeCouple is the common core: it compares the roof
 * direction with a wanted one and returns a pitch and roll change, which levelHold requests with
 * zero angles and guidedHover with angles derived from a wanted acceleration. manualRates bypasses
 * it, steers rotation rates from the stick and then calls manualPush. The amounts are for one
 * frame of length car.dt, so calling a function twice in a frame adds its share twice.
 */
#include "dynamics/attitude.h"

#include <cmath>

#include "config/settings.h"
#include "dynamics/force_accumulator.h"
#include "dynamics/kinematics.h"
#include "base/numeric.h"

namespace {


// The car's heading as a horizontal unit vector: its nose, or, with the
// nose almost vertical, where its roof leans away from, else world y.
Vec3 attitudeHeading(const CarAxes& axes) {
    const Vec3 nose{axes.forward.x, axes.forward.y, 0.0f};
    if (vectorLength(nose) >= 0.2f) return normalise(nose);
    // Pitching up past vertical leans the roof backward, pitching down leans it forward, so the
    // sign flips with the nose. Nose (0, 0, 1) with roof (0, -1, 0) gives heading (0, 1, 0), as
    // does nose (0, 0, -1) with roof (0, 1, 0).
    const float noseSign = axes.forward.z < 0.0f ? -1.0f : 1.0f;
    const Vec3 roof{-axes.up.x * noseSign, -axes.up.y * noseSign, 0.0f};
    if (vectorLength(roof) >= 0.001f) return normalise(roof);
    return {0.0f, 1.0f, 0.0f};
}

}  // namespace

float stickExpo(const Settings& settings) { return clampFloat(settings.flight.stickExpo, 0.0f, 1.0f); }

AttitudeChange attitudeCouple(const CarKinematics& car, float bankDeg, float pitchDeg, float kp,
                              float kd) {
    const CarAxes& axes = car.axes;
    const Vec3& omega = car.angularVelocity;
    const float dt = car.dt;
    // 1. Heading and its clockwise perpendicular.
    const Vec3 heading = attitudeHeading(axes);
    const Vec3 headingRight{heading.y, -heading.x, 0.0f};
    // 2. World up tilted by the pitch about headingRight, then by the bank
    //    about the tilted heading (whose cross with the tilted up is headingRight).
    const float pitchRad = pitchDeg * kRadPerDeg;
    const float bankRad = bankDeg * kRadPerDeg;
    // Positive pitch raises the nose, so the roof leans back, against the heading; positive bank
    // leans it to the right. Both terms stay perpendicular to headingRight, which keeps target a
    // unit vector.
    const Vec3 pitchedUp = Vec3{0.0f, 0.0f, std::cos(pitchRad)} - heading * std::sin(pitchRad);
    const Vec3 target = pitchedUp * std::cos(bankRad) + headingRight * std::sin(bankRad);
    // 3. Error axis and angle.
    const Vec3 axis = cross(axes.up, target);
    const float axisLength = vectorLength(axis);
    const float alignment = dot(axes.up, target);
    // atan2 covers the whole range from 0 to pi, so an error past 90 degrees is not mistaken for a
    // small one.
    const float angle = std::atan2(axisLength, alignment);
    Vec3 n;
    if (axisLength < 1e-4f) {
        if (alignment > 0.0f) return {-kd * dt * omega.x, -kd * dt * omega.y};
        n = axes.forward;  // upside down: roll over
    } else {
        n = axis * (1.0f / axisLength);
    }
    // 4. The error seen about the car's pitch and roll axes.
    const float pitchError = dot(n, axes.right) * angle;
    const float rollError = dot(n, axes.forward) * angle;
    // Capped at 1 so that a long frame can at most cancel the current rate, not reverse it.
    const float damping = std::fmin(1.0f, kd * dt);
    return {pitchError * kp * dt - damping * omega.x, rollError * kp * dt - damping * omega.y};
}

void addLimitedAngular(ForceAccumulator& forces, float pitchRadS, float rollRadS, float yawRadS,
                       float dt) {
    // One limit covers the three axes together, so a large demand about one axis leaves less for
    // the others.
    const Vec3 change = limitLength({pitchRadS, rollRadS, yawRadS}, kAttitudeMaxRadSPerS * dt);
    addAngular(forces, change.x, change.y, change.z);
}

bool stickOwnsYaw(const FlightState& state) { return !state.spin.running; }

void levelHold(const FlightState& state, FlightInputs& inputs, float yawRateRadS) {
    const CarKinematics& car = *inputs.car;
    const Settings& settings = *inputs.settings;
    const AttitudeChange level = attitudeCouple(car, 0.0f, 0.0f, settings.flight.attKp, settings.flight.attKd);
    const float yaw = stickOwnsYaw(state)
                          ? (yawRateRadS - car.angularVelocity.z) * smoothingFactor(car.dt, 0.12f)
                          : 0.0f;
    addLimitedAngular(*inputs.forces, level.pitchRadS, level.rollRadS, yaw, car.dt);
}

GuidedHoverResult guidedHover(const GuidedHoverTuning& tuning, const CarKinematics& car,
                              const Settings& settings, ForceAccumulator& forces,
                              float targetClimbMps, float targetHeadingRad, float authority,
                              float desiredAccelXMps2, float desiredAccelYMps2, bool steerToHeading) {
    GuidedHoverResult result;
    const CarAxes& axes = car.axes;
    const float dt = car.dt;
    const float accelLimit = tuning.accelLimitMps2 * authority;
    const float yawRateLimit = tuning.yawRateMaxRadS * authority;
    // 1. Lift.
    if (axes.up.z > 0.25f) {
        const float liftMax = kGravity * tuning.liftMaxG;
        float lift = clampFloat((targetClimbMps - car.worldVelocity.z) / 0.3f + kGravity, 0.0f, liftMax);
        // Lift acts along the roof, so a tilted car needs more of it to hold height: at up.z =
        // 0.8, hovering takes 1 / 0.8 = 1.25 g. The 0.5 floor and the second cap bound this when
        // the tilt is steep.
        lift = std::fmin(lift / std::fmax(axes.up.z, 0.5f), liftMax);
        addLinearLocal(forces, 0.0f, 0.0f, lift * dt);
        result.liftShare = clampFloat(lift / kGravity * 0.55f, 0.0f, 1.0f);
    }
    // 2. Heading and the split of the desired acceleration.
    Vec3 heading = horizontal(axes.forward);
    heading = vectorLength(heading) < 0.2f ? Vec3{0.0f, 1.0f, 0.0f} : normalise(heading);
    float along = desiredAccelXMps2 * heading.x + desiredAccelYMps2 * heading.y;
    const float side = desiredAccelXMps2 * heading.y - desiredAccelYMps2 * heading.x;
    // 3. Push forward, or pitch up to brake.
    float pitchDeg = 0.0f;
    if (along > 0.0f) {
        along = std::fmin(along, accelLimit);
        addLinearWorld(forces, heading * (along * dt), axes);
        // Measured against the limit before authority is applied, so at authority 0.5 the share
        // reaches 0.5 at most.
        result.pushShare = tuning.accelLimitMps2 > 0.0f ? clampFloat(along / tuning.accelLimitMps2, 0.0f, 1.0f) : 0.0f;
    } else {
        // Braking comes from leaning the lift backward, with the angle taken as acceleration over
        // gravity in radians: slowing at 0.2 g asks for about 11.5 degrees.
        pitchDeg = std::fmin(tuning.tiltMaxDeg, -along / kGravity * 57.29578f);
    }
    // 4. Bank into the sideways acceleration.
    const float bankDeg = clampFloat(side / kGravity * 57.29578f, -tuning.tiltMaxDeg, tuning.tiltMaxDeg);
    const AttitudeChange tilt = attitudeCouple(car, bankDeg, pitchDeg, settings.flight.attKp, settings.flight.attKd);
    // 5. Yaw.
    const float yawGain = std::fmin(1.0f, settings.flight.yawGain * dt);
    float yaw = -car.angularVelocity.z * yawGain * 0.5f;
    if (steerToHeading) {
        // remainder wraps the difference into -pi to pi, so the car turns the short way: a target
        // of 170 degrees from a heading of -170 gives -20, not 340. An infinite or NaN target
        // fails the next test and leaves only yaw damping.
        const float error = std::remainder(targetHeadingRad - std::atan2(heading.y, heading.x), 2.0f * kPi);
        if (std::isfinite(error)) {
            const float rateTarget = clampFloat(2.0f * error, -yawRateLimit, yawRateLimit);
            yaw = (rateTarget - car.angularVelocity.z) * yawGain;
            result.turning = std::fabs(rateTarget) > 0.15f;
        } else {
            yaw = -car.angularVelocity.z * yawGain;
        }
    }
    // 6.
    addAngular(forces, tilt.pitchRadS, tilt.rollRadS, yaw);
    return result;
}

void manualRates(FlightState& state, FlightInputs& inputs) {
    const CarKinematics& car = *inputs.car;
    const Settings& settings = *inputs.settings;
    const FlightControls& controls = inputs.controls;
    const float expo = stickExpo(settings);
    // Negated because pushing the stick forward lowers the nose. The targets are rates, not
    // angles, so nothing here levels the car.
    const float pitchTarget = -shapedStick(controls.stickY, expo) * settings.acro.pitchRateDeg * kRadPerDeg;
    const float rollTarget = shapedStick(controls.stickX, expo) * settings.acro.rollRateDeg * kRadPerDeg;
    const float follow = smoothingFactor(car.dt, 0.06f);
    const Vec3& omega = car.angularVelocity;
    const float yaw = stickOwnsYaw(state) ? -omega.z * follow : 0.0f;
    addLimitedAngular(*inputs.forces, (pitchTarget - omega.x) * follow, (rollTarget - omega.y) * follow, yaw,
                      car.dt);
    manualPush(state, inputs);
}

void manualPush(FlightState& state, FlightInputs& inputs) {
    const Settings& settings = *inputs.settings;
    if (!(settings.flight.manualPush > 0.0f)) return;
    const CarKinematics& car = *inputs.car;
    const CarAxes& axes = car.axes;
    const Vec3 nose = horizontal(axes.forward);
    Vec3 direction;
    // The direction is refreshed only while the car is roughly upright. During a flip the
    // remembered one is used, so the push does not reverse when the nose passes the vertical.
    if (axes.up.z > 0.5f && vectorLength(nose) > 0.5f) {
        direction = normalise(nose);
        state.manualPushDirection = direction;
        state.hasManualPushDirection = true;
    } else if (state.hasManualPushDirection) {
        direction = state.manualPushDirection;
    } else {
        // The horizontal perpendicular of the right axis, ahead of the car.
        const Vec3 ahead{-axes.right.y, axes.right.x, 0.0f};
        // Pitching leaves the right axis alone, so this works with the nose straight up; with the
        // car on its side the axis is near vertical and no push is made.
        if (!(vectorLength(ahead) > 0.3f)) return;
        direction = normalise(ahead);
    }
    const float push = std::fmax(inputs.controls.stickY, 0.0f) * settings.flight.manualPush;
    addLinearWorld(*inputs.forces, direction * (push * car.dt), axes);
    const float share = std::fmin(push / std::fmax(settings.flight.thrust, 1.0f), 1.0f);
    // Only raises the display, so a larger share already stored there is kept.
    state.throttleDisplay = std::fmax(state.throttleDisplay, share);
}
