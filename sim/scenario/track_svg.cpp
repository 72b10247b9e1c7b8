/*
 * Draws a recorded track as an SVG picture, streamed to the sink in small pieces so that no buffer
 * has to hold the whole. writeTrackSvg fixes the picture's height and time axis, then passes one
 * Plot to the drawing helpers: two curve panels, the band of modes, the time axis and, if any
 * looping effect was recorded, the lanes beneath. The helpers share the Plot's mapping from time
 * to x, which keeps all parts aligned. The pieces must reach the sink in order, since they form
 * one document.
 */
#include "sim/scenario/track_svg.h"

#include <cmath>

#include "sim/scenario/track_csv.h"

namespace sim {
namespace {

// The layout is in pixels with y growing downwards; the time axis spans kLeft to kRight, 860 px.
constexpr float kWidth = 960.0f;
constexpr float kHeight = 540.0f;
constexpr float kLeft = 70.0f;
constexpr float kRight = 930.0f;
constexpr float kBandTop = 452.0f;
constexpr float kBandHeight = 18.0f;
constexpr uint32_t kMaxPolylinePoints = 1500;
constexpr uint32_t kModeColourCount = 8;
const char* const kModeColours[kModeColourCount] = {"#7f8c8d", "#e67e22", "#2980b9", "#27ae60",
                                                    "#c0392b", "#8e44ad", "#16a085", "#d35400"};
const char kUnknownColour[] = "#dddddd";

// The pointer to a member lets the same code scale and draw either curve.
struct Panel {
    const char* label;            // axis title
    float TrackSample::*field;    // the value drawn
    const char* colour;
    float top, bottom;            // [px]
};

const Panel kPanels[] = {
    {"height [m]", &TrackSample::heightM, "#2c3e50", 44.0f, 224.0f},
    {"speed [m/s]", &TrackSample::speedMps, "#c0392b", 254.0f, 434.0f},
};

void emit(const TextSink& sink, const TextBuilder& text) { sink.write(sink.context, text.c_str(), text.length); }

// 1, 2 or 5 times a power of ten, giving at most about `ticks` steps.
float niceStep(float range, float ticks) {
    // The range must be positive for the logarithm. A range of 37 with 5 ticks gives raw 7.4,
    // power 1 and fraction 7.4, so the step is 10; a range of 12 with 10 ticks gives 1.2, so the
    // step is 2.
    const float raw = range / ticks;
    const float power = std::pow(10.0f, std::floor(std::log10(raw)));
    const float fraction = raw / power;
    return (fraction <= 1.0f ? 1.0f : fraction <= 2.0f ? 2.0f : fraction <= 5.0f ? 5.0f : 10.0f) * power;
}

struct Range {
    float low, high;
};

Range niceRange(float low, float high) {
    // Written as a negation so that a NaN difference also takes this branch. A flat track of zeros
    // gets the range 0 to 1, which keeps later divisions by the range away from zero.
    if (!(high - low > 1e-6f)) high = low + 1.0f;
    const float step = niceStep(high - low, 5.0f);
    // Both ends move outwards to multiples of the step: -0.3 to 7.2 has step 2 and becomes -2 to
    // 8.
    return {std::floor(low / step) * step, std::ceil(high / step) * step};
}

void appendEscaped(TextBuilder& out, const char* text) {
    for (; text && *text; ++text) {
        switch (*text) {
            case '<': out.append("&lt;"); break;
            case '>': out.append("&gt;"); break;
            case '&': out.append("&amp;"); break;
            case '"': out.append("&quot;"); break;
            default: out.appendChar(*text);
        }
    }
}

// Holds references, so the sink and the recorder must outlive it.
struct Plot {
    const TextSink& sink;
    const TrackRecorder& track;
    float t0, t1;  // [s] the time axis
    // t0 maps to 70 and t1 to 930. t1 must exceed t0, which writeTrackSvg ensures.
    float x(float t) const { return kLeft + (t - t0) / (t1 - t0) * (kRight - kLeft); }
};

// Writes a string, a number or both; the NAN default means no number. The content is escaped here,
// so callers pass it raw, while the anchor goes in unescaped.
void text(const Plot& p, float x, float y, const char* anchor, const char* content, float value = NAN, int decimals = 0) {
    char buffer[256];
    TextBuilder out(buffer, sizeof buffer);
    out.append("<text x=\"").appendReal(x, 1).append("\" y=\"").appendReal(y, 1).append("\" text-anchor=\"").append(anchor);
    out.append("\" font-family=\"sans-serif\" font-size=\"12\">");
    if (content) appendEscaped(out, content);
    if (std::isfinite(value)) out.appendReal(value, decimals);
    out.append("</text>\n");
    emit(p.sink, out);
}

// An element with four numeric attributes and a colour: <line> or <rect>.
struct ShapeKind {
    const char* tag;
    const char* attributes[4];
    const char* colourAttribute;
    const char* tail;  // further fixed attributes
};
const ShapeKind kLine{"line", {"x1", "y1", "x2", "y2"}, "stroke", " stroke-width=\"1\""};
const ShapeKind kRect{"rect", {"x", "y", "width", "height"}, "fill", ""};

// The kind gives the four numbers their meaning: two end points for a line, a corner and a size
// for a rectangle.
void shape(const Plot& p, const ShapeKind& kind, float a, float b, float c, float d, const char* colour) {
    char buffer[192];
    TextBuilder out(buffer, sizeof buffer);
    out.appendChar('<').append(kind.tag);
    const float values[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) out.appendChar(' ').append(kind.attributes[i]).append("=\"").appendReal(values[i], 1).appendChar('"');
    out.appendChar(' ').append(kind.colourAttribute).append("=\"").append(colour).appendChar('"').append(kind.tail).append("/>\n");
    emit(p.sink, out);
}

void line(const Plot& p, float x1, float y1, float x2, float y2, const char* colour) { shape(p, kLine, x1, y1, x2, y2, colour); }
void rect(const Plot& p, float x, float y, float w, float h, const char* colour) { shape(p, kRect, x, y, w, h, colour); }

void timeAxis(const Plot& p) {
    const float step = niceStep(p.t1 - p.t0, 10.0f);
    const int decimals = step < 1.0f ? 1 : 0;
    // Begins at the first multiple of the step not before t0. The thousandth of a step lets the
    // last tick through when repeated addition has carried it slightly past t1.
    for (float t = std::ceil(p.t0 / step) * step; t <= p.t1 + step * 1e-3f; t += step) {
        line(p, p.x(t), kBandTop + kBandHeight, p.x(t), kBandTop + kBandHeight + 5.0f, "#000000");
        text(p, p.x(t), kBandTop + kBandHeight + 18.0f, "middle", nullptr, t, decimals);
    }
    text(p, (kLeft + kRight) * 0.5f, kBandTop + kBandHeight + 36.0f, "middle", "time [s]");
}

void polyline(const Plot& p, const Panel& panel, const Range& range) {
    // Thins long tracks to at most kMaxPolylinePoints: 3600 samples give stride 3 and 1200 points,
    // 1499 samples keep stride 1.
    const uint32_t stride = p.track.count / kMaxPolylinePoints + 1;
    char buffer[96];
    TextBuilder head(buffer, sizeof buffer);
    head.append("<polyline fill=\"none\" stroke=\"").append(panel.colour).append("\" stroke-width=\"1.5\" points=\"");
    // The head must be sent before the loop, because the points are built in the same buffer.
    emit(p.sink, head);
    for (uint32_t i = 0; i < p.track.count; i += stride) {
        const TrackSample& s = p.track.samples[i];
        const float value = s.*panel.field;
        // A value that isn't finite is left out, and the line joins its neighbours directly.
        if (!std::isfinite(value)) continue;
        // Subtracted from the bottom because y grows downwards: 2.5 in a range of 0 to 10 lands at
        // 224 - 0.25 * 180 = 179 in the height panel.
        const float y = panel.bottom - (value - range.low) / (range.high - range.low) * (panel.bottom - panel.top);
        TextBuilder point(buffer, sizeof buffer);
        point.appendReal(p.x(s.timeS), 1).appendChar(',').appendReal(y, 1).appendChar(' ');
        emit(p.sink, point);
    }
    p.sink.write(p.sink.context, "\"/>\n", 4);
}

void drawPanel(const Plot& p, const Panel& panel) {
    // Starting both at zero keeps zero within the drawn range, even if all values lie to one side
    // of it.
    float low = 0.0f, high = 0.0f;
    for (uint32_t i = 0; i < p.track.count; ++i) {
        const float v = p.track.samples[i].*panel.field;
        if (!std::isfinite(v)) continue;
        low = std::fmin(low, v);
        high = std::fmax(high, v);
    }
    const Range range = niceRange(low, high);
    const float step = niceStep(range.high - range.low, 5.0f);
    for (float v = range.low; v <= range.high + step * 1e-3f; v += step) {
        const float y = panel.bottom - (v - range.low) / (range.high - range.low) * (panel.bottom - panel.top);
        line(p, kLeft, y, kRight, y, "#e5e5e5");
        text(p, kLeft - 6.0f, y + 4.0f, "end", nullptr, v, step < 1.0f ? 1 : 0);
    }
    line(p, kLeft, panel.top, kLeft, panel.bottom, "#000000");
    line(p, kLeft, panel.bottom, kRight, panel.bottom, "#000000");
    text(p, kLeft + 4.0f, panel.top - 6.0f, "start", panel.label);
    polyline(p, panel, range);
}

const char* modeColour(int32_t mode) {
    // Colours repeat after eight modes, so mode 9 shares that of mode 1; negative modes take the
    // unknown colour.
    return mode < 0 ? kUnknownColour : kModeColours[static_cast<uint32_t>(mode) % kModeColourCount];
}

// Runs of one mode become one rectangle each; the legend names the modes seen.
void modeBand(const Plot& p, const ModeNames& modes) {
    // One slot per colour, and a last one for unknown modes.
    bool seen[kModeColourCount + 1] = {};
    uint32_t runStart = 0;
    // Runs one past the last sample so that the final run is closed too; the bound is tested
    // first, so that index is never read. Modes 0, 0, 1 close a run at i = 2 and another at i = 3.
    for (uint32_t i = 1; i <= p.track.count; ++i) {
        if (i < p.track.count && p.track.samples[i].mode == p.track.samples[runStart].mode) continue;
        const int32_t mode = p.track.samples[runStart].mode;
        // A sample's time is the end of its frame, so a run begins at the time of the sample
        // before it. This leaves no gaps between rectangles.
        const float from = runStart == 0 ? p.t0 : p.track.samples[runStart - 1].timeS;
        rect(p, p.x(from), kBandTop, p.x(p.track.samples[i - 1].timeS) - p.x(from), kBandHeight, modeColour(mode));
        seen[mode < 0 ? kModeColourCount : static_cast<uint32_t>(mode) % kModeColourCount] = true;
        runStart = i;
    }
    text(p, kLeft - 6.0f, kBandTop + 13.0f, "end", "mode");
    float x = kLeft;
    for (uint32_t m = 0; m <= kModeColourCount; ++m) {
        if (!seen[m]) continue;
        const int32_t mode = m == kModeColourCount ? -1 : static_cast<int32_t>(m);
        rect(p, x, kHeight - 26.0f, 12.0f, 12.0f, modeColour(mode));
        char buffer[48];
        TextBuilder name(buffer, sizeof buffer);
        if (mode < 0) name.append("unknown");
        else appendModeName(name, modes, mode);
        text(p, x + 16.0f, kHeight - 16.0f, "start", name.c_str());
        // Advances by an estimated 7 px per character, plus room for the swatch and spacing.
        x += 30.0f + 7.0f * static_cast<float>(name.length);
    }
}

// ---- the live jets under the time axis ----

constexpr float kLanesTop = 560.0f;
// The lanes lie below kHeight, so they show only because writeTrackSvg enlarges the picture when
// there are loops.
constexpr float kLaneHeight = 12.0f;
const char kLoopColour[] = "#e74c3c";

bool anyLoops(const TrackRecorder& track) {
    for (uint32_t i = 0; i < track.count; ++i)
        if (track.samples[i].liveLoops > 0) return true;
    return false;
}

// Without lane points there is still one row, which shows whether any loop runs.
uint32_t laneRows(const TrackRecorder& track) { return track.laneCount > 0 ? track.laneCount : 1; }

// Runs of frames in which the lane's bit is set (or, without lanes, any
// loop runs) become one rectangle each.
void laneRow(const Plot& p, uint32_t lane, float top) {
    const TrackRecorder& track = p.track;
    auto on = [&](const TrackSample& s) {
        return track.laneCount > 0 ? (s.loopLanes & (1u << lane)) != 0 : s.liveLoops > 0;
    };
    line(p, kLeft, top + kLaneHeight, kRight, top + kLaneHeight, "#eeeeee");
    uint32_t i = 0;
    while (i < track.count) {
        if (!on(track.samples[i])) {
            ++i;
            continue;
        }
        const uint32_t first = i;
        while (i < track.count && on(track.samples[i])) ++i;
        // As in the mode band, the run starts where the previous frame ended.
        const float from = first == 0 ? p.t0 : track.samples[first - 1].timeS;
        const float to = track.samples[i - 1].timeS;
        // At least 1 px wide, so short bursts stay visible: over 60 s, a frame of 1/60 s would
        // cover only about 0.24 px.
        rect(p, p.x(from), top + 2.0f, p.x(to) - p.x(from) > 1.0f ? p.x(to) - p.x(from) : 1.0f, kLaneHeight - 3.0f,
             kLoopColour);
    }
    const char* name = track.laneCount > 0 && track.laneNames ? track.laneNames[lane] : "live";
    text(p, kLeft - 6.0f, top + kLaneHeight - 2.0f, "end", name);
}

void liveJets(const Plot& p) {
    text(p, kLeft + 4.0f, kLanesTop - 6.0f, "start", "live jets and trails (looping effects on the car)");
    const uint32_t rows = laneRows(p.track);
    // The recorder sets bits for the first kMaxTrackLanes lanes only, and the limit also keeps the
    // shift in laneRow within 32 bits.
    for (uint32_t lane = 0; lane < rows && lane < kMaxTrackLanes; ++lane) {
        laneRow(p, lane, kLanesTop + static_cast<float>(lane) * kLaneHeight);
    }
}

}  // namespace

void writeTrackSvg(const TrackRecorder& track, const ModeNames& modes, const char* title, const TextSink& sink) {
    char buffer[256];
    TextBuilder head(buffer, sizeof buffer);
    const bool loops = anyLoops(track);
    // Three lanes give 560 + 3 * 12 + 16 = 612 px; without loops the height stays 540.
    const float height = loops ? kLanesTop + static_cast<float>(laneRows(track)) * kLaneHeight + 16.0f : kHeight;
    head.append("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"").appendReal(kWidth, 0).append("\" height=\"");
    head.appendReal(height, 0).append("\" viewBox=\"0 0 ").appendReal(kWidth, 0).appendChar(' ').appendReal(height, 0);
    head.append("\">\n<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n");
    emit(sink, head);
    const float t0 = 0.0f;
    // An empty track, or one whose last sample isn't after zero, gets a one-second axis, so
    // Plot::x never divides by zero.
    const float t1 = track.count > 0 && track.samples[track.count - 1].timeS > t0 ? track.samples[track.count - 1].timeS : 1.0f;
    const Plot plot{sink, track, t0, t1};
    text(plot, kWidth * 0.5f, 24.0f, "middle", title);
    if (track.count == 0) {
        text(plot, kWidth * 0.5f, kHeight * 0.5f, "middle", "no samples");
    } else {
        for (const Panel& panel : kPanels) drawPanel(plot, panel);
        modeBand(plot, modes);
        timeAxis(plot);
        if (loops) liveJets(plot);
    }
    sink.write(sink.context, "</svg>\n", 7);
}

}  // namespace sim
