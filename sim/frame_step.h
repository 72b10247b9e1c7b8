// The game's frame: advances the world by one frame of `realDtS` seconds
// before the scripts run. The frame time the scripts read (GET_FRAME_TIME) is
// the real time scaled by the time scale, and 0 while the pause menu is open
// or time is stopped; physics runs in equal sub-steps of at most
// kMaxSubstepS, so any frame time gives the same motion within the
// integration's accuracy.
#pragma once

#include "sim/world.h"

namespace sim {

void stepWorld(World& world, float realDtS);

// The driving input the game gives a car this frame: the player's game
// controls when he drives it with control on, nothing for another driver, an
// empty car parked (braking, never reversing).
DriveInput driveInputFor(const World& world, const Car& car);

}  // namespace sim
