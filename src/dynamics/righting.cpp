/*
 * Counts how long the car lies tipped and nearly still, then runs the righting phase, whose
 * angular and upward requests go to the force accumulator and whose outcome goes to the events.
 * The timer, maneuver and phase time live in FlightState and carry over between frames, so
 * rightingStep has to run each frame. The quaternion functions hold no state: the axes become a
 * quaternion, its comparison with the game's yields a convention, and that convention shapes the
 * upright quaternion and the log lines.
 */
#include "dynamics/righting.h"

#include <cmath>

#include "base/numeric.h"
#include "config/settings.h"
#include "dynamics/attitude.h"
#include "dynamics/force_accumulator.h"
#include "dynamics/kinematics.h"

namespace {

constexpr float kRightingMinS = 0.3f;        // [s] a righting is never over sooner
constexpr float kRightedUpZ = 0.8f;          // up.z of a car back on its wheels
constexpr float kLastResortBelowUpZ = 0.7f;  // a timed-out righting this far over asks for the last resort
constexpr float kDecidedDot = 0.99f;         // |dot| of two quaternions that describe one rotation
constexpr float kUnitLengthLow = 0.9f;       // |qn|^2 of a rotation quaternion
constexpr float kUnitLengthHigh = 1.1f;

void startRighting(FlightState& state, FlightInputs& inputs) {
    const Settings& settings = *inputs.settings;
    if (settings.flips.rightingUpDv > 0.0f) requestUpwardSpeed(*inputs.forces, settings.flips.rightingUpDv);
    state.maneuver = kManeuverRighting;
    // The starting frame counts as part of the phase, though the first couple comes only with the
    // next rightingStep.
    state.flip.phaseTimeS = inputs.car->dt;
    state.flip.largestTiltDeg = tiltDegrees(inputs.car->axes.up.z);
    state.rightingTimerS = 0.0f;
    inputs.events->selfRighting = true;
}

// The levelling couple of a flip's end, until the car stands or time runs out.
void rightingPhase(FlightState& state, FlightInputs& inputs) {
    const Settings& settings = *inputs.settings;
    const CarKinematics& car = *inputs.car;
    FlipState& flip = state.flip;
    const AttitudeChange level = attitudeCouple(car, 0.0f, 0.0f, settings.flight.attKp, settings.flight.attKd);
    // Yaw is only damped, since a righted car may face any way. The cap at 1 means that even a
    // long frame removes no more than half the yaw rate and cannot reverse it.
    const float yaw = -0.5f * std::fmin(1.0f, settings.flight.attKd * car.dt) * car.angularVelocity.z;
    addAngular(*inputs.forces, level.pitchRadS, level.rollRadS, yaw);
    flip.phaseTimeS += car.dt;
    flip.largestTiltDeg = std::fmax(flip.largestTiltDeg, tiltDegrees(car.axes.up.z));
    if (flip.phaseTimeS > kRightingMinS && !car.inAir && car.axes.up.z > kRightedUpZ) {
        state.maneuver = kManeuverNone;
        return;
    }
    // Timing out frees the maneuver in every case. A car left with up.z from 0.7 to 0.8 gets no
    // last resort, and one still below the tipped limit must wait the whole delay again, as the
    // timer restarted from 0.
    if (flip.phaseTimeS > settings.flips.rightingTimeout) {
        state.maneuver = kManeuverNone;
        if (car.axes.up.z < kLastResortBelowUpZ && settings.flips.lastResortQuaternion) {
            inputs.events->lastResortRequest = true;
        }
    }
}

float dotQ(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

void appendQuaternion(TextBuilder& out, const Quaternion& q) {
    out.append("(").appendReal(q.x, 3).append(",").appendReal(q.y, 3).append(",").appendReal(q.z, 3);
    out.append(",").appendReal(q.w, 3).append(")");
}

}  // namespace

// A righting under way is served first, so `suppressed` can prevent a start but does not interrupt
// one that is running.
void rightingStep(FlightState& state, FlightInputs& inputs, bool suppressed) {
    const CarKinematics& car = *inputs.car;
    if (state.maneuver == kManeuverRighting) {
        rightingPhase(state, inputs);
        return;
    }
    if (state.maneuver != kManeuverNone) {
        state.rightingTimerS = 0.0f;
        return;
    }
    const bool tipped = car.axes.up.z < kRightingTippedUpZ;
    const bool slow = car.planarSpeed < kRightingSlowMps;
    if (!tipped || !slow || suppressed) {
        state.rightingTimerS = 0.0f;
        return;
    }
    state.rightingTimerS += car.dt;
    if (state.rightingTimerS >= inputs.settings->flips.rightingDelay) startRighting(state, inputs);
}

Quaternion quaternionFromAxes(const CarAxes& axes) {
    // Columns of the rotation matrix are the images of the world axes:
    // m[row][col], col 0 = right, col 1 = forward, col 2 = up.
    const float m00 = axes.right.x, m01 = axes.forward.x, m02 = axes.up.x;
    const float m10 = axes.right.y, m11 = axes.forward.y, m12 = axes.up.y;
    const float m20 = axes.right.z, m21 = axes.forward.z, m22 = axes.up.z;
    const float trace = m00 + m11 + m22;
    Quaternion q;
    if (trace > 0.0f) {
        // A trace above 0 means w is larger than 0.5 in size, so s exceeds 2 and the divisions are
        // well conditioned.
        const float s = std::sqrt(trace + 1.0f) * 2.0f;  // 4w
        q.w = 0.25f * s;
        q.x = (m21 - m12) / s;
        q.y = (m02 - m20) / s;
        q.z = (m10 - m01) / s;
    } else if (m00 > m11 && m00 > m22) {
        // At a half turn w is 0 and cannot be the divisor, so the largest diagonal element picks
        // the largest of x, y and z instead.
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;  // 4x
        q.w = (m21 - m12) / s;
        q.x = 0.25f * s;
        q.y = (m01 + m10) / s;
        q.z = (m02 + m20) / s;
    } else if (m11 > m22) {
        // A car rolled onto its roof facing north has the diagonal -1, 1, -1: s is 4, y is 1 and
        // the rest are 0.
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;  // 4y
        q.w = (m02 - m20) / s;
        q.x = (m01 + m10) / s;
        q.y = 0.25f * s;
        q.z = (m12 + m21) / s;
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;  // 4z
        q.w = (m10 - m01) / s;
        q.x = (m02 + m20) / s;
        q.y = (m12 + m21) / s;
        q.z = 0.25f * s;
    }
    return q;
}

// The absolute values are needed because q and -q describe the same rotation. Example: heading 90
// degrees left, qa is (0, 0, 0.707, 0.707); a qn of (0, 0, -0.707, 0.707) gives dot 0 and
// dotConjugate 1, hence conjugate.
ConventionVerdict decideConvention(const Quaternion& qa, const Quaternion& qn, float nativeLengthSquared) {
    ConventionVerdict verdict;
    verdict.dot = std::fabs(dotQ(qa, qn));
    verdict.dotConjugate = std::fabs(-qa.x * qn.x - qa.y * qn.y - qa.z * qn.z + qa.w * qn.w);
    if (!std::isfinite(verdict.dot) || !std::isfinite(verdict.dotConjugate) || !std::isfinite(nativeLengthSquared)) {
        return verdict;  // undecided
    }
    if (nativeLengthSquared < kUnitLengthLow || nativeLengthSquared > kUnitLengthHigh) {
        verdict.convention = kConventionDifferent;
    } else if (verdict.dot > kDecidedDot) {
        // A rotation that equals its own conjugate (a car standing level
        // facing north or south, a car flat on its roof: a half turn) looks
        // the same both ways: undecided until the car is tilted or turned.
        verdict.sameOrConjugate = verdict.dotConjugate > kDecidedDot;
        // For a level car with matching quaternions dotConjugate is the cosine of the heading, so
        // within about 8 degrees of north it stays undecided.
        verdict.convention = verdict.sameOrConjugate ? kConventionUnconfirmed : kConventionSame;
    } else if (verdict.dotConjugate > kDecidedDot) {
        verdict.convention = kConventionConjugate;
    } else {
        verdict.convention = kConventionDifferent;
    }
    return verdict;
}

// Takes the game's quaternion first, the reverse of decideConvention; both have one type, so a
// swap would compile.
void formatConventionLine(const Quaternion& qn, const Quaternion& qa, const ConventionVerdict& verdict,
                          TextBuilder& out) {
    const char* text = verdict.convention == kConventionSame ? " same convention"
                       : verdict.convention == kConventionConjugate
                           ? " conjugate convention (heading sign flipped for the last resort)"
                       : verdict.convention == kConventionDifferent
                           ? " DIFFERENT convention: the last-resort SET_VEHICLE_QUATERNION is off"
                           : nullptr;
    if (text == nullptr) return;
    out.append("Quaternion check: native=");
    appendQuaternion(out, qn);
    out.append(" axes=");
    appendQuaternion(out, qa);
    out.append(" |dot|=").appendReal(verdict.dot, 3).append(" |dot conj|=").appendReal(verdict.dotConjugate, 3);
    out.append(text);
}

// Heading is 0 along +y and grows counterclockwise: forward (-1, 0) gives 90 degrees, so z and w
// are both 0.707.
Quaternion uprightKeepingHeading(const Vec3& forward, int32_t convention) {
    const float heading = std::atan2(-forward.x, forward.y);
    float half = 0.5f * heading;
    // Conjugating a turn about z flips only z, which negating the half angle does, as the cosine
    // is unchanged.
    if (convention == kConventionConjugate) half = -half;
    return Quaternion{0.0f, 0.0f, std::sin(half), std::cos(half)};
}

const char* lastResortLine(int32_t convention) {
    if (convention == kConventionSame || convention == kConventionConjugate) return righting_text::kLastResortDone;
    if (convention == kConventionDifferent) return righting_text::kLastResortDiffers;
    return righting_text::kLastResortUnconfirmed;
}
