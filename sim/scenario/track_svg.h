// A picture of the car's track: height above its rest [m] and speed [m/s]
// over time in two panels, the flight mode as a coloured band and, under it
// while the water rescue runs, the rescue's phases, with their legend, and
// the live jets on their lanes, as one SVG document.
#pragma once

#include "sim/scenario/track.h"

namespace sim {

void writeTrackSvg(const TrackRecorder& track, const ModeNames& modes, const char* title, const TextSink& sink);

}  // namespace sim
