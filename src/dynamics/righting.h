// Self-righting: a car on its roof or side that stays nearly still pops up
// and is levelled back onto its wheels; when that fails, a last resort sets
// its orientation directly, keeping its heading, but only once the game's
// quaternion convention has been confirmed for this car.
#pragma once

#include <cstdint>

#include "base/text.h"
#include "dynamics/car_axes.h"
#include "dynamics/flight_state.h"

// Quaternion (x, y, z, w), the vector part first.
struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
};

// How the game's GET/SET_VEHICLE_QUATERNION relate to the car's axes.
enum QuaternionConvention : int32_t {
    kConventionUnconfirmed = 0,  // not decided yet
    kConventionSame = 1,         // the rotation carrying the world axes onto the car's
    kConventionConjugate = 2,    // its conjugate
    kConventionDifferent = 3,    // neither: the last resort stays off
};

constexpr float kConventionCheckPeriodS = 1.0f;  // [s] between two checks while undecided

// One per car session; a new session starts unconfirmed.
struct QuaternionCheck {
    int32_t convention = kConventionUnconfirmed;  // QuaternionConvention
    float checkTimerS = 0.0f;                     // [s] to the next check while undecided
    bool sameOrConjugate = false;  // the last check could not tell the two apart (a level car facing
                                   // north or south, a car flat on its roof), but it is one of them
    bool verifyPending = false;    // a last resort was set as the same convention: checked on the next frame
    Vec3 keptForward;              // the forward axis whose heading that last resort keeps
};

// Tipped (up.z below this) and slow (planar speed below 3 m/s) long enough: righting starts.
constexpr float kRightingTippedUpZ = 0.5f;
constexpr float kRightingSlowMps = 3.0f;

// Every frame of the flight controller while the systems are armed: the
// righting timer while no maneuver runs, the start (upward request, the
// self-righting event) once it reaches [Flips] RightingDelay, and the
// righting phase (the levelling couple, success or the time-out that may
// raise the last-resort event). `suppressed` holds the timer at 0.
void rightingStep(FlightState& state, FlightInputs& inputs, bool suppressed);

// The rotation that carries the world x, y, z axes onto right, forward, up,
// by the standard conversion from a rotation matrix.
Quaternion quaternionFromAxes(const CarAxes& axes);

struct ConventionVerdict {
    int32_t convention = kConventionUnconfirmed;  // the decision; unconfirmed when it cannot tell
    float dot = 0.0f;                             // |qa . qn|
    float dotConjugate = 0.0f;                    // |qa . conj(qn)|
    bool sameOrConjugate = false;                 // undecided, but the game's quaternion is one of the two
};

// Compares the quaternion built from the axes (qa) with the game's (qn).
// `nativeLengthSquared` is |qn|^2 as the check takes it (1 when the native
// is missing).
ConventionVerdict decideConvention(const Quaternion& qa, const Quaternion& qn, float nativeLengthSquared);

// "Quaternion check: native=(...) axes=(...) |dot|=... |dot conj|=..." and
// the verdict's text; nothing for an undecided check.
void formatConventionLine(const Quaternion& qn, const Quaternion& qa, const ConventionVerdict& verdict,
                          TextBuilder& out);

// The upright quaternion with the car's heading kept, as the convention
// wants it passed to SET_VEHICLE_QUATERNION (same or conjugate only).
Quaternion uprightKeepingHeading(const Vec3& forward, int32_t convention);

namespace righting_text {
inline constexpr const char* kLastResortDone = "Self-righting: last resort SET_VEHICLE_QUATERNION (heading kept)";
inline constexpr const char* kLastResortDiffers = "Self-righting: last resort skipped (quaternion convention differs)";
inline constexpr const char* kLastResortUnconfirmed =
    "Self-righting: last resort skipped (quaternion convention not confirmed yet)";
inline constexpr const char* kLastResortUndecided =
    "Self-righting: last resort SET_VEHICLE_QUATERNION; quaternion convention undecided on the roof, checked "
    "again on the upright car";
}  // namespace righting_text

// The line of the last resort for a convention state.
const char* lastResortLine(int32_t convention);
