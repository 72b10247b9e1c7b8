/*
 * Turns recorded track samples into SVG elements and writes each one to a TextSink as soon as it
 * is formatted, so no picture is held in memory. A TimeFrame maps seconds to x for the panels,
 * bands and axis, which is what keeps them aligned under each other. Value panels first scan all
 * their series for a common range and then draw grid and lines with it. The mode band and the
 * rescue lane join equal neighbouring samples into rectangles and record what they drew in `seen`.
 * The legend reads those records, so it has to be called after the bands.
 */
#include "sim/scenario/track_plot.h"

#include "sim/scenario/track_csv.h"
#include "sim/screen_svg.h"

namespace sim {
namespace plot {
namespace {

// Bounds the size of the picture, not the recording: longer tracks are thinned to every n-th
// sample.
constexpr uint32_t kMaxPolylinePoints = 1500;
const char* const kModeColours[kModeColourCount] = {"#7f8c8d", "#e67e22", "#2980b9", "#27ae60",
                                                    "#c0392b", "#8e44ad", "#16a085", "#d35400"};
const char kUnknownColour[] = "#dddddd";
constexpr char kIdlePhase[] = "IDLE";

// The rescue's phases as the status file names them, each in its own colour;
// a name not in the list gets one of the spare colours.
struct PhaseColour {
    const char* name;
    const char* colour;
};
const PhaseColour kPhaseColours[] = {
    {"CATCH", "#8e44ad"}, {"RIGHT", "#d35400"}, {"POP", "#2471a3"},   {"CARRY", "#1abc9c"},
    {"SETDOWN", "#27ae60"}, {"FLOAT", "#5dade2"}, {"HANDOFF", "#f39c12"},
};
const char* const kSpareColours[] = {"#c0392b", "#7d3c98", "#117864", "#b7950b"};

// The pattern shape() fills in for one element. The four attribute names pair by index with the
// four values, and the colour goes to stroke for a line but to fill for a rectangle.
struct ShapeKind {
    const char* tag;
    const char* attributes[4];
    const char* colourAttribute;
    const char* tail;  // further fixed attributes
};
const ShapeKind kLine{"line", {"x1", "y1", "x2", "y2"}, "stroke", " stroke-width=\"1\""};
const ShapeKind kRect{"rect", {"x", "y", "width", "height"}, "fill", ""};

// `attributes` and the kind's tail are appended unchanged, so each must begin with a blank to stay
// apart from the attribute before it.
void shape(const TextSink& sink, const ShapeKind& kind, const float (&values)[4], const char* colour,
           const char* attributes) {
    char buffer[256];
    TextBuilder out(buffer, sizeof buffer);
    out.appendChar('<').append(kind.tag);
    for (int i = 0; i < 4; ++i) out.appendChar(' ').append(kind.attributes[i]).append("=\"").appendReal(values[i], 1).appendChar('"');
    out.appendChar(' ').append(kind.colourAttribute).append("=\"").append(colour).appendChar('"').append(kind.tail);
    if (attributes) out.append(attributes);
    out.append("/>\n");
    emit(sink, out);
}

void polyline(const TimeFrame& frame, const ValuePanel& panel, const Range& range, const Series& series) {
    const TrackRecorder& track = *series.track;
    // The + 1 keeps the stride above zero for short tracks and the points within the limit: 1000
    // samples give stride 1 and 1000 points, 4000 give 2 + 1 = 3 and 1334 points.
    const uint32_t stride = track.count / kMaxPolylinePoints + 1;
    char buffer[256];
    TextBuilder head(buffer, sizeof buffer);
    head.append("<polyline fill=\"none\" stroke=\"").append(series.colour).append("\" stroke-width=\"1.5\"");
    if (series.dash) head.append(" stroke-dasharray=\"").append(series.dash).appendChar('"');
    if (series.attributes) head.append(series.attributes);
    head.append(" points=\"");
    // The head goes out before the loop because the points reuse the same buffer. Sending them one
    // by one also means the buffer need not grow with the track.
    emit(frame.sink, head);
    for (uint32_t i = 0; i < track.count; i += stride) {
        const TrackSample& s = track.samples[i];
        const float value = s.*panel.field;
        // A skipped value leaves no gap: the polyline joins the points on either side of it
        // directly.
        if (!std::isfinite(value)) continue;
        // SVG's y grows downward, so the low end sits at panel.bottom. With a panel from 44 to 224
        // and a range of 0 to 10, the value 2.5 lands at 224 - 0.25 * 180 = 179. The range must
        // not be empty, which niceRange ensures by widening flat data.
        const float y = panel.bottom - (value - range.low) / (range.high - range.low) * (panel.bottom - panel.top);
        TextBuilder point(buffer, sizeof buffer);
        point.appendReal(frame.x(s.timeS), 1).appendChar(',').appendReal(y, 1).appendChar(' ');
        emit(frame.sink, point);
    }
    emit(frame.sink, "\"/>\n");
}

// Used by both hasRescue and rescueLane, so that a lane is reserved under the same condition as
// something is drawn in it.
bool isIdle(const char* name) { return equalsIgnoreCase(name, kIdlePhase); }

// Keeps the first spelling of a name and ignores later ones that differ only in case. Once the
// list is full, further names are dropped, so they are drawn in the lane but missing from the
// legend.
void addPhase(PhaseNames& seen, const char* name) {
    for (uint32_t i = 0; i < seen.count; ++i)
        if (equalsIgnoreCase(seen.names[i].c_str(), name)) return;
    if (seen.count < kMaxRescuePhaseNames) seen.names[seen.count++].set(name);
}

// One legend entry: its square and name; wraps before `right`.
struct LegendCursor {
    const TextSink& sink;
    float left, right;
    float x, y;
    void entry(const char* colour, const char* name) {
        // 30 px is the 16 px from the square to the start of the name plus 14 px of space before
        // the next entry.
        const float width = 30.0f + textWidth(name, 12.0f);
        // The x > left test lets an entry too wide for any row stay on the row it starts, where
        // wrapping would only leave an empty row above it.
        if (x > left && x + width > right) {
            x = left;
            y += 18.0f;
        }
        rect(sink, x, y, 12.0f, 12.0f, colour);
        text(sink, x + 16.0f, y + 10.0f, "start", name);
        x += width;
    }
};

}  // namespace

void emit(const TextSink& sink, const TextBuilder& text) { sink.write(sink.context, text.c_str(), text.length); }
void emit(const TextSink& sink, const char* text) { sink.write(sink.context, text, textLength(text)); }

// Splits the raw step into a power of ten and a fraction from 1 up to 10, then rounds the fraction
// up. A range of 12 with 5 ticks gives raw 2.4, power 1 and a step of 5. The range and ticks must
// be above zero because of the logarithm.
float niceStep(float range, float ticks) {
    const float raw = range / ticks;
    const float power = std::pow(10.0f, std::floor(std::log10(raw)));
    const float fraction = raw / power;
    return (fraction <= 1.0f ? 1.0f : fraction <= 2.0f ? 2.0f : fraction <= 5.0f ? 5.0f : 10.0f) * power;
}

Range niceRange(float low, float high) {
    // The negated comparison also catches a NaN difference, which a plain <= would let through.
    // Flat data, such as all zeros, becomes a range one unit high.
    if (!(high - low > 1e-6f)) high = low + 1.0f;
    const float step = niceStep(high - low, 5.0f);
    // Both ends move outward to a multiple of the step: 0 to 12 has step 5 and becomes 0 to 15.
    return {std::floor(low / step) * step, std::ceil(high / step) * step};
}

float textWidth(const char* text, float fontSize) {
    // Sans-serif capitals and digits are about 0.6 to 0.7 em wide, lower
    // case about 0.5; counted generously, bytes of one character once.
    float ems = 0.0f;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); c && *c; ++c) {
        // UTF-8 continuation bytes have the form 10xxxxxx, so a two-byte letter is counted once,
        // by its first byte.
        if ((*c & 0xC0) == 0x80) continue;
        if (*c == ' ' || *c == '.' || *c == ',' || *c == ':' || *c == ';' || *c == 'i' || *c == 'l' || *c == '|' ||
            *c == '(' || *c == ')' || *c == '[' || *c == ']' || *c == '\'')
            ems += 0.33f;
        else if (*c >= 'A' && *c <= 'Z')
            ems += (*c == 'M' || *c == 'W') ? 0.9f : 0.72f;
        else if (*c == 'm' || *c == 'w')
            ems += 0.85f;
        else
            ems += 0.6f;
    }
    return ems * fontSize;
}

// Serves both labels and numbers: axis ticks pass null content with a value, while plain labels
// leave the value at NAN and get no number. Only `content` is escaped; `attributes`, `anchor` and
// `fill` go in as given.
void text(const TextSink& sink, float x, float y, const char* anchor, const char* content, float value, int decimals,
          const char* attributes, float fontSize, const char* fill) {
    char buffer[1024];
    TextBuilder out(buffer, sizeof buffer);
    out.append("<text x=\"").appendReal(x, 1).append("\" y=\"").appendReal(y, 1).append("\" text-anchor=\"").append(anchor);
    out.append("\" font-family=\"sans-serif\" font-size=\"").appendReal(fontSize, 0).appendChar('"');
    if (fill) out.append(" fill=\"").append(fill).appendChar('"');
    if (attributes) out.append(attributes);
    out.appendChar('>');
    if (content) appendSvgEscaped(out, content);
    if (std::isfinite(value)) out.appendReal(value, decimals);
    out.append("</text>\n");
    emit(sink, out);
}

void line(const TextSink& sink, float x1, float y1, float x2, float y2, const char* colour) {
    shape(sink, kLine, {x1, y1, x2, y2}, colour, nullptr);
}

void rect(const TextSink& sink, float x, float y, float w, float h, const char* colour, const char* attributes) {
    shape(sink, kRect, {x, y, w, h}, colour, attributes);
}

void valuePanel(const TimeFrame& frame, const ValuePanel& panel, const Series* series, uint32_t count) {
    // Starting both ends at zero keeps zero inside the panel: speeds between 20 and 30 are still
    // drawn from 0, and negative values extend the range below it.
    float low = 0.0f, high = 0.0f;
    for (uint32_t k = 0; k < count; ++k) {
        const TrackRecorder& track = *series[k].track;
        for (uint32_t i = 0; i < track.count; ++i) {
            const float v = track.samples[i].*panel.field;
            if (!std::isfinite(v)) continue;
            low = std::fmin(low, v);
            high = std::fmax(high, v);
        }
    }
    const Range range = niceRange(low, high);
    const float step = niceStep(range.high - range.low, 5.0f);
    // v collects rounding errors as it is added up; the thousandth of a step keeps the top grid
    // line from being lost to them.
    for (float v = range.low; v <= range.high + step * 1e-3f; v += step) {
        const float y = panel.bottom - (v - range.low) / (range.high - range.low) * (panel.bottom - panel.top);
        line(frame.sink, frame.left, y, frame.right, y, "#e5e5e5");
        text(frame.sink, frame.left - 6.0f, y + 4.0f, "end", nullptr, v, step < 1.0f ? 1 : 0);
    }
    line(frame.sink, frame.left, panel.top, frame.left, panel.bottom, "#000000");
    line(frame.sink, frame.left, panel.bottom, frame.right, panel.bottom, "#000000");
    text(frame.sink, frame.left + 4.0f, panel.top - 6.0f, "start", panel.label);
    for (uint32_t k = 0; k < count; ++k) polyline(frame, panel, range, series[k]);
}

// Colours repeat after eight modes, so mode 9 has the colour of mode 1. Negative modes are tested
// first because the cast to unsigned would turn them into large numbers.
const char* modeColour(int32_t mode) {
    return mode < 0 ? kUnknownColour : kModeColours[static_cast<uint32_t>(mode) % kModeColourCount];
}

const char* rescuePhaseColour(const char* name) {
    for (const PhaseColour& phase : kPhaseColours)
        if (equalsIgnoreCase(phase.name, name)) return phase.colour;
    uint32_t hash = 0;
    // Setting bit 0x20 folds the case of letters, so a spelling in other case gets the same spare
    // colour, in line with the comparison above. The colour depends on the name alone and stays
    // the same from picture to picture.
    for (const char* c = name; c && *c; ++c) hash = hash * 31u + static_cast<unsigned char>(*c | 0x20);
    return kSpareColours[hash % (sizeof kSpareColours / sizeof kSpareColours[0])];
}

void modeBand(const TimeFrame& frame, const TrackRecorder& track, float top, const char* label,
              bool (&seen)[kModeColourCount + 1]) {
    uint32_t runStart = 0;
    // Runs one past the last sample so that the final run is closed and drawn too. An empty track
    // skips the loop and gets just the label.
    for (uint32_t i = 1; i <= track.count; ++i) {
        if (i < track.count && track.samples[i].mode == track.samples[runStart].mode) continue;
        const int32_t mode = track.samples[runStart].mode;
        // A sample's time ends its frame, so a run begins where the previous sample ended. Samples
        // at 0.1, 0.2 and 0.3 s with modes 0, 0, 1 and t0 = 0 give 0 to 0.2 and 0.2 to 0.3, with
        // no gap between.
        const float from = runStart == 0 ? frame.t0 : track.samples[runStart - 1].timeS;
        rect(frame.sink, frame.x(from), top, frame.x(track.samples[i - 1].timeS) - frame.x(from), kBandHeight,
             modeColour(mode));
        seen[mode < 0 ? kModeSeenUnknown : static_cast<uint32_t>(mode) % kModeColourCount] = true;
        runStart = i;
    }
    text(frame.sink, frame.left - 6.0f, top + 13.0f, "end", label);
}

bool hasRescue(const TrackRecorder& track) {
    for (uint32_t i = 0; i < track.count; ++i) {
        const int8_t phase = track.samples[i].rescuePhase;
        // A negative phase means unknown and must be ruled out before it is used as an index.
        if (phase >= 0 && !isIdle(track.rescuePhases[phase].c_str())) return true;
    }
    return false;
}

void rescueLane(const TimeFrame& frame, const TrackRecorder& track, float top, const char* label, PhaseNames& seen) {
    line(frame.sink, frame.left, top + kBandHeight, frame.right, top + kBandHeight, "#eeeeee");
    uint32_t i = 0;
    while (i < track.count) {
        const int8_t phase = track.samples[i].rescuePhase;
        const uint32_t first = i;
        while (i < track.count && track.samples[i].rescuePhase == phase) ++i;
        // i already stands at the next run, so skipping this one cannot stall the loop.
        if (phase < 0) continue;
        const char* name = track.rescuePhases[phase].c_str();
        if (isIdle(name)) continue;
        addPhase(seen, name);
        const float from = frame.x(first == 0 ? frame.t0 : track.samples[first - 1].timeS);
        // At least one pixel, so that a phase lasting a frame or so in a long track remains
        // visible.
        const float width = std::fmax(frame.x(track.samples[i - 1].timeS) - from, 1.0f);
        char attributes[64];
        TextBuilder(attributes, sizeof attributes).append(" class=\"rescue-phase\" data-phase=\"").append(name).appendChar('"');
        rect(frame.sink, from, top, width, kBandHeight, rescuePhaseColour(name), attributes);
        // Leaves 3 px on each side of the name. POP at 11 px is estimated at 3 * 0.72 * 11 = 23.8
        // px and so needs a run of about 30 px.
        if (textWidth(name, 11.0f) + 6.0f <= width) {
            text(frame.sink, from + width * 0.5f, top + 13.0f, "middle", name, NAN, 0, nullptr, 11.0f, "#ffffff");
        }
    }
    text(frame.sink, frame.left - 6.0f, top + 13.0f, "end", label);
}

float timeAxis(const TimeFrame& frame, float top) {
    const float step = niceStep(frame.t1 - frame.t0, 10.0f);
    const int decimals = step < 1.0f ? 1 : 0;
    // Starts at the first multiple of the step not before t0. An axis from 0 to 30 s has raw step
    // 3, hence ticks every 5 s from 0 to 30.
    for (float t = std::ceil(frame.t0 / step) * step; t <= frame.t1 + step * 1e-3f; t += step) {
        line(frame.sink, frame.x(t), top, frame.x(t), top + 5.0f, "#000000");
        text(frame.sink, frame.x(t), top + 18.0f, "middle", nullptr, t, decimals);
    }
    text(frame.sink, (frame.left + frame.right) * 0.5f, top + 36.0f, "middle", "time [s]");
    // layoutFor in track_svg.cpp adds the same 44 px on its own, so the two have to change
    // together.
    return top + 44.0f;
}

float legend(const TextSink& sink, float left, float right, float top, const ModeNames& modes,
             const bool (&seenModes)[kModeColourCount + 1], const PhaseNames& phases) {
    LegendCursor cursor{sink, left, right, left, top};
    for (uint32_t m = 0; m <= kModeColourCount; ++m) {
        if (!seenModes[m]) continue;
        // The last slot stands for unknown modes and is turned back into -1, which modeColour maps
        // to the grey for unknown.
        const int32_t mode = m == kModeSeenUnknown ? -1 : static_cast<int32_t>(m);
        char buffer[48];
        TextBuilder name(buffer, sizeof buffer);
        if (mode < 0) name.append("unknown");
        else appendModeName(name, modes, mode);
        cursor.entry(modeColour(mode), name.c_str());
    }
    if (phases.count > 0) {
        // Phases start a row of their own, with the row title to the left of it.
        cursor.x = left;
        cursor.y += 18.0f;
        text(sink, left - 6.0f, cursor.y + 10.0f, "end", "rescue");
        for (uint32_t i = 0; i < phases.count; ++i) cursor.entry(rescuePhaseColour(phases.names[i].c_str()), phases.names[i].c_str());
    }
    return cursor.y + 26.0f;
}

}  // namespace plot
}  // namespace sim
