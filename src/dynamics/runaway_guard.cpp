#include "dynamics/runaway_guard.h"

#include "dynamics/force_accumulator.h"
#include "dynamics/kinematics.h"
#include "base/numeric.h"
#include "base/platform_services.h"

namespace {

constexpr float kSpinRadS = 20.0f;        // [rad/s] the spin limit while no fast stunt is commanded
// A commanded turn overshoots its target a little while the rate control
// catches up; the spin limit keeps this share above the commanded peak.
constexpr float kCommandedMargin = 1.25f;
constexpr float kCouplesOffS = 2.0f;      // [s] how long a trip switches the couples off
constexpr float kStillSpinningS = 0.5f;   // [s] the timer's floor while the car still spins
constexpr float kAskedRadS = 1e-4f;       // [rad/s] an angular request at least this big counts

constexpr const char* kRunawayPrefix = "Angular runaway: ";
constexpr const char* kRunawaySpinning = "spinning";
constexpr const char* kRunawayAgainst = "the car turned against the couple";
constexpr const char* kRunawaySpinLead = " (spin ";
constexpr const char* kRunawaySuffix =
    " rad/s); couples off for 2 s. Check the T2 yaw gain sign and InertiaK2";

void buildWarning(RunawayWarning& warning, int32_t againstFrames, float angularSpeed) {
    TextBuilder line = warning.builder();
    line.append(kRunawayPrefix)
        .append(againstFrames <= 1 ? kRunawaySpinning : kRunawayAgainst)
        .append(kRunawaySpinLead)
        .appendReal(angularSpeed, 1)
        .append(kRunawaySuffix);
}

}  // namespace

bool angularRunawayGuardStep(AngularRunawayGuard& guard, const CarKinematics& kinematics,
                             ForceAccumulator& forces, const PlatformServices* services,
                             RunawayWarning& warning, float commandedRadS) {
    const bool airborne = kinematics.inAir;
    const float angularSpeed = kinematics.angularSpeed;
    const float commandedLimit = commandedRadS * kCommandedMargin;
    const float spinLimitRadS = commandedLimit > kSpinRadS ? commandedLimit : kSpinRadS;

    // 1. Against: the car's rate moved opposite to last frame's couple.
    if (airborne && guard.wasAirborne) {
        const Vec3& applied = forces.last.appliedAngularDv;
        const float appliedSquared = dot(applied, applied);
        const Vec3 rateChange = kinematics.angularVelocity - guard.previousAngularVelocity;
        if (appliedSquared > 1.0f && dot(rateChange, applied) < -0.5f * appliedSquared) {
            ++guard.againstFrames;
        } else {
            guard.againstFrames = 0;
        }
    } else {
        guard.againstFrames = 0;
    }

    // 2. Spin: fast turning while a couple is asked for, or while they are off.
    if (angularSpeed > spinLimitRadS) {
        if (vectorLength(forces.angularDv) > kAskedRadS || guard.couplesOffS > 0.0f) {
            ++guard.spinFrames;
        }
    } else {
        guard.spinFrames = 0;
    }

    // 3. Trip.
    bool tripped = false;
    if (guard.couplesOffS <= 0.0f && (guard.spinFrames > 2 || guard.againstFrames >= 2)) {
        guard.couplesOffS = kCouplesOffS;
        buildWarning(warning, guard.againstFrames, angularSpeed);
        if (services != nullptr && services->log != nullptr) services->log(warning.c_str());
        tripped = true;
    }

    // 4. Couples off.
    if (guard.couplesOffS > 0.0f) {
        forces.angularDv = Vec3{};
        guard.couplesOffS -= kinematics.dt;
        if (angularSpeed > spinLimitRadS && guard.couplesOffS < kStillSpinningS) {
            guard.couplesOffS = kStillSpinningS;
        }
    }

    // 5.
    guard.previousAngularVelocity = kinematics.angularVelocity;
    guard.wasAirborne = airborne;
    return tripped;
}
