#include "sim/scenario/track.h"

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
    return true;
}

}  // namespace sim
