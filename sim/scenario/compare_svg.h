// One picture of two runs of a scenario with different settings: the two
// tracks overlaid (height and speed over time, run A solid, run B dashed),
// each run's flight mode and rescue phases as bands, and a table of the two
// runs' summary figures side by side, as one SVG document.
//
// The picture is plain SVG with a few attributes for tools that read it: each
// track's line is a polyline with class "track" and data-run "A" or "B" (and
// data-value "height" or "speed"); each cell of the table is a <text> with
// class "figure", data-run and data-figure (summaryFigureKey), whose <tspan>
// lines joined by blanks are the figure's text (appendSummaryFigure), the
// Settings cell followed by one line per differing setting.
#pragma once

#include "sim/scenario/run_summary.h"
#include "sim/scenario/track.h"

namespace sim {

struct CompareRun {
    const char* name;    // "A" or "B"
    const char* label;   // what differs: the settings file, as the modder named it
    const TrackRecorder* track;
    const RunSummary* summary;
};

void writeCompareSvg(const CompareRun& a, const CompareRun& b, const ModeNames& modes, const char* title,
                     const TextSink& sink);

}  // namespace sim
