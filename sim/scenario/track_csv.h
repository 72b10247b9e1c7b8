// The car's track as CSV, one row per frame:
//   time_s,x_m,y_m,z_m,vx_mps,vy_mps,vz_mps,speed_mps,height_m,mode,in_air
// The mode is written by name (empty when unknown); in_air is 0 or 1.
#pragma once

#include "sim/scenario/track.h"

namespace sim {

void writeTrackCsv(const TrackRecorder& track, const ModeNames& modes, const TextSink& sink);

// The text of a mode: its name, its number without one, "" when unknown.
void appendModeName(TextBuilder& out, const ModeNames& modes, int32_t mode);

}  // namespace sim
