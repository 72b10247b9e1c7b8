// One physics sub-step of a car: gravity, air drag, buoyancy, the four
// suspended wheels with their tyre forces, and impulse contacts of the body
// box with the ground and the solid boxes.
#pragma once

#include "sim/car.h"
#include "sim/terrain.h"

namespace sim {

// The longest sub-step the integration takes [s]; a frame is cut into equal
// sub-steps no longer than this.
constexpr float kMaxSubstepS = 1.0f / 240.0f;

void stepCarBody(const Terrain& terrain, Car& car, const DriveInput& drive, float stepS);

// Refreshes the contact answers (wheels, body, water) of a car standing
// still, without moving it: used after a car is placed or turned.
void refreshCarContacts(const Terrain& terrain, Car& car);

}  // namespace sim
