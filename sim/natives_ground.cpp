/*
 * Tells what occupies a box and where water, ground and road nodes lie. Cars and peds are reduced
 * to boxes along the world axes, while the other questions go to the world's terrain. Out values
 * are written only when something was found.
 */
#include <cmath>

#include "sim/native_bodies.h"

namespace sim::natives {
namespace {

bool overlaps(const Vec3& lowA, const Vec3& highA, const Vec3& lowB, const Vec3& highB) {
    // The boxes must overlap on all three axes. The comparisons are strict, so boxes that only
    // touch, such as 0 to 1 and 1 to 2, do not count.
    return lowA.x < highB.x && lowB.x < highA.x && lowA.y < highB.y && lowB.y < highA.y && lowA.z < highB.z &&
           lowB.z < highA.z;
}

void carBounds(const Car& car, Vec3* low, Vec3* high) {
    const Vec3 e = car.params.bodyHalfExtents;
    const Vec3 centre = carToWorld(car, car.params.bodyCentre);
    const Vec3 r = carRight(car), f = carForward(car), u = carUp(car);
    // Each world axis adds up the half extents, weighted by how far the car's axes point along it.
    // A level car with half extents 1 and 2, turned by 45 degrees, reaches 0.71 + 1.41 = 2.12
    // along x and y. The box is thus larger than the turned body.
    const Vec3 reach{std::fabs(r.x) * e.x + std::fabs(f.x) * e.y + std::fabs(u.x) * e.z,
                     std::fabs(r.y) * e.x + std::fabs(f.y) * e.y + std::fabs(u.y) * e.z,
                     std::fabs(r.z) * e.x + std::fabs(f.z) * e.y + std::fabs(u.z) * e.z};
    *low = centre - reach;
    *high = centre + reach;
}

bool anyCarIn(const World& world, const Vec3& low, const Vec3& high) {
    for (const Car& car : world.cars) {
        if (!car.exists) continue;
        Vec3 carLow, carHigh;
        carBounds(car, &carLow, &carHigh);
        if (overlaps(low, high, carLow, carHigh)) return true;
    }
    return false;
}

// A ped on foot fills a column 0.6 m wide and 1.8 m tall from its feet.
bool anyPedIn(const World& world, const Vec3& low, const Vec3& high) {
    for (const Ped& ped : world.peds) {
        // A seated ped is skipped, so it is found only through its car, and only if the vehicle
        // flag is set.
        if (!ped.exists || ped.car != 0) continue;
        const Vec3 pedLow = ped.position - Vec3{0.3f, 0.3f, 0.0f};
        const Vec3 pedHigh = ped.position + Vec3{0.3f, 0.3f, 1.8f};
        if (overlaps(low, high, pedLow, pedHigh)) return true;
    }
    return false;
}

}  // namespace

// Buildings, vehicles and peds are known to the world; objects and dummies
// (the last two flags) never occupy anything here.
void isAreaOccupied(const NativeArgs& a) {
    const Vec3 p = a.vector(0);
    const Vec3 q = a.vector(3);
    // This has to come before the sorting below: fmin and fmax ignore a NaN and return the other
    // number, which would hide the bad corner.
    if (!isFinite(p) || !isFinite(q)) {
        a.misuse("area corner that is not finite");
        a.resultBool(false);
        return;
    }
    // The corners may come in any order: x values of 5 and 2 give a low of 2 and a high of 5.
    const Vec3 low{std::fmin(p.x, q.x), std::fmin(p.y, q.y), std::fmin(p.z, q.z)};
    const Vec3 high{std::fmax(p.x, q.x), std::fmax(p.y, q.y), std::fmax(p.z, q.z)};
    const bool occupied = (a.truth(6) && boxOverlapsBuilding(a.world.terrain, low, high)) ||
                          (a.truth(7) && anyCarIn(a.world, low, high)) || (a.truth(8) && anyPedIn(a.world, low, high));
    a.resultBool(occupied);
}

void getWaterHeightNoWaves(const NativeArgs& a) {
    float surface = 0.0f;
    // The lookup uses x and y alone; the height in argument 2 is not read.
    const bool found = waterSurface(a.world.terrain, a.real(0), a.real(1), &surface);
    if (found) a.write<float>(3, surface);
    a.resultBool(found);
}

void getNthClosestCarNode(const NativeArgs& a) {
    // A point that is not finite skips the search and counts as no node found.
    const int32_t node = isFinite(a.vector(0)) ? nthClosestRoadNode(a.world.terrain, a.vector(0), a.integer(3)) : -1;
    if (node >= 0) a.writeVector3(4, a.world.terrain.roadNodes[node]);
    a.resultBool(node >= 0);
}

// Leaves the out value alone when no surface lies below the point.
void getGroundZFor3dCoord(const NativeArgs& a) {
    const Vec3 p = a.vector(0);
    float height = 0.0f;
    // The result does not signal success, so a caller has to preset the out value to notice that
    // nothing was found.
    if (isFinite(p) && groundBelow(a.world.terrain, p.x, p.y, p.z, &height)) a.write<float>(3, height);
}

}  // namespace sim::natives
