// Switches the turning couples off for 2 s when the car spins away or keeps
// turning against the couple it is given, so a wrong sign or inertia setting
// cannot wind the car up. Runs each frame while forces are active, after the
// controllers and before applyForces.
#pragma once

#include <cstdint>

#include "base/vec3.h"
#include "base/text.h"

struct CarKinematics;
struct ForceAccumulator;
struct PlatformServices;

struct AngularRunawayGuard {
    float couplesOffS = 0.0f;       // [s] while above 0 no couple is issued
    int32_t spinFrames = 0;         // successive frames above the spin limit with a couple asked or off
    int32_t againstFrames = 0;      // successive airborne frames turning against the last couple
    Vec3 previousAngularVelocity;   // [rad/s] car frame, last frame's measurement
    bool wasAirborne = false;       // the car was in the air last frame
};

// The guard's line, kept by the caller as the last warning for the status report.
using RunawayWarning = FixedText<160>;

// Steps 1 to 5 of the guard. While the couples are off it zeroes the
// frame's angular request. When it trips it writes the line to `warning`,
// logs it through `services` (when its log slot is set) and returns true.
// `commandedRadS` [rad/s] is the fastest turn the plug-in's own stunts ask
// for this frame (0 when none runs): the spin limit stays a margin above it,
// so a spin or flip the settings allow is never taken for a runaway.
bool angularRunawayGuardStep(AngularRunawayGuard& guard, const CarKinematics& kinematics,
                             ForceAccumulator& forces, const PlatformServices* services,
                             RunawayWarning& warning, float commandedRadS = 0.0f);
