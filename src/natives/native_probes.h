// Typed wrappers for the three world probes whose answers need checking
// before use: each returns true only for an answer the game really gave, and
// writes its outputs only then.
#pragma once

#include <cstdint>

#include "base/vec3.h"

struct NativeAccess;

// GET_GROUND_Z_FOR_3D_COORD at `point` [m]: the ground height [m] below it.
// A game that finds no ground leaves the preset -10000 in place, so only a
// finite height above -9000 counts.
bool groundHeightAt(NativeAccess& natives, const Vec3& point, float* groundZ);

// GET_WATER_HEIGHT_NO_WAVES at `point` [m]: the still-water height [m] there,
// when the game says there is water and the height is finite.
bool waterHeightAt(NativeAccess& natives, const Vec3& point, float* waterZ);

// GET_NTH_CLOSEST_CAR_NODE: the n-th closest road node [m] to `point`
// (n from 1), when the game finds one and all three coordinates are finite.
bool nearestRoadNode(NativeAccess& natives, const Vec3& point, int32_t n, Vec3* node);
