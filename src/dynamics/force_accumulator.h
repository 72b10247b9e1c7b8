// The frame's sum of every controller's velocity-change requests. Controllers
// add to it; applyForces (apply_forces.h) turns it into at most three pushes
// once per frame and empties the per-frame parts.
#pragma once

#include <cstdint>

#include "dynamics/car_axes.h"
#include "base/vec3.h"

// What one applyForces call did; also kept in the accumulator for the
// status report and the angular runaway guard.
struct ForceResult {
    int32_t pushes = 0;      // APPLY_FORCE_TO_CAR pushes issued: 0, 1, 2 or 3
    Vec3 appliedLinearDv;    // [m/s] car frame, the linear push
    Vec3 appliedAngularDv;   // [rad/s] car frame, what the couple turns
    float coupleForce = 0.0f;  // [m/s] size of each of the couple's two pushes
    bool clamped = false;    // a per-frame budget cut a request this frame
};

struct ForceAccumulator {
    Vec3 linearDv;              // [m/s] car frame, this frame's requests
    Vec3 angularDv;             // [rad/s] car frame (x pitch, y roll, z yaw)
    Vec3 carryOverDv;           // [m/s] world frame, fed in over the next frames as the budget allows
    float upwardRequestMps = 0.0f;  // [m/s] world upward speed the car must reach
    int32_t upwardFramesLeft = 0;   // frames the upward request may still take; 8 when made
    float verticalSpeedMps = 0.0f;  // [m/s] the car's world vertical speed, copied in before applyForces
    ForceResult last;               // the last applyForces result
    bool clamped = false;           // copied from last.clamped
};

// Frames over which one upward request is served at most.
constexpr int32_t kUpwardRequestFrames = 8;

// The adders ignore their input entirely when any component is not finite.
void addLinearLocal(ForceAccumulator& forces, float xMps, float yMps, float zMps);
// Adds a world-frame change, rotated into the car frame by `axes`.
void addLinearWorld(ForceAccumulator& forces, const Vec3& worldDvMps, const CarAxes& axes);
void addAngular(ForceAccumulator& forces, float pitchRadS, float rollRadS, float yawRadS);
// Adds a world-frame change that may exceed one frame's budget.
void addCarryOverWorld(ForceAccumulator& forces, const Vec3& worldDvMps);
// Asks that the car's world vertical speed reach `speedMps` (finite, above 0)
// within the next eight frames; a larger pending request wins.
void requestUpwardSpeed(ForceAccumulator& forces, float speedMps);

// Drops this frame's linear and angular requests; the upward request and the
// carry-over stay.
void clearFrameRequests(ForceAccumulator& forces);
// Drops everything, the upward request and the carry-over included (a drop,
// a new car, disarming).
void resetForceAccumulator(ForceAccumulator& forces);
