/*
 * Lets the car's jets push nearby cars, knock over pedestrians and raise dust from the ground.
 * Every frame blastStep ages the timers and caches and rebuilds the rays from the nozzle demands;
 * once the interval has passed, runBlast fires the dust, then places probes along the rays and
 * handles the closest car or pedestrian at each. The game is reached only through the functions in
 * BlastWorld, and the calls of one blast are counted against a budget, so the order of the probes
 * decides who is served. BlastState keeps the mass cache, the knocked list and the counters
 * between blasts.
 */
#include "effects/blast.h"

#include <cmath>

#include "base/numeric.h"
#include "base/text.h"

namespace {

constexpr float kMinIntervalS = 0.15f;
constexpr float kMaxIntervalS = 1.0f;
constexpr float kMaxSinceLastS = 60.0f;
// The age is not renewed when a cached mass is used, so a car's mass is read again after this
// time.
constexpr float kMassCacheS = 3.0f;
// Within this time a pedestrian can be pushed again without another ragdoll call.
constexpr float kKnockedS = 1.5f;
constexpr float kSampleDistancesM[] = {2.0f, 5.0f, 9.0f};
constexpr float kDustReachM = 6.0f;
constexpr float kMinMassKg = 50.0f;
constexpr float kMaxCarChangeMps = 3.0f;
constexpr float kMaxPedChangeMps = 4.0f;
constexpr float kMinCarChangeMps = 0.05f;
constexpr float kMinPedChangeMps = 0.8f;
// A car probe needs room for its query, the position, a mass and the push.
constexpr int32_t kCarProbeLastStart = 9;
// A car probe started at 9 calls stands at 11 after its query and position, so it can push only if
// the mass needs no lookup. Started at 8, it has room for the lookup, and the push is call 12.
constexpr int32_t kMassSkippedAt = 11;
// At 10 calls the ragdoll and the push still fit, as calls 11 and 12.
constexpr int32_t kRagdollSkippedAbove = 10;

// From the car's frame (x right, y forward, z up) to the world. Directions go through
// toWorldDirection, which leaves out the car's position.
Vec3 toWorldPoint(const BlastFrameInput& in, const Vec3& q) {
    return in.position + in.axes.right * q.x + in.axes.forward * q.y + in.axes.up * q.z;
}

Vec3 toWorldDirection(const BlastFrameInput& in, const Vec3& d) {
    return in.axes.right * d.x + in.axes.forward * d.y + in.axes.up * d.z;
}

const char* roleWord(int32_t role) {
    if (role == kBlastRoleBoost) return "boost";
    if (role == kBlastRoleLift) return "lift";
    return "lateral";
}

// False when the handle already came up in this blast, which limits a target found by several
// probes to one push. With a full table a new handle is accepted but not stored.
bool remember(uint32_t (&seen)[kBlastSeenSize], int32_t& count, uint32_t handle) {
    for (int32_t i = 0; i < count; ++i)
        if (seen[i] == handle) return false;
    if (count < kBlastSeenSize) seen[count++] = handle;
    return true;
}

void addImpact(VehicleFrameOutcome& outcome, const Vec3& at, float strength, bool pedestrian) {
    // Only the record for the sound cues is dropped when the list is full; the push itself has
    // already been made.
    if (outcome.blastImpactCount < kMaxBlastImpacts) {
        outcome.blastImpacts[outcome.blastImpactCount++] = BlastImpact{at, strength, pedestrian};
    }
}

float distanceFactor(float distance, float range) {
    // Falls off in a straight line: at 4 m with a range of 10 m the factor is 0.6. The range is
    // floored at 0.5 m so that the division stays valid.
    return clampFloat(1.0f - distance / (range > 0.5f ? range : 0.5f), 0.0f, 1.0f);
}

// Under a lift jet: the push spreads out from the ground point. False when
// the target is too far from it to be moved.
bool downwash(const BlastFrameInput& in, const BlastRay& ray, const Vec3& target, float lift, Vec3& v, float& distance) {
    // Only the flat offset counts. The push is full within 2.5 m of the ground point and gone at 5
    // m; at 4 m it is 0.4.
    const Vec3 offset{target.x - ray.groundPoint.x, target.y - ray.groundPoint.y, 0.0f};
    const float g = vectorLength(offset);
    const float f = clampFloat((5.0f - g) / 2.5f, 0.0f, 1.0f);
    if (f <= 0.0f) return false;
    const Vec3 flatRight{in.axes.right.x, in.axes.right.y, 0.0f};
    if (g > 0.3f) {
        // Close to the ground point the offset gives no dependable direction, so the push goes to
        // the car's right instead, or along world x when the car lies so far on its side that its
        // right axis is nearly vertical.
        v = Vec3{offset.x / g, offset.y / g, lift} * f;
    } else if (vectorLength(flatRight) > 0.3f) {
        const Vec3 side = normalise(flatRight);
        v = Vec3{side.x, side.y, lift} * f;
    } else {
        v = Vec3{f, 0.0f, lift * f};
    }
    // The jet's way down to the ground and the way outward count together for the falloff.
    distance = g + ray.groundDistanceM;
    return true;
}

// What one blast shares between the dust and its probes. It holds references and lives only inside
// runBlast; `calls`, `carsPushed` and `pedsKnocked` start at zero for each blast and enforce its
// limits.
struct Blast {
    BlastState& state;
    const BlastFrameInput& in;
    const BlastWorld& world;
    const EffectLog& log;
    VehicleFrameOutcome& outcome;
    float stepS;
    int32_t calls = 0;
    int32_t carsPushed = 0;
    int32_t pedsKnocked = 0;
};

bool logOn(const Blast& b) { return b.in.settings->debug.log; }

void dust(Blast& b) {
    BlastState& state = b.state;
    const Settings& s = *b.in.settings;
    if (!b.in.dustAllowed || !b.in.dustByMode || state.dustCooldownS > 0.0f || !state.dustVerified ||
        !oneShotReady(state.dust)) {
        return;
    }
    const BlastRay* ray = nullptr;
    // The first ray in reach wins, so a blast raises dust at one point at most. Only lift rays can
    // have a ground hit.
    for (int32_t i = 0; i < state.rayCount && !ray; ++i)
        if (state.rays[i].groundHit && state.rays[i].groundDistanceM <= kDustReachM) ray = &state.rays[i];
    if (!ray) return;
    const Vec3 at = ray->groundPoint + Vec3{0.0f, 0.0f, 0.05f};
    const bool ok = b.world.triggerDust && b.world.triggerDust(b.world.context, s.blast.dustEffect, at);
    static const OneShotKind kDust{"Blast: dust", "dust"};
    recordOneShotResult(state.dust, ok, s.blast.dustEffect, kDust, logOn(b), b.log);
    ++state.dustAttempts;
    if (!ok) ++state.dustFailures;
    ++state.dustTriggers;
    const float floor = b.in.switchPlatform ? 0.6f : 0.3f;
    const float byLifetime = oneShotLifetimeS(s.blast.dustEffect) * 0.0625f;
    // A sixteenth of the effect's lifetime, but not less than the floor: 8 s gives 0.5 s, which
    // the Switch floor raises to 0.6 s. The wait also follows a failed trigger, so a failing
    // effect is not retried at every blast.
    state.dustCooldownS = byLifetime > floor ? byLifetime : floor;
    // Dust runs before the first probe, so the counter is still zero here and the trigger is the
    // blast's first call.
    b.calls = 1;
    if (!state.loggedFirstDust) {
        state.loggedFirstDust = true;
        char buffer[160];
        TextBuilder line(buffer, sizeof buffer);
        line.append("Blast: ground dust (").append(s.blast.dustEffect).append(") under the lift jets, ");
        line.appendReal(ray->groundDistanceM, 1).append(" m of jet to the ground");
        if (logOn(b)) b.log.write(line.c_str());
    }
}

// Takes the mass from the cache if it can, which costs no call. `skip` comes back true when a
// lookup is needed but the budget has no room for it; the returned 0 must then not be used, as the
// caller divides by the mass.
float carMass(Blast& b, uint32_t car, bool& skip) {
    BlastState& state = b.state;
    skip = false;
    if (!b.in.massLookups) return kBlastDefaultMassKg;
    for (const BlastMassEntry& entry : state.masses)
        if (entry.car == car) return entry.massKg;
    if (b.calls >= kMassSkippedAt) {
        skip = true;
        return 0.0f;
    }
    float mass = b.world.carMass ? b.world.carMass(b.world.context, car) : std::nanf("");
    ++b.calls;
    // A missing, broken or implausibly small reading becomes the default mass, and that is cached
    // too, so the car is not asked again at once.
    if (!std::isfinite(mass) || mass < kMinMassKg) mass = kBlastDefaultMassKg;
    int32_t slot = -1;
    for (int32_t i = 0; i < kBlastMassCacheSize && slot < 0; ++i)
        if (state.masses[i].car == 0) slot = i;
    // With no free slot the oldest entry gives way.
    if (slot < 0) {
        slot = 0;
        for (int32_t i = 1; i < kBlastMassCacheSize; ++i)
            if (state.masses[i].ageS > state.masses[slot].ageS) slot = i;
    }
    state.masses[slot] = BlastMassEntry{car, mass, 0.0f};
    return mass;
}

void carProbe(Blast& b, const BlastProbe& probe) {
    BlastState& state = b.state;
    const Settings& s = *b.in.settings;
    // The query's cost is not known to pay off in advance, so both limits are checked before any
    // call is made.
    if (b.carsPushed >= s.blast.maxCars || b.calls > kCarProbeLastStart) return;
    const BlastRay& ray = state.rays[probe.ray];
    // 1.
    ++state.probes;
    ++b.calls;
    const uint32_t car = b.world.closestCar ? b.world.closestCar(b.world.context, probe.point, probe.radiusM, b.in.inMission) : 0;
    // The car is remembered before its position is judged, so one that lies outside this jet is
    // not tried again by a later probe of the same blast.
    if (car == 0 || car == b.in.playerCar || !remember(state.seenCars, state.seenCarCount, car)) return;
    // 2.
    const Vec3 c = b.world.carPosition ? b.world.carPosition(b.world.context, car) : Vec3{};
    ++b.calls;
    // 3.
    Vec3 v;
    float distance = 0.0f;
    if (probe.ground) {
        if (!downwash(b.in, ray, c, 0.1f, v, distance)) return;
    } else {
        const Vec3 o = c - ray.origin;
        // Distance along the jet's axis. Targets behind the nozzle or less than 0.5 m ahead of it
        // are left alone.
        const float along = dot(o, ray.direction);
        if (along < 0.5f) return;
        const float radial = vectorLength(o - ray.direction * along);
        // The jet widens with distance: 4 m along the axis the push is full within 2.6 m of it and
        // ends at 3.6 m; at 3 m it is 0.6.
        const float a = clampFloat(2.6f + 0.25f * along - radial, 0.0f, 1.0f);
        if (a <= 0.0f) return;
        // A little upward push is added, less for a weak jet and never more than 0.25.
        const float rise = 0.25f * (ray.weight < 1.0f ? ray.weight : 1.0f);
        v = Vec3{ray.direction.x, ray.direction.y, ray.direction.z + rise} * a;
        distance = vectorLength(o);
    }
    // 4.
    const float strength = b.stepS * s.blast.carStrength * ray.weight * distanceFactor(distance, s.blast.range);
    // Checked before the mass to save a lookup: from under 0.025 only a car lighter than half the
    // default mass could still reach the 0.05 m/s minimum.
    if (vectorLength(v) * strength < 0.025f) return;
    // 5.
    bool skip = false;
    const float mass = carMass(b, car, skip);
    if (skip) return;
    // 6.
    const Vec3 change = limitLength(v * (strength * kBlastDefaultMassKg / mass), kMaxCarChangeMps);
    const float size = vectorLength(change);
    // Written as a negated comparison so that a size that is not a number is rejected too.
    if (!allFinite(change) || !(size >= kMinCarChangeMps)) return;
    // 7.
    if (b.world.pushCar) b.world.pushCar(b.world.context, car, change);
    ++b.calls;
    ++b.carsPushed;
    ++state.windowCars;
    ++state.totalCars;
    addImpact(b.outcome, c, size, false);
    if (!state.loggedFirstPush) {
        state.loggedFirstPush = true;
        char buffer[192];
        TextBuilder line(buffer, sizeof buffer);
        line.append("Blast: first car pushed: car=").appendHex(car, 8).appendChar(' ').appendReal(mass, 0);
        line.append(" kg, ").appendReal(distance, 1).append(" m of jet, dv ").appendReal(size, 2).append(" m/s (");
        line.append(probe.ground ? "downwash" : roleWord(ray.role)).appendChar(')');
        if (logOn(b)) b.log.write(line.c_str());
    }
}

bool knockedBefore(const BlastState& state, uint32_t ped) {
    for (const BlastKnockedEntry& entry : state.knocked)
        if (entry.ped == ped) return true;
    return false;
}

// Called only after knockedBefore returned false, so a pedestrian holds one slot at most. A full
// list gives up its oldest entry.
void rememberKnocked(BlastState& state, uint32_t ped) {
    int32_t slot = -1;
    for (int32_t i = 0; i < kBlastKnockedSize && slot < 0; ++i)
        if (state.knocked[i].ped == 0) slot = i;
    if (slot < 0) {
        slot = 0;
        for (int32_t i = 1; i < kBlastKnockedSize; ++i)
            if (state.knocked[i].ageS > state.knocked[slot].ageS) slot = i;
    }
    state.knocked[slot] = BlastKnockedEntry{ped, 0.0f};
}

void pedProbe(Blast& b, const BlastProbe& probe) {
    BlastState& state = b.state;
    const Settings& s = *b.in.settings;
    const BlastRay& ray = state.rays[probe.ray];
    // Calls to reserve: the query and the push, and the position as well for a ground ray. The
    // ragdoll call is not included; it has its own check further down.
    const int32_t own = (ray.groundHit ? 1 : 0) + 2;
    if (b.pedsKnocked >= s.blast.maxPeds || b.calls + own > kBlastCallBudget) return;
    // 1.
    ++state.probes;
    ++b.calls;
    const uint32_t ped = b.world.closestPed ? b.world.closestPed(b.world.context, probe.point, probe.radiusM) : 0;
    if (ped == 0 || ped == b.in.playerCharacter || !remember(state.seenPeds, state.seenPedCount, ped)) return;
    // 2.
    Vec3 v;
    // In a free jet the probe's own point and distance stand in for the pedestrian's, which saves
    // the position call.
    Vec3 c = probe.point;
    float distance = probe.distanceM;
    if (probe.ground) {
        c = b.world.pedPosition ? b.world.pedPosition(b.world.context, ped) : Vec3{};
        ++b.calls;
        if (!downwash(b.in, ray, c, 0.35f, v, distance)) return;
    } else {
        v = Vec3{ray.direction.x, ray.direction.y, ray.direction.z + 0.35f};
    }
    // 3.
    const float strength = b.stepS * s.blast.pedStrength * ray.weight * distanceFactor(distance, s.blast.range);
    const Vec3 change = limitLength(v * strength, kMaxPedChangeMps);
    const float size = vectorLength(change);
    if (!allFinite(change) || !(size >= kMinPedChangeMps)) return;
    // 4.
    if (!knockedBefore(state, ped)) {
        // A pedestrian not yet knocked needs the ragdoll call before the push. Without room for
        // both, neither is made.
        if (b.calls > kRagdollSkippedAbove) return;
        if (b.world.ragdoll) b.world.ragdoll(b.world.context, ped);
        ++b.calls;
        rememberKnocked(state, ped);
    }
    // 5.
    if (b.world.pushPed) b.world.pushPed(b.world.context, ped, change);
    ++b.calls;
    ++b.pedsKnocked;
    ++state.windowPeds;
    ++state.totalPeds;
    addImpact(b.outcome, c, size, true);
    if (!state.loggedFirstKnock) {
        state.loggedFirstKnock = true;
        char buffer[192];
        TextBuilder line(buffer, sizeof buffer);
        line.append("Blast: first pedestrian knocked over: ped=").appendHex(ped, 8).appendChar(' ');
        line.appendReal(distance, 1).append(" m of jet, dv ").appendReal(size, 2).append(" m/s (");
        line.append(probe.ground ? "downwash" : roleWord(ray.role)).appendChar(')');
        if (logOn(b)) b.log.write(line.c_str());
    }
}

// Lists the near probes of every ray before the farther ones, so a budget that runs out costs the
// distant targets first.
int32_t buildProbes(const BlastState& state, const BlastFrameInput& in, bool cars, bool peds,
                    BlastProbe (&probes)[kMaxBlastProbes]) {
    const float range = in.settings->blast.range;
    const int32_t n = state.rayCount;
    int32_t count = 0;
    auto add = [&](const BlastProbe& probe) {
        if (count < kMaxBlastProbes) probes[count++] = probe;
    };
    for (const float d : kSampleDistancesM) {
        for (int32_t k = 0; k < n; ++k) {
            // The starting ray moves on with each blast, so the same ray is not always served
            // last: with 3 rays and a count of 4 the order is 1, 2, 0.
            const int32_t index = static_cast<int32_t>((state.blastCount + static_cast<uint32_t>(k)) % static_cast<uint32_t>(n));
            const BlastRay& ray = state.rays[index];
            if (!ray.groundHit) {
                if (d >= range) continue;
                const Vec3 at = ray.origin + ray.direction * d;
                // The search radius grows with the jet: at 5 m it is 2.75 m for cars and 1.75 m
                // for pedestrians.
                if (cars) add(BlastProbe{at, 1.5f + 0.25f * d, d, index, false, false});
                if (peds) add(BlastProbe{at + Vec3{0.0f, 0.0f, 0.4f}, 1.0f + 0.15f * d, d, index, true, false});
            } else if (d == kSampleDistancesM[0]) {
                const Vec3 at = ray.groundPoint;
                if (cars) add(BlastProbe{at + Vec3{0.0f, 0.0f, 0.6f}, 3.5f, ray.groundDistanceM, index, false, true});
                if (peds) add(BlastProbe{at + Vec3{0.0f, 0.0f, 1.0f}, 3.0f, ray.groundDistanceM, index, true, true});
            }
        }
    }
    return count;
}

void runBlast(BlastState& state, const BlastFrameInput& in, const BlastWorld& world, VehicleFrameOutcome& outcome,
              const EffectLog& log, float stepS, bool cars, bool peds) {
    Blast b{state, in, world, log, outcome, stepS};
    // 1.
    state.seenCarCount = 0;
    state.seenPedCount = 0;
    // 2.
    dust(b);
    // 3.
    BlastProbe probes[kMaxBlastProbes];
    const int32_t count = buildProbes(state, in, cars, peds, probes);
    // 4.
    for (int32_t i = 0; i < count; ++i) {
        if (probes[i].pedestrian) {
            pedProbe(b, probes[i]);
        } else {
            carProbe(b, probes[i]);
        }
    }
    ++state.blastCount;
    state.lastCalls = b.calls;
    if (b.calls > state.maxCalls) state.maxCalls = b.calls;
}

}  // namespace

// Boost and lift nozzles are merged into one ray per role, while each lateral nozzle gets its own.
// The rays are rebuilt from scratch, and the return value is their number, 0 when no jet is strong
// enough.
int32_t buildBlastRays(BlastState& state, const BlastFrameInput& in) {
    const Settings& s = *in.settings;
    const float threshold = s.thrusters.onThreshold;
    state.rayCount = 0;
    // 1. and 2.
    for (int32_t role = kBlastRoleBoost; role <= kBlastRoleLift; ++role) {
        int32_t n = 0;
        float highest = 0.0f;
        Vec3 position;
        Vec3 direction;
        for (int32_t i = 0; i < kNozzleCount; ++i) {
            if (s.nozzles[i].type != role) continue;
            // Idle nozzles count as well: the origin is the mean of all nozzles of the role, while
            // the strength comes from the one with the highest demand.
            ++n;
            if (in.demands[i].demand > highest) highest = in.demands[i].demand;
            position += s.nozzles[i].position;
            direction += s.nozzles[i].direction;
        }
        if (n == 0 || highest < threshold) continue;
        BlastRay ray;
        ray.role = role;
        ray.origin = toWorldPoint(in, position * (1.0f / static_cast<float>(n)));
        ray.direction = normalise(toWorldDirection(in, direction));
        if (vectorLength(ray.direction) <= 0.0f) continue;
        // Lift jets weigh a fifth more than their demand, up to 1.2: a demand of 0.5 gives 0.6.
        ray.weight = role == kBlastRoleBoost ? highest : (1.2f * highest < 1.2f ? 1.2f * highest : 1.2f);
        // Only a jet pointing more than 30 degrees below the horizon is traced to the ground,
        // taken as flat at groundZ. From 1 m up with a z of -0.8 it travels 1.25 m.
        if (role == kBlastRoleLift && in.groundValid && ray.direction.z < -0.5f) {
            const float height = ray.origin.z - in.groundZ;
            const float t = (height > 0.05f ? height : 0.05f) / -ray.direction.z;
            // A downward lift jet whose ground lies out of range is dropped altogether, not kept
            // as a free jet.
            if (t >= s.blast.range) continue;
            ray.groundHit = true;
            ray.groundDistanceM = t;
            ray.groundPoint = ray.origin + ray.direction * t;
        }
        state.rays[state.rayCount++] = ray;
    }
    // 3.
    for (int32_t i = 0; i < kNozzleCount && state.rayCount < kMaxBlastRays; ++i) {
        if (s.nozzles[i].type != kNozzleLateral || in.demands[i].demand < threshold) continue;
        BlastRay ray;
        ray.role = kBlastRoleLateral;
        ray.origin = toWorldPoint(in, s.nozzles[i].position);
        ray.direction = normalise(toWorldDirection(in, s.nozzles[i].direction));
        if (vectorLength(ray.direction) <= 0.0f) continue;
        ray.weight = 0.4f * in.demands[i].demand;
        state.rays[state.rayCount++] = ray;
    }
    return state.rayCount;
}

void blastStep(BlastState& state, const BlastFrameInput& in, const BlastWorld& world, VehicleFrameOutcome& outcome,
               const EffectLog& log) {
    const Settings& s = *in.settings;
    const float dt = in.dt;
    // 1.
    outcome.blastImpactCount = 0;
    // 2.
    state.windowS += dt;
    if (state.windowS >= 1.0f) {
        state.lastSecondCars = state.windowCars;
        state.lastSecondPeds = state.windowPeds;
        state.windowCars = 0;
        state.windowPeds = 0;
        // Subtracting keeps the remainder, so 1.02 s starts the next window at 0.02 s. A remainder
        // above a second, left by a very long frame, is thrown away.
        state.windowS -= 1.0f;
        if (state.windowS > 1.0f) state.windowS = 0.0f;
    }
    // 3.
    state.dustCooldownS = state.dustCooldownS > dt ? state.dustCooldownS - dt : 0.0f;
    ageOneShotTracker(state.dust, dt);
    // 4.
    for (BlastMassEntry& entry : state.masses) {
        entry.ageS += dt;
        if (entry.ageS > kMassCacheS) entry = BlastMassEntry{};
    }
    for (BlastKnockedEntry& entry : state.knocked) {
        entry.ageS += dt;
        if (entry.ageS > kKnockedS) entry = BlastKnockedEntry{};
    }
    // 5.
    const float interval = clampFloat(s.blast.interval, kMinIntervalS, kMaxIntervalS);
    const bool cars = s.blast.carStrength > 0.0f && s.blast.maxCars > 0;
    // Pedestrians are spared during a mission unless the settings allow it; for cars the mission
    // flag is only handed on to the query.
    const bool peds = s.blast.pedStrength > 0.0f && s.blast.maxPeds > 0 && (!in.inMission || s.blast.inMissions);
    // 6.
    state.sinceLastS = state.sinceLastS + dt < kMaxSinceLastS ? state.sinceLastS + dt : kMaxSinceLastS;
    // 7.
    if (in.allowed && s.blast.enabled && in.nativesResolved && in.carValid && (cars || peds) &&
        buildBlastRays(state, in) > 0) {
        // The rays stay current while waiting, and `idle` is left as it is until a blast really
        // runs.
        if (state.sinceLastS < interval) return;
        // After a pause the elapsed time includes time without jets, so one interval is used
        // instead. Otherwise the real time counts, up to two intervals: at 0.25 s, a gap of 0.27 s
        // counts in full and one of 0.9 s as 0.5 s.
        const float stepS = state.idle ? interval : (state.sinceLastS < 2.0f * interval ? state.sinceLastS : 2.0f * interval);
        state.sinceLastS = 0.0f;
        state.idle = false;
        runBlast(state, in, world, outcome, log, stepS, cars, peds);
        return;
    }
    state.rayCount = 0;
    state.idle = true;
}

// Empties the caches and the one-second window, but keeps the totals, the first-time log flags and
// the dust verification.
void resetBlast(BlastState& state) {
    for (BlastMassEntry& entry : state.masses) entry = BlastMassEntry{};
    for (BlastKnockedEntry& entry : state.knocked) entry = BlastKnockedEntry{};
    state.windowS = 0.0f;
    state.windowCars = 0;
    state.windowPeds = 0;
    state.lastSecondCars = 0;
    state.lastSecondPeds = 0;
    state.dustCooldownS = 0.0f;
    // Set to the cap, which is above the longest interval, so the next permitted blast does not
    // have to wait.
    state.sinceLastS = kMaxSinceLastS;
    state.idle = true;
}

// Dust stays off until this has accepted the configured effect, because dust() checks the flag
// stored here.
void verifyBlastSettings(BlastState& state, const Settings& settings, const EffectLog& log) {
    static const OneShotKind kDust{"Blast: dust", "dust"};
    state.dustVerified = verifyOneShot(state.dust, settings.blast.dustEffect, kDust, "[Blast] DustEffect", log);
}
