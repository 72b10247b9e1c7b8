// How pedestrians on foot move when something pushes them: a ragdolled
// pedestrian falls, slides with the push along the ground, and gets up once
// its ragdoll time has run out and it has come to rest.
#pragma once

#include <cstdint>

#include "base/vec3.h"

namespace sim {

struct World;
struct Ped;

struct PedMotion {
    Vec3 velocity;         // [m/s] world, from pushes
    bool down = false;     // ragdolled: lying or tumbling
    float downLeftS = 0.0f;  // [s] until it may get up
    uint32_t falls = 0;    // times it was knocked over
    uint32_t getUps = 0;   // times it got up again
};

PedMotion& pedMotionOf(World& world, const Ped& ped);
const PedMotion& pedMotionOf(const World& world, const Ped& ped);

// SWITCH_PED_TO_RAGDOLL: falls for at least minMs, gets up after maxMs at rest.
void ragdollPed(World& world, Ped& ped, int32_t minMs, int32_t maxMs);
// APPLY_FORCE_TO_PED with type 1: a velocity change [m/s] in world axes. A
// standing pedestrian braces and takes a fifth of it.
void pushPedBy(World& world, Ped& ped, const Vec3& dvMps);

// Every frame: pushed pedestrians slide and stop on the ground; the fallen
// get up.
void stepPedMotion(World& world, float dtS);

}  // namespace sim
