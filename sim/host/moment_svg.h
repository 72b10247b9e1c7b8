// Host-only: a top-down picture (SVG) of one moment of a run through the
// plug-in: the player's car with its nozzles (each a circle sized and
// coloured by its demand, ringed when its jet runs), the blast's rays and
// probe reach, and the other cars and pedestrians, marked when the blast
// pushed or knocked them over. A modder tuning [Nozzles] or [Blast] sees
// what the numbers do.
#pragma once

#include "sim/world.h"

namespace sim {

constexpr const char kMomentSvgName[] = "moment.svg";

// Writes the picture of the world and the plug-in as they stand now; false
// when the file could not be written. `timeS` is printed in the title.
bool writeMomentSvg(const World& world, float timeS, const char* title, const char* path);

}  // namespace sim
