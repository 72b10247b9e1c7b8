/*
 * Moves pedestrians on foot under pushes and gravity and keeps track of who is knocked down.
 * ragdollPed and pushPedBy only change the PedMotion stored for a ped; stepPedMotion later turns
 * that into movement, friction and getting up.
 */
#include "sim/ped_motion.h"

#include <cmath>
#include <cstddef>

#include "sim/terrain.h"
#include "sim/world.h"

namespace sim {
namespace {

constexpr float kStandingShare = 0.2f;    // a standing pedestrian braces against a push
constexpr float kSlideFrictionMps2 = 6.0f;  // a body sliding on the ground
constexpr float kRestSpeedMps = 0.05f;

// Motion is stored in an array parallel to world.peds, and the slot comes from the ped's address.
// The ped therefore has to be the element of world.peds itself, not a copy.
uint32_t slotOf(const World& world, const Ped& ped) {
    const std::ptrdiff_t index = &ped - world.peds;
    return index >= 0 && index < static_cast<std::ptrdiff_t>(kMaxPeds) ? static_cast<uint32_t>(index) : 0;
}

}  // namespace

PedMotion& pedMotionOf(World& world, const Ped& ped) { return world.pedMotion[slotOf(world, ped)]; }
const PedMotion& pedMotionOf(const World& world, const Ped& ped) { return world.pedMotion[slotOf(world, ped)]; }

void ragdollPed(World& world, Ped& ped, int32_t minMs, int32_t maxMs) {
    PedMotion& motion = pedMotionOf(world, ped);
    // A ped that is already down is not counted as falling again.
    if (!motion.down) ++motion.falls;
    motion.down = true;
    const float forS = static_cast<float>(maxMs > minMs ? maxMs : minMs) / 1000.0f;
    // A new ragdoll can lengthen the time on the ground but not shorten it: with 4 s left, a call
    // for 1000 to 3000 ms leaves 4 s.
    motion.downLeftS = forS > motion.downLeftS ? forS : motion.downLeftS;
}

void pushPedBy(World& world, Ped& ped, const Vec3& dvMps) {
    PedMotion& motion = pedMotionOf(world, ped);
    motion.velocity += motion.down ? dvMps : dvMps * kStandingShare;
}

void stepPedMotion(World& world, float dtS) {
    for (Ped& ped : world.peds) {
        // A ped in a car is left out, and its stored motion stays as it was.
        if (!ped.exists || ped.car != 0) continue;
        PedMotion& motion = pedMotionOf(world, ped);
        const float ground = groundHeight(world.terrain, ped.position.x, ped.position.y, nullptr);
        // Upward speed counts as airborne even at ground level, so gravity already acts in the
        // frame of the push. The 1 cm margin absorbs small height differences.
        const bool airborne = ped.position.z > ground + 0.01f || motion.velocity.z > 0.0f;
        if (airborne) motion.velocity.z -= kGravityMps2 * dtS;
        ped.position += motion.velocity * dtS;
        if (ped.position.z <= ground) {
            ped.position.z = ground;
            if (motion.velocity.z < 0.0f) motion.velocity.z = 0.0f;
            // Sliding along the ground slows the body down.
            const float planar = std::sqrt(motion.velocity.x * motion.velocity.x + motion.velocity.y * motion.velocity.y);
            // Friction takes a fixed speed per second, whatever the direction: at 2 m/s and a 0.1
            // s step, 0.6 m/s is lost and the factor is 0.7. Speeds at or below the loss become
            // zero, which prevents sliding backwards and a division by zero.
            const float slower = planar > kSlideFrictionMps2 * dtS ? (planar - kSlideFrictionMps2 * dtS) / planar : 0.0f;
            motion.velocity.x *= slower;
            motion.velocity.y *= slower;
        }
        if (!motion.down) continue;
        motion.downLeftS -= dtS;
        const bool atRest = std::sqrt(dot(motion.velocity, motion.velocity)) < kRestSpeedMps;
        // The time runs on while the body slides, so a ped still moving when it runs out stays
        // down until it is slow enough.
        if (motion.downLeftS <= 0.0f && atRest) {
            motion.down = false;
            motion.downLeftS = 0.0f;
            ++motion.getUps;
        }
    }
}

}  // namespace sim
