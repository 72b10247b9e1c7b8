/*
 * Searches the world for the nearest car or ped and applies ragdolls and pushes to single peds.
 * Both searches run the same scan over a fixed array and differ in the position they measure and
 * the filter they apply. The ped natives note the request on the ped's record first and hand it to
 * the physical ragdoll or push only for a ped on foot.
 */
#include <cstddef>

#include "sim/native_bodies.h"

namespace sim::natives {
namespace {

// The handle of the nearest entity within `radius` [m] of `at` that `accept`
// lets through, 0 when none.
template <typename Entity, size_t Count, typename PositionOf, typename Accept>
uint32_t nearestWithin(const Entity (&entities)[Count], const Vec3& at, float radius, PositionOf positionOf,
                       Accept accept) {
    uint32_t best = 0;
    float bestDistance = radius * radius;
    for (const Entity& entity : entities) {
        if (!entity.exists || !accept(entity)) continue;
        const Vec3 d = positionOf(entity) - at;
        // Squared distances are compared, so no root is needed. A radius of 5 starts the limit at
        // 25, and a hit 3 m away lowers it to 9. An entity exactly on the radius still counts, and
        // of two equally near the later one wins.
        if (dot(d, d) <= bestDistance) {
            bestDistance = dot(d, d);
            best = entity.handle;
        }
    }
    return best;
}

}  // namespace

void getClosestCar(const NativeArgs& a) {
    const uint32_t best = nearestWithin(
        a.world.cars, a.vector(0), a.real(3), [](const Car& car) { return carOrigin(car); },
        [](const Car&) { return true; });
    a.resultInt(static_cast<int32_t>(best));
}

// Peds on foot only, and never the player.
void getClosestChar(const NativeArgs& a) {
    const uint32_t player = a.world.player.character;
    const uint32_t best = nearestWithin(
        a.world.peds, a.vector(0), a.real(3), [](const Ped& ped) { return ped.position; },
        [player](const Ped& ped) { return ped.car == 0 && ped.handle != player; });
    if (best) a.write<uint32_t>(6, best);
    a.resultBool(best != 0);
}

void switchPedToRagdoll(const NativeArgs& a) {
    Ped* ped = a.ped(0);
    if (ped) {
        ped->ragdollMs = a.integer(1);
        ++ped->ragdolls;
        // A seated ped gets the time and the count but no physical ragdoll; the result is still
        // true, as it only tells that the ped was found.
        if (ped->car == 0) ragdollPed(a.world, *ped, a.integer(1), a.integer(2));
    }
    a.resultBool(ped != nullptr);
}

void applyForceToPed(const NativeArgs& a) {
    Ped* ped = a.ped(0);
    if (!ped) return;
    if (!isFinite(a.vector(2)) || !isFinite(a.vector(5))) {
        a.misuse("push that is not finite");
        return;
    }
    ped->lastPush = a.vector(2);
    ++ped->pushes;
    if (a.integer(1) != 1) a.misuse("force type other than 1 (velocity change)");
    if (ped->car == 0) pushPedBy(a.world, *ped, a.vector(2));
}

}  // namespace sim::natives
