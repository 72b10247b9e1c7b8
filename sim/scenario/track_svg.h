// A picture of the car's track: height above its rest [m] and speed [m/s]
// over time in two panels, and the flight mode as a coloured band with its
// legend, as one SVG document.
#pragma once

#include "sim/scenario/track.h"

namespace sim {

void writeTrackSvg(const TrackRecorder& track, const ModeNames& modes, const char* title, const TextSink& sink);

}  // namespace sim
