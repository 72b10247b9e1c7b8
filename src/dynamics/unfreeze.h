// The unfreeze watch: the game can hold a car frozen in place (a mission end
// with the player still in the car), and then the plug-in's pushes do
// nothing. With [Rules] Unfreeze on, a car is released with
// FREEZE_CAR_POSITION(car, false) at once when a mission has just ended
// while the player drives, and when the plug-in keeps pushing a grounded
// car that does not move at all. While such a car stands frozen, pushes are
// taken back from the accumulator instead of being sent.
#pragma once

#include <cstdint>

#include "base/text.h"
#include "base/vec3.h"

struct CarKinematics;
struct ForceAccumulator;
struct ForceResult;
struct Settings;

struct UnfreezeWatch {
    float cooldownS = 0.0f;   // [s] before a stuck release may happen again
    float lastPushMps = 0.0f; // [m/s] push size of the previous frame
    float pushSumMps = 0.0f;  // [m/s] pushes summed while the car stood still
    float stillTimeS = 0.0f;  // [s] spent still while pushes were summed
    Vec3 referencePosition;   // [m] world, where the car stood when last seen moving
};

// What the watch may act on this frame; the frame update fills it.
struct UnfreezeConditions {
    bool enabled = false;          // [Rules] Unfreeze on and the natives ready
    bool groupAvailable = false;   // the "unfreeze" feature group
    bool driving = false;          // the player drives the car
    bool harnessRunning = false;   // the test harness runs
    bool onMission = false;        // this tick's mission flag
    bool missionJustEnded = false; // the mission flag was set last tick and is clear now
    bool exitInProgress = false;
    bool controlLost = false;
    bool controlsTaken = false;    // this frame's controls came from the player
    bool forcesActive = false;
    bool boosting = false;         // the frame's boosting flag (a ground or flight boost, a dash, a trick's jet)
};

// Whether the frame asks for a push: boosting, or an upward request with
// frames left, or a carry-over longer than 0.001 m/s.
bool unfreezePushAsked(const UnfreezeConditions& conditions, const ForceAccumulator& forces);

// Just before applyForces: while the car stands frozen under pushes, the
// whole accumulator is taken back. Returns the captured push [m/s] (0 when
// nothing was captured).
float unfreezePushCapture(UnfreezeWatch& watch, const UnfreezeConditions& conditions, const CarKinematics& car,
                          ForceAccumulator& forces);

// What the guard after applyForces decided.
struct UnfreezeRelease {
    bool release = false;   // call FREEZE_CAR_POSITION(car, false) now
    bool missionEnd = false; // the release is the mission-end one
    FixedText<160> line;    // the event line, empty when nothing happened
};

// Just after applyForces, with whether this frame asked for a push, the
// linear change applyForces issued (car frame [m/s]; 0 when none) and the
// push captured before it. A stuck release also clears the accumulator.
UnfreezeRelease unfreezeGuardStep(UnfreezeWatch& watch, const UnfreezeConditions& conditions,
                                  const CarKinematics& car, bool pushAsked, const Vec3& appliedLinearDv,
                                  float capturedPushMps, ForceAccumulator& forces);

namespace unfreeze_text {
inline constexpr const char* kMissionEnded =
    "Unfreeze: mission ended with the player in the car, FREEZE_CAR_POSITION false";
}
