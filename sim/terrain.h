// The static world the cars move in: a ground plane, ramps on it, basins
// under water areas, and solid boxes (buildings and walls) standing on it.
//
// Edges: footprints are closed intervals for the ground and water answers (a
// point exactly on a roof edge is on the roof, a point exactly on a water
// area's edge is over water), while IS_AREA_OCCUPIED asks for a real overlap
// (a query box that only touches a building's face is not occupied).
#pragma once

#include <cstdint>

#include "base/vec3.h"

namespace sim {

constexpr uint32_t kMaxRamps = 8;
constexpr uint32_t kMaxBoxes = 32;
constexpr uint32_t kMaxWaters = 8;
constexpr uint32_t kMaxRoadNodes = 64;

enum class BoxKind : uint8_t { Building, Wall };

// A solid axis-aligned box, world metres.
struct SolidBox {
    Vec3 low;
    Vec3 high;
    BoxKind kind = BoxKind::Building;
};

// A wedge on the ground: its footprint rises linearly from lowZ to highZ
// along `rise`, and drops vertically back to the ground past its high end.
enum class RampRise : uint8_t { PlusX, MinusX, PlusY, MinusY };
struct Ramp {
    float x0, x1, y0, y1;  // [m] footprint, x0 < x1, y0 < y1
    RampRise rise;
    float lowZ;   // [m] surface height at the low end
    float highZ;  // [m] surface height at the high end
};

// A water area: the ground inside drops to floorZ and water fills it up to
// surfaceZ.
struct WaterArea {
    float x0, x1, y0, y1;  // [m] footprint, x0 < x1, y0 < y1
    float surfaceZ;        // [m] water surface without waves
    float floorZ;          // [m] ground height inside the area
};

struct Terrain {
    float baseZ = 0.0f;  // [m] height of the ground plane
    Ramp ramps[kMaxRamps];
    uint32_t rampCount = 0;
    SolidBox boxes[kMaxBoxes];
    uint32_t boxCount = 0;
    WaterArea waters[kMaxWaters];
    uint32_t waterCount = 0;
    Vec3 roadNodes[kMaxRoadNodes];        // [m] world positions of road nodes
    float roadHeadingsDeg[kMaxRoadNodes] = {};  // [deg] the road's direction at each node
    uint32_t roadNodeCount = 0;
};

bool addRamp(Terrain& terrain, const Ramp& ramp);
bool addBox(Terrain& terrain, const SolidBox& box);
bool addWater(Terrain& terrain, const WaterArea& water);
bool addRoadNode(Terrain& terrain, const Vec3& position, float headingDeg);

// Height [m] and upward normal of the open ground (plane, basins, ramps) at
// (x, y), without the boxes.
float groundHeight(const Terrain& terrain, float x, float y, Vec3* normal);

// The highest surface at or below z under (x, y): the open ground or a box top
// whose footprint holds the point. False when every surface lies above z.
bool groundBelow(const Terrain& terrain, float x, float y, float z, float* heightOut);

// The water surface over (x, y), the highest when areas overlap.
bool waterSurface(const Terrain& terrain, float x, float y, float* surfaceOut);

// Whether a box overlaps any building or wall (touching faces do not count).
bool boxOverlapsBuilding(const Terrain& terrain, const Vec3& low, const Vec3& high);

// The nearest hit of the segment from `start` to `end` with the ground or a
// box: fraction along the segment (0 when the start is already inside), the
// point and the surface normal.
struct RayHit {
    float fraction = 1.0f;
    Vec3 point;
    Vec3 normal{0.0f, 0.0f, 1.0f};
};
bool raycast(const Terrain& terrain, const Vec3& start, const Vec3& end, RayHit* hit);

// How far a point lies inside the ground or a box, with the direction that
// leads out. False when the point is free.
struct Penetration {
    float depth = 0.0f;  // [m] along the normal
    Vec3 normal{0.0f, 0.0f, 1.0f};
};
bool pointPenetration(const Terrain& terrain, const Vec3& point, Penetration* out);

// The n-th closest road node to a point (n = 1 the closest; 0 counts as 1):
// its index, or -1 when there are fewer nodes.
int32_t nthClosestRoadNode(const Terrain& terrain, const Vec3& point, int32_t n);

}  // namespace sim
