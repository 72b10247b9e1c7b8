// Host-only: writes a scenario's track to files (the CSV and the SVG picture).
#pragma once

#include "sim/scenario/track.h"

namespace sim {

// Writes into `path` anew what `fill` writes to the sink it is given; false
// when the file could not be written completely.
bool writeSinkFile(const char* path, void (*fill)(void* context, const TextSink& sink), void* context);

// Writes both files; false when either could not be written completely.
bool writeTrackFiles(const TrackRecorder& track, const ModeNames& modes, const char* title, const char* csvPath,
                     const char* svgPath);

}  // namespace sim
