/*
 * Lays out and writes the complete SVG picture of one track. The heights of all parts are computed
 * first, because the opening tag already states the total and the output is streamed. The panels,
 * mode band, rescue lane, axis and legend then follow from top to bottom through the shared plot
 * functions, all on one TimeFrame. The rows of live jets are drawn here and take up space only
 * when some sample has a running loop.
 */
#include "sim/scenario/track_svg.h"

#include <cmath>

#include "sim/scenario/track_plot.h"

namespace sim {
namespace {

constexpr float kWidth = 960.0f;
constexpr float kLeft = 70.0f;
constexpr float kRight = 930.0f;
constexpr float kModeTop = 452.0f;
constexpr float kLaneGap = 4.0f;   // [px] between the mode band and the rescue lane

// Tops and bottoms in px. Each panel's title is written 6 px above its top, which the 30 px
// between the panels leaves room for. The colours below pair with these entries by index.
const plot::ValuePanel kPanels[] = {
    {"height [m]", &TrackSample::heightM, 44.0f, 224.0f},
    {"speed [m/s]", &TrackSample::speedMps, 254.0f, 434.0f},
};
const char* const kPanelColours[] = {"#2c3e50", "#c0392b"};

// ---- the live jets under the legend ----

constexpr float kLaneHeight = 12.0f;
const char kLoopColour[] = "#e74c3c";

bool anyLoops(const TrackRecorder& track) {
    for (uint32_t i = 0; i < track.count; ++i)
        if (track.samples[i].liveLoops > 0) return true;
    return false;
}

// A track without named lanes still gets one row, which then shows whether any loop runs at all.
uint32_t laneRows(const TrackRecorder& track) { return track.laneCount > 0 ? track.laneCount : 1; }

// Runs of frames in which the lane's bit is set (or, without lanes, any
// loop runs) become one rectangle each.
void laneRow(const plot::TimeFrame& p, const TrackRecorder& track, uint32_t lane, float top) {
    auto on = [&](const TrackSample& s) {
        // Lane n is bit n of loopLanes: lane 2 tests the value 4.
        return track.laneCount > 0 ? (s.loopLanes & (1u << lane)) != 0 : s.liveLoops > 0;
    };
    plot::line(p.sink, kLeft, top + kLaneHeight, kRight, top + kLaneHeight, "#eeeeee");
    uint32_t i = 0;
    while (i < track.count) {
        if (!on(track.samples[i])) {
            ++i;
            continue;
        }
        const uint32_t first = i;
        while (i < track.count && on(track.samples[i])) ++i;
        // As in the bands above, a run starts at the time of the sample before it, and one that
        // starts the track begins at t0.
        const float from = first == 0 ? p.t0 : track.samples[first - 1].timeS;
        const float to = track.samples[i - 1].timeS;
        // Short bursts are widened to 1 px to stay visible.
        plot::rect(p.sink, p.x(from), top + 2.0f, p.x(to) - p.x(from) > 1.0f ? p.x(to) - p.x(from) : 1.0f,
                   kLaneHeight - 3.0f, kLoopColour);
    }
    const char* name = track.laneCount > 0 && track.laneNames ? track.laneNames[lane] : "live";
    plot::text(p.sink, kLeft - 6.0f, top + kLaneHeight - 2.0f, "end", name);
}

void liveJets(const plot::TimeFrame& p, const TrackRecorder& track, float top) {
    plot::text(p.sink, kLeft + 4.0f, top - 6.0f, "start", "live jets and trails (looping effects on the car)");
    const uint32_t rows = laneRows(track);
    for (uint32_t lane = 0; lane < rows && lane < kMaxTrackLanes; ++lane) {
        laneRow(p, track, lane, top + static_cast<float>(lane) * kLaneHeight);
    }
}

// Where the parts below the panels go [px].
struct Layout {
    bool rescue;
    float axisTop;
    float legendTop;
    float height;     // of the picture without the live jets
    float lanesTop;   // of the live jets
    float total;
};

// Without a rescue the bands end at 452 + 18 = 470, the legend starts at 514 and the picture is
// 540 high. A rescue adds 4 + 18 for its lane and 18 for its legend row, giving 580. Three jet
// lanes on top of that start at 600 and bring the total to 600 + 36 + 16 = 652.
Layout layoutFor(const TrackRecorder& track, bool loops) {
    Layout l{};
    l.rescue = plot::hasRescue(track);
    const float bandsBottom = kModeTop + plot::kBandHeight + (l.rescue ? kLaneGap + plot::kBandHeight : 0.0f);
    l.axisTop = bandsBottom;
    // The height of the time axis, equal to what plot::timeAxis adds to its top.
    l.legendTop = l.axisTop + 44.0f;
    // Room for a second legend line (the rescue's phases).
    l.height = l.legendTop + (l.rescue ? 44.0f : 26.0f);
    l.lanesTop = l.height + 20.0f;
    l.total = loops ? l.lanesTop + static_cast<float>(laneRows(track)) * kLaneHeight + 16.0f : l.height;
    return l;
}

}  // namespace

void writeTrackSvg(const TrackRecorder& track, const ModeNames& modes, const char* title, const TextSink& sink) {
    const bool loops = anyLoops(track);
    const Layout layout = layoutFor(track, loops);
    char buffer[256];
    TextBuilder head(buffer, sizeof buffer);
    head.append("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"").appendReal(kWidth, 0).append("\" height=\"");
    head.appendReal(layout.total, 0).append("\" viewBox=\"0 0 ").appendReal(kWidth, 0).appendChar(' ').appendReal(layout.total, 0);
    head.append("\">\n<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n");
    plot::emit(sink, head);
    const float t0 = 0.0f;
    // The fallback of 1 s keeps t1 above t0, since TimeFrame::x divides by their difference. It
    // applies to an empty track and to one whose last sample is at time 0.
    const float t1 = track.count > 0 && track.samples[track.count - 1].timeS > t0 ? track.samples[track.count - 1].timeS : 1.0f;
    const plot::TimeFrame frame{sink, t0, t1, kLeft, kRight};
    plot::text(sink, kWidth * 0.5f, 24.0f, "middle", title);
    if (track.count == 0) {
        plot::text(sink, kWidth * 0.5f, layout.height * 0.5f, "middle", "no samples");
    } else {
        for (uint32_t i = 0; i < 2; ++i) {
            const plot::Series series{&track, kPanelColours[i], nullptr, nullptr};
            plot::valuePanel(frame, kPanels[i], &series, 1);
        }
        bool seen[plot::kModeColourCount + 1] = {};
        plot::modeBand(frame, track, kModeTop, "mode", seen);
        plot::PhaseNames phases;
        // Uses the decision stored in the layout, so the lane is drawn exactly when room was made
        // for it. Otherwise `phases` stays empty and the legend omits its rescue row.
        if (layout.rescue) {
            plot::rescueLane(frame, track, kModeTop + plot::kBandHeight + kLaneGap, "rescue", phases);
        }
        plot::timeAxis(frame, layout.axisTop);
        // Comes after the bands because they fill `seen` and `phases`.
        plot::legend(sink, kLeft, kRight, layout.legendTop, modes, seen, phases);
        if (loops) liveJets(frame, track, layout.lanesTop);
    }
    plot::emit(sink, "</svg>\n");
}

}  // namespace sim
