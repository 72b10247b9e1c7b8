/*
 * Answers height, water, ray and penetration queries on a world made of two kinds of solid. The
 * open ground is a height field: a base level, lowered by basins and then raised by ramps.
 * Buildings are axis-aligned boxes, tested separately because they can have space beneath them.
 * The queries that concern both take the ground's answer first and let a box replace it when it is
 * higher, nearer or shallower. The add functions fill fixed arrays and refuse degenerate shapes,
 * which the divisions in the ramp code rely on.
 */
#include "sim/terrain.h"

#include <cmath>

#include "sim/sim_math.h"

namespace sim {
namespace {

// The edges count as inside, so a point on a shared edge belongs to both neighbours.
bool inFootprint(float x, float y, float x0, float x1, float y0, float y1) {
    return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

bool inBoxFootprint(const SolidBox& box, float x, float y) {
    return inFootprint(x, y, box.low.x, box.high.x, box.low.y, box.high.y);
}

// Height and slope (dz/dx, dz/dy) of a ramp's surface at a point of its footprint.
float rampHeight(const Ramp& ramp, float x, float y, float* slopeX, float* slopeY) {
    const float rise = ramp.highZ - ramp.lowZ;
    // t runs from 0 at the low edge to 1 at the high edge. A PlusX ramp from x 10 to 20 rising
    // from 0 to 5 has t = 0.4, height 2 and slope 0.5 at x = 14; as MinusX it has t = 0.6, height
    // 3 and slope -0.5.
    float t = 0.0f;
    *slopeX = 0.0f;
    *slopeY = 0.0f;
    switch (ramp.rise) {
        case RampRise::PlusX:
            t = (x - ramp.x0) / (ramp.x1 - ramp.x0);
            *slopeX = rise / (ramp.x1 - ramp.x0);
            break;
        case RampRise::MinusX:
            t = (ramp.x1 - x) / (ramp.x1 - ramp.x0);
            *slopeX = -rise / (ramp.x1 - ramp.x0);
            break;
        case RampRise::PlusY:
            t = (y - ramp.y0) / (ramp.y1 - ramp.y0);
            *slopeY = rise / (ramp.y1 - ramp.y0);
            break;
        case RampRise::MinusY:
            t = (ramp.y1 - y) / (ramp.y1 - ramp.y0);
            *slopeY = -rise / (ramp.y1 - ramp.y0);
            break;
    }
    return ramp.lowZ + rise * t;
}

// Shortest horizontal way out of a rectangle from a point inside it.
float distanceOutOfRect(float x, float y, float x0, float x1, float y0, float y1, Vec3* direction) {
    // Starts with the low x side; another side must be strictly closer to replace it, so ties go
    // to the side tested first.
    float best = x - x0;
    *direction = {-1.0f, 0.0f, 0.0f};
    if (x1 - x < best) { best = x1 - x; *direction = {1.0f, 0.0f, 0.0f}; }
    if (y - y0 < best) { best = y - y0; *direction = {0.0f, -1.0f, 0.0f}; }
    if (y1 - y < best) { best = y1 - y; *direction = {0.0f, 1.0f, 0.0f}; }
    return best;
}

// Shortest horizontal way into a rectangle from a point outside it.
float distanceIntoRect(float x, float y, float x0, float x1, float y0, float y1, Vec3* direction) {
    // The offsets are signed towards the rectangle and 0 on an axis where the point already lies
    // within its span. From (-3, -4) to a rectangle starting at (0, 0) they are 3 and 4, so the
    // distance is 5 along (0.6, 0.8).
    const float dx = x < x0 ? x0 - x : (x > x1 ? x1 - x : 0.0f);
    const float dy = y < y0 ? y0 - y : (y > y1 ? y1 - y : 0.0f);
    *direction = normalized(Vec3{dx, dy, 0.0f});
    return std::sqrt(dx * dx + dy * dy);
}

// The open ground may also be left sideways: off a ramp's sides, or over a
// basin's edge for a point that sank below the shore beside the basin.
void sidewaysExits(const Terrain& terrain, const Vec3& p, Penetration* best) {
    // best must already hold the way out through the surface, since a sideways exit is taken only
    // when it is shorter.
    for (uint32_t i = 0; i < terrain.rampCount; ++i) {
        const Ramp& r = terrain.ramps[i];
        // Below the base level, stepping off the ramp would still leave the point under the ground
        // around it.
        if (!inFootprint(p.x, p.y, r.x0, r.x1, r.y0, r.y1) || p.z < terrain.baseZ) continue;
        Vec3 direction;
        const float d = distanceOutOfRect(p.x, p.y, r.x0, r.x1, r.y0, r.y1, &direction);
        if (d < best->depth) *best = {d, direction};
    }
    for (uint32_t i = 0; i < terrain.waterCount; ++i) {
        const WaterArea& w = terrain.waters[i];
        // A point already over the basin gains nothing by moving into it, and one below the floor
        // would still be buried there.
        if (inFootprint(p.x, p.y, w.x0, w.x1, w.y0, w.y1) || p.z < w.floorZ) continue;
        Vec3 direction;
        const float d = distanceIntoRect(p.x, p.y, w.x0, w.x1, w.y0, w.y1, &direction);
        if (d < best->depth) *best = {d, direction};
    }
}

bool boxPenetration(const SolidBox& box, const Vec3& p, Penetration* out) {
    // The comparisons are strict, so a point resting on a face is not inside. Written as a
    // negation, the test also turns away NaN coordinates.
    if (!(p.x > box.low.x && p.x < box.high.x && p.y > box.low.y && p.y < box.high.y && p.z > box.low.z &&
          p.z < box.high.z))
        return false;
    const float depths[6] = {p.x - box.low.x, box.high.x - p.x, p.y - box.low.y,
                             box.high.y - p.y, p.z - box.low.z, box.high.z - p.z};
    const Vec3 normals[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    // The nearest face gives the shortest push out; on a tie the earlier entry in the table wins.
    int face = 0;
    for (int i = 1; i < 6; ++i)
        if (depths[i] < depths[face]) face = i;
    *out = {depths[face], normals[face]};
    return true;
}

// Slab test of a segment against a box; a start inside the box hits at once.
bool raycastBox(const SolidBox& box, const Vec3& start, const Vec3& delta, RayHit* hit) {
    Penetration inside;
    if (boxPenetration(box, start, &inside)) {
        *hit = {0.0f, start, inside.normal};
        return true;
    }
    const float s[3] = {start.x, start.y, start.z};
    const float d[3] = {delta.x, delta.y, delta.z};
    const float lo[3] = {box.low.x, box.low.y, box.low.z};
    const float hi[3] = {box.high.x, box.high.y, box.high.z};
    // enter and leave bound the part of the segment inside all slabs tested so far. For x from 4
    // to 6, a start at 0 and a delta of 10, the x slab narrows them to 0.4 and 0.6, with normal
    // -x.
    float enter = 0.0f, leave = 1.0f;
    int enterAxis = -1;
    float enterSign = 0.0f;
    for (int a = 0; a < 3; ++a) {
        // A segment parallel to the slab would divide by almost zero. It misses if it lies outside
        // the slab, and otherwise this axis sets no limit.
        if (std::fabs(d[a]) < 1e-12f) {
            if (s[a] < lo[a] || s[a] > hi[a]) return false;
            continue;
        }
        float t0 = (lo[a] - s[a]) / d[a];
        float t1 = (hi[a] - s[a]) / d[a];
        float sign = -1.0f;  // entering through the low face
        // Travelling in the negative direction meets the high face first, so the fractions swap
        // and the normal turns positive.
        if (t0 > t1) { const float t = t0; t0 = t1; t1 = t; sign = 1.0f; }
        if (t0 > enter) { enter = t0; enterAxis = a; enterSign = sign; }
        if (t1 < leave) leave = t1;
        // The slabs are left before they are all entered, so the segment passes by the box.
        if (enter > leave) return false;
    }
    if (enterAxis < 0) return false;
    Vec3 normal{};
    if (enterAxis == 0) normal.x = enterSign;
    if (enterAxis == 1) normal.y = enterSign;
    if (enterAxis == 2) normal.z = enterSign;
    *hit = {enter, start + delta * enter, normal};
    return true;
}

// Bisection of the segment against the open ground, which is a height field.
bool raycastGround(const Terrain& terrain, const Vec3& start, const Vec3& delta, RayHit* hit) {
    // Signed height of the point at fraction t over the ground; 0 or less counts as a hit.
    auto above = [&](float t) {
        const Vec3 p = start + delta * t;
        return p.z - groundHeight(terrain, p.x, p.y, nullptr);
    };
    float lo = 0.0f, hi = 1.0f;
    if (above(0.0f) <= 0.0f) {
        hi = 0.0f;
    } else {
        if (above(1.0f) > 0.0f) return false;
        // lo stays above the ground and hi at or below it, so a crossing remains between them.
        // Twenty halvings narrow a 100 m segment to about 0.1 mm.
        for (int i = 0; i < 20; ++i) {
            const float mid = 0.5f * (lo + hi);
            if (above(mid) > 0.0f) lo = mid; else hi = mid;
        }
    }
    // Using hi puts the reported point on the ground side of the crossing.
    const Vec3 p = start + delta * hi;
    Vec3 normal;
    groundHeight(terrain, p.x, p.y, &normal);
    *hit = {hi, p, normal};
    return true;
}

}  // namespace

bool addRamp(Terrain& terrain, const Ramp& ramp) {
    // The negated comparisons reject NaN extents as well as empty or reversed ones. On false the
    // terrain is unchanged.
    if (terrain.rampCount >= kMaxRamps || !(ramp.x1 > ramp.x0) || !(ramp.y1 > ramp.y0)) return false;
    terrain.ramps[terrain.rampCount++] = ramp;
    return true;
}

bool addBox(Terrain& terrain, const SolidBox& box) {
    if (terrain.boxCount >= kMaxBoxes || !(box.high.x > box.low.x) || !(box.high.y > box.low.y) ||
        !(box.high.z > box.low.z))
        return false;
    terrain.boxes[terrain.boxCount++] = box;
    return true;
}

bool addWater(Terrain& terrain, const WaterArea& water) {
    if (terrain.waterCount >= kMaxWaters || !(water.x1 > water.x0) || !(water.y1 > water.y0)) return false;
    terrain.waters[terrain.waterCount++] = water;
    return true;
}

bool addRoadNode(Terrain& terrain, const Vec3& position, float headingDeg) {
    if (terrain.roadNodeCount >= kMaxRoadNodes) return false;
    // Heading and position share an index, so both must be written before the count moves on.
    terrain.roadHeadingsDeg[terrain.roadNodeCount] = headingDeg;
    terrain.roadNodes[terrain.roadNodeCount++] = position;
    return true;
}

float groundHeight(const Terrain& terrain, float x, float y, Vec3* normal) {
    float height = terrain.baseZ;
    for (uint32_t i = 0; i < terrain.waterCount; ++i) {
        const WaterArea& w = terrain.waters[i];
        // Where basins overlap, the lowest floor counts.
        if (inFootprint(x, y, w.x0, w.x1, w.y0, w.y1) && w.floorZ < height) height = w.floorZ;
    }
    float slopeX = 0.0f, slopeY = 0.0f;
    // Ramps come after the basins because they compete with the lowered height. With base 0 and a
    // floor at -5, a ramp surface at -2 shows inside the basin but stays hidden outside it.
    for (uint32_t i = 0; i < terrain.rampCount; ++i) {
        const Ramp& r = terrain.ramps[i];
        if (!inFootprint(x, y, r.x0, r.x1, r.y0, r.y1)) continue;
        float sx, sy;
        const float h = rampHeight(r, x, y, &sx, &sy);
        if (h > height) {
            height = h;
            slopeX = sx;
            slopeY = sy;
        }
    }
    // The upward normal of a height field is (-dz/dx, -dz/dy, 1) scaled to length 1; a slope of
    // 0.5 along x gives about (-0.447, 0, 0.894).
    if (normal) *normal = normalized(Vec3{-slopeX, -slopeY, 1.0f});
    return height;
}

// Finds the highest surface at or below z. Box tops above z are passed over, so a point under a
// roof gets the ground beneath it. When nothing is found, heightOut is left untouched.
bool groundBelow(const Terrain& terrain, float x, float y, float z, float* heightOut) {
    bool found = false;
    float best = 0.0f;
    const float open = groundHeight(terrain, x, y, nullptr);
    if (open <= z) {
        best = open;
        found = true;
    }
    for (uint32_t i = 0; i < terrain.boxCount; ++i) {
        const SolidBox& box = terrain.boxes[i];
        if (inBoxFootprint(box, x, y) && box.high.z <= z && (!found || box.high.z > best)) {
            best = box.high.z;
            found = true;
        }
    }
    if (found) *heightOut = best;
    return found;
}

// Overlapping areas report the highest surface. The ground is not compared, so a ramp rising out
// of the water still gets a surface here.
bool waterSurface(const Terrain& terrain, float x, float y, float* surfaceOut) {
    bool found = false;
    float best = 0.0f;
    for (uint32_t i = 0; i < terrain.waterCount; ++i) {
        const WaterArea& w = terrain.waters[i];
        if (inFootprint(x, y, w.x0, w.x1, w.y0, w.y1) && (!found || w.surfaceZ > best)) {
            best = w.surfaceZ;
            found = true;
        }
    }
    if (found) *surfaceOut = best;
    return found;
}

bool boxOverlapsBuilding(const Terrain& terrain, const Vec3& low, const Vec3& high) {
    for (uint32_t i = 0; i < terrain.boxCount; ++i) {
        const SolidBox& b = terrain.boxes[i];
        // Strict comparisons let boxes touch without overlapping.
        if (low.x < b.high.x && b.low.x < high.x && low.y < b.high.y && b.low.y < high.y && low.z < b.high.z &&
            b.low.z < high.z)
            return true;
    }
    return false;
}

bool raycast(const Terrain& terrain, const Vec3& start, const Vec3& end, RayHit* hit) {
    const Vec3 delta = end - start;
    bool found = false;
    RayHit best;
    RayHit candidate;
    if (raycastGround(terrain, start, delta, &candidate)) {
        best = candidate;
        found = true;
    }
    for (uint32_t i = 0; i < terrain.boxCount; ++i) {
        // Fractions are comparable because every test uses the same start and delta. On a tie the
        // earlier hit stays, the ground's before a box's.
        if (raycastBox(terrain.boxes[i], start, delta, &candidate) && (!found || candidate.fraction < best.fraction)) {
            best = candidate;
            found = true;
        }
    }
    if (found) *hit = best;
    return found;
}

bool pointPenetration(const Terrain& terrain, const Vec3& point, Penetration* out) {
    bool found = false;
    Penetration best;
    Vec3 normal;
    const float height = groundHeight(terrain, point.x, point.y, &normal);
    if (point.z < height) {
        // The vertical depth times normal.z is the distance straight out of the slope: 2 m below a
        // slope of 0.5 is about 2 * 0.894 = 1.79 m.
        best = {(height - point.z) * normal.z, normal};
        sidewaysExits(terrain, point, &best);
        found = true;
    }
    for (uint32_t i = 0; i < terrain.boxCount; ++i) {
        Penetration inBox;
        // Of several solids holding the point, the one with the shallowest way out is reported.
        if (boxPenetration(terrain.boxes[i], point, &inBox) && (!found || inBox.depth < best.depth)) {
            best = inBox;
            found = true;
        }
    }
    if (found) *out = best;
    return found;
}

int32_t nthClosestRoadNode(const Terrain& terrain, const Vec3& point, int32_t n) {
    // Ranks start at 1 and lower values count as 1. With fewer nodes than the rank, or none, the
    // answer is -1.
    const uint32_t rank = n < 1 ? 1u : static_cast<uint32_t>(n);
    if (rank > terrain.roadNodeCount) return -1;
    bool taken[kMaxRoadNodes] = {};
    uint32_t pick = 0;
    // Each round takes the closest node not yet taken, so the last pick has the wanted rank. For
    // distances 5, 2 and 9 with n = 2, the rounds pick index 1, then index 0, which is returned.
    // The check above guarantees a free node in every round.
    for (uint32_t round = 0; round < rank; ++round) {
        float bestDistance = 0.0f;
        bool any = false;
        for (uint32_t i = 0; i < terrain.roadNodeCount; ++i) {
            if (taken[i]) continue;
            const Vec3 d = terrain.roadNodes[i] - point;
            // Squared distances give the same order without a root.
            const float distance = dot(d, d);
            if (!any || distance < bestDistance) {
                bestDistance = distance;
                pick = i;
                any = true;
            }
        }
        taken[pick] = true;
    }
    return static_cast<int32_t>(pick);
}

}  // namespace sim
