/*
 * Fills the caller's sample array in two steps per frame: recordTrackSample appends the car's
 * state, then notePublishedState completes that newest sample with what the scripts published.
 * Phase names are stored once in the recorder and samples hold their index.
 */
#include "sim/scenario/track.h"

#include <cmath>

namespace sim {

float heightAboveRest(const World& world, const Car& car) {
    const Vec3 origin = carOrigin(car);
    float ground = 0.0f;
    if (!groundBelow(world.terrain, origin.x, origin.y, origin.z, &ground))
        ground = groundHeight(world.terrain, origin.x, origin.y, nullptr);
    return origin.z - ground - restHeight(car.params);
}

bool recordTrackSample(TrackRecorder& track, World& world, uint32_t carHandle, float timeS, int32_t mode) {
    const Car* car = findCar(world, carHandle);
    if (!car) return false;
    // Only samples without room count as dropped; a missing car does not.
    if (track.count >= track.capacity || !track.samples) {
        ++track.dropped;
        return false;
    }
    TrackSample& s = track.samples[track.count++];
    s.timeS = timeS;
    s.position = carOrigin(*car);
    s.velocity = car->velocity;
    s.speedMps = length(car->velocity);
    s.heightM = heightAboveRest(world, *car);
    s.mode = mode;
    s.inAir = car->inAir;
    s.liveLoops = 0;
    s.loopLanes = 0;
    // Unknown until notePublishedState fills them in.
    s.gasPct = NAN;
    s.rescuePhase = -1;
    for (const LoopedEffect& effect : world.loopedEffects) {
        if (effect.handle == 0 || effect.car != carHandle) continue;
        ++s.liveLoops;
        // The nearest lane point within 0.3 m.
        float best = 0.09f;
        int32_t lane = -1;
        for (uint32_t n = 0; n < track.laneCount && n < kMaxTrackLanes && track.lanePoints; ++n) {
            const Vec3 d = effect.offset - track.lanePoints[n];
            // Distances are compared squared, so 0.09 is 0.3 m. A point at 0.2 m (0.04) replaces
            // one at 0.25 m (0.0625), and a tie keeps the lower index.
            if (dot(d, d) < best) {
                best = dot(d, d);
                lane = static_cast<int32_t>(n);
            }
        }
        // Lane 2 sets the value 4. Effects sharing a lane set one bit, and an effect near no lane
        // shows only in liveLoops.
        if (lane >= 0) s.loopLanes |= 1u << static_cast<uint32_t>(lane);
    }
    return true;
}

int32_t findRescuePhase(const TrackRecorder& track, const char* name) {
    if (!name) return -1;
    for (uint32_t i = 0; i < track.rescuePhaseCount; ++i)
        if (equalsIgnoreCase(track.rescuePhases[i].c_str(), name)) return static_cast<int32_t>(i);
    return -1;
}

void notePublishedState(TrackRecorder& track, float gasPct, const char* rescuePhase) {
    if (track.count == 0) return;
    TrackSample& s = track.samples[track.count - 1];
    s.gasPct = gasPct;
    if (!rescuePhase || !*rescuePhase) return;
    int32_t index = findRescuePhase(track, rescuePhase);
    // When the list is full, a new name keeps index -1, while names already listed are still
    // found.
    if (index < 0 && track.rescuePhaseCount < kMaxRescuePhaseNames) {
        track.rescuePhases[track.rescuePhaseCount].set(rescuePhase);
        index = static_cast<int32_t>(track.rescuePhaseCount++);
    }
    s.rescuePhase = static_cast<int8_t>(index);
}

}  // namespace sim
