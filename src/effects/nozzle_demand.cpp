/*
 * Works out how hard each nozzle blows in a frame and why, then turns a direction into the angles
 * an effect needs. nozzleDemands takes the boost, lift and lateral shares, adds the turn a
 * nozzle's own thrust would help with, and lets the one-side jet and the forced mask override the
 * result in that order. Every demand is computed afresh from the inputs, so no state is kept
 * between frames. effectRotation is separate and depends only on its two arguments.
 */
#include "effects/nozzle_demand.h"

#include <cmath>

#include "base/numeric.h"

namespace {

// The couple a nozzle's thrust makes about the centre of mass is counted
// against the applied turn per frame; 12 rad/s² of turn fills one nozzle.
constexpr float kCoupleFullScale = 12.0f;
// 6 m/s² of sideways change fills a lateral nozzle.
constexpr float kLateralFullScale = 6.0f;
// A shorter arm means the thrust passes almost through the centre of mass. Its direction would be
// rounding noise, so such a nozzle gets no couple.
constexpr float kMinTorqueArm = 0.001f;
constexpr float kMinReferenceS = 0.001f;

float clamp01(float v) { return clampFloat(v, 0.0f, 1.0f); }

// atan2 that gives 0 for (0, 0) whatever the signs of the zeros.
float angleOf(float y, float x) { return y == 0.0f && x == 0.0f ? 0.0f : atan2Rad(y, x); }

}  // namespace

const char* jetReasonWord(int32_t reason) {
    switch (reason) {
        case kJetReasonBoost: return "boost";
        case kJetReasonLift: return "lift";
        case kJetReasonCouple: return "couple";
        case kJetReasonLateral: return "lateral";
        case kJetReasonVent: return "vent";
        case kJetReasonM1: return "m1";
        default: return "?";
    }
}

void nozzleDemands(const Nozzle (&nozzles)[kNozzleCount], const Vec3& comOffset, const JetInputs& in,
                   NozzleDemand (&out)[kNozzleCount]) {
    const float ref = in.coupleRefS > kMinReferenceS ? in.coupleRefS : kMinReferenceS;
    for (int32_t n = 0; n < kNozzleCount; ++n) {
        const Nozzle& nozzle = nozzles[n];
        // Thrust pushes against the jet, hence the -1. The cross product is the axis this nozzle
        // turns the car about, and only its direction is used below, so a longer arm earns no
        // extra demand.
        const Vec3 arm = cross(nozzle.position - comOffset, nozzle.direction * -1.0f);
        float couple = 0.0f;
        if (vectorLength(arm) >= kMinTorqueArm) {
            // Dividing by the frame time turns a change into a rate: 0.1 rad/s about the axis in
            // 1/60 s is 6 rad/s², and 6 / 12 gives a couple of 0.5. A turn the other way counts as
            // 0.
            const float turn = dot(normalise(arm), in.angularDv) / ref;
            couple = (turn > 0.0f ? turn : 0.0f) / kCoupleFullScale;
        }
        NozzleDemand& d = out[n];
        switch (nozzle.type) {
            case kNozzleBoost:
                d = {clamp01(in.boostShare), kJetReasonBoost};
                break;
            case kNozzleLift:
                d = {clamp01(in.liftShare + couple), in.liftShare >= couple ? kJetReasonLift : kJetReasonCouple};
                break;
            default: {
                // The push is opposite to the jet: direction.x = 1 with a lateral change of -0.05
                // m/s in 1/60 s gives side = 3 and s = 0.5, while the nozzle facing the other way
                // gets 0.
                const float side = -nozzle.direction.x * in.lateralShare / ref;
                const float s = (side > 0.0f ? side : 0.0f) / kLateralFullScale;
                d = {clamp01(s + couple), s >= couple ? kJetReasonLateral : kJetReasonCouple};
                if (in.oneSideJet != 0) {
                    // The nozzle on the turning side blows away from it.
                    const bool onSide = nozzle.direction.x * static_cast<float>(in.oneSideJet) < 0.0f;
                    d = onSide ? NozzleDemand{d.demand > in.oneSideMinDemand ? d.demand : in.oneSideMinDemand,
                                              kJetReasonLateral}
                               : NozzleDemand{0.0f, kJetReasonNone};
                }
                break;
            }
        }
        // Applied last, so it also wins over the one-side jet. The demand is only ever raised, but
        // the reason is replaced even when the nozzle's own demand was already higher.
        if ((in.forcedMask & (1u << n)) != 0) {
            if (d.demand < in.forcedDemand) d.demand = in.forcedDemand;
            d.reason = in.forcedReason;
        }
    }
}

Vec3 effectRotation(const Vec3& direction, int32_t axis) {
    if (axis > 5 || axis < 0) axis = 4;
    Vec3 n = normalise(direction);
    if (axis == 1 || axis == 3 || axis == 5) n = n * -1.0f;
    float g = n.z < 1.0f ? n.z : 1.0f;
    float l = 0.0f;
    // Rounding can leave a normalised z just outside -1 ... 1. Clamping g and testing the radicand
    // keep the square root from seeing a negative number.
    if (n.z < -1.0f) {
        g = -1.0f;
    } else if (1.0f - g * g > 0.0f) {
        l = std::sqrt(1.0f - g * g);
    }
    Vec3 r;
    if (axis <= 1) {
        r = {angleOf(g, l), 0.0f, angleOf(-n.x, n.y)};
    } else if (axis <= 3) {
        const float m = angleOf(l, g);
        // For a direction along z the sine is about 0 and the heading is undefined, so it is set
        // to 0 instead of following noise in x and y.
        r = {m, 0.0f, std::fabs(std::sin(m)) >= 1e-4f ? angleOf(n.x, -n.y) : 0.0f};
    } else {
        r = {0.0f, -angleOf(g, l), angleOf(n.y, n.x)};
    }
    return r * kDegPerRad;
}
