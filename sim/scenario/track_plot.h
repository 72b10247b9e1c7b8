// The drawing of track pictures, shared by the picture of one run
// (track_svg.h) and the picture comparing two (compare_svg.h): SVG elements
// written to a TextSink, value panels over time with one line per track, the
// flight-mode band, the water rescue's lane, the time axis and the legend.
#pragma once

#include <cmath>
#include <cstdint>

#include "base/text.h"
#include "sim/scenario/track.h"

namespace sim {
namespace plot {

void emit(const TextSink& sink, const TextBuilder& text);
void emit(const TextSink& sink, const char* text);

// 1, 2 or 5 times a power of ten, giving at most about `ticks` steps.
float niceStep(float range, float ticks);
struct Range {
    float low, high;
};
Range niceRange(float low, float high);

// [px] an estimate of how wide a sans-serif text is drawn: wide enough for
// every text these pictures write, so that boxes built on it do not meet.
float textWidth(const char* text, float fontSize);

// The time axis of a picture: seconds t0 … t1 across left … right [px].
struct TimeFrame {
    const TextSink& sink;
    float t0, t1;
    float left, right;
    float x(float t) const { return left + (t - t0) / (t1 - t0) * (right - left); }
};

// <text> at (x, y) with its anchor ("start", "middle", "end"), the content
// escaped, then `value` with `decimals` when finite; `attributes` (may be
// null) go into the element as they are (" class=\"...\"").
void text(const TextSink& sink, float x, float y, const char* anchor, const char* content, float value = NAN,
          int decimals = 0, const char* attributes = nullptr, float fontSize = 12.0f, const char* fill = nullptr);
void line(const TextSink& sink, float x1, float y1, float x2, float y2, const char* colour);
void rect(const TextSink& sink, float x, float y, float w, float h, const char* colour, const char* attributes = nullptr);

// One track's line in a value panel.
struct Series {
    const TrackRecorder* track;
    const char* colour;
    const char* dash;        // stroke-dasharray, null for a solid line
    const char* attributes;  // more attributes of its polyline, may be null
};

struct ValuePanel {
    const char* label;          // axis title
    float TrackSample::*field;  // the value drawn
    float top, bottom;          // [px]
};

// Grid, axis, title and one polyline per series, over the range of all of them.
void valuePanel(const TimeFrame& frame, const ValuePanel& panel, const Series* series, uint32_t count);

constexpr float kBandHeight = 18.0f;

// The flight mode of a track as runs of colour between top and top +
// kBandHeight, its label left of it; `seen` marks the modes drawn (index
// mode, kModeSeenUnknown for an unknown mode).
constexpr uint32_t kModeColourCount = 8;
constexpr uint32_t kModeSeenUnknown = kModeColourCount;
void modeBand(const TimeFrame& frame, const TrackRecorder& track, float top, const char* label,
              bool (&seen)[kModeColourCount + 1]);

// Rescue phase names seen across tracks, for the legend.
struct PhaseNames {
    FixedText<kRescuePhaseNameBytes> names[kMaxRescuePhaseNames] = {};
    uint32_t count = 0;
};

// True when the track shows a rescue phase other than IDLE.
bool hasRescue(const TrackRecorder& track);
// The water rescue's phases as runs of colour (nothing while IDLE or
// unknown), each named inside when it is wide enough; adds the names drawn to
// `seen`.
void rescueLane(const TimeFrame& frame, const TrackRecorder& track, float top, const char* label, PhaseNames& seen);

// Ticks and seconds under `top`, and the axis title; returns the y below it.
float timeAxis(const TimeFrame& frame, float top);

// Colour squares with the names of the modes and rescue phases seen, wrapped
// onto more lines before `right`; returns the y below the last line.
float legend(const TextSink& sink, float left, float right, float top, const ModeNames& modes,
             const bool (&seenModes)[kModeColourCount + 1], const PhaseNames& phases);

const char* modeColour(int32_t mode);
const char* rescuePhaseColour(const char* name);

}  // namespace plot
}  // namespace sim
