/*
 * Draws two runs into one SVG picture: their height and speed curves over a shared time axis, a
 * mode band for each run with a rescue lane where there is one, a legend, and a table of summary
 * figures side by side. Every vertical position is worked out before anything is written, because
 * the opening tag already carries the picture's height. The table's text is wrapped by the same
 * code when its rows are measured and when they are drawn, so the two passes agree. The output
 * goes out piece by piece through the sink, in drawing order.
 */
#include "sim/scenario/compare_svg.h"

#include "sim/scenario/track_plot.h"
#include "sim/screen_svg.h"

namespace sim {
namespace {

constexpr float kWidth = 1000.0f;
constexpr float kLeft = 90.0f;
constexpr float kRight = 970.0f;
constexpr float kBandGap = 4.0f;
// Also the size all wrapping and cutting is measured at; the cells write their font size as a
// literal 12, so the two must change together.
constexpr float kFontSize = 12.0f;
constexpr float kLineStep = 15.0f;       // [px] between the lines of a cell
constexpr float kRowGap = 8.0f;          // [px] between two rows of the table
constexpr float kLabelX = 20.0f;         // the figures' names
// With the width below, the first column ends at 560 and leaves 30 px before the second, which
// ends at 970, level with kRight.
constexpr float kColumnX[2] = {180.0f, 590.0f};
constexpr float kColumnWidth = 380.0f;
constexpr uint32_t kListedSettings = 14;  // settings lines in a cell; the rest are counted

const plot::ValuePanel kPanels[] = {
    {"height [m]", &TrackSample::heightM, 64.0f, 224.0f},
    {"speed [m/s]", &TrackSample::speedMps, 254.0f, 414.0f},
};
// Goes by the same index as kPanels and becomes the data-value attribute of the curves.
const char* const kPanelKeys[] = {"height", "speed"};
const char* const kRunColours[2] = {"#1f618d", "#d35400"};
// Null draws a solid line; the dashes keep the second run apart even where the colours can't be
// told.
const char* const kRunDashes[2] = {nullptr, "7 4"};

// The lines of a cell, each handed to `line` (a zero-terminated text); a word
// wider than the column gets a line of its own. Returns the line count.
template <typename Line>
uint32_t wrap(const char* text, float width, Line line) {
    // Reused for each line, so `line` must use its text during the call and not keep the pointer.
    char buffer[1024];
    TextBuilder current(buffer, sizeof buffer);
    uint32_t lines = 0;
    const char* at = text;
    while (*at) {
        const char* end = at;
        while (*end && *end != ' ') ++end;
        // The length before the word is added, so that the word can be taken off again if it makes
        // the line too wide.
        const uint32_t before = current.length;
        if (before > 0) current.appendChar(' ');
        current.appendBytes(at, static_cast<uint32_t>(end - at));
        // A word that starts a line is never moved on; otherwise a word wider than the column
        // would first hand out an empty line.
        if (before > 0 && plot::textWidth(current.c_str(), kFontSize) > width) {
            current.truncate(before);
            line(current.c_str());
            ++lines;
            current.truncate(0);
            current.appendBytes(at, static_cast<uint32_t>(end - at));
        }
        at = *end ? end + 1 : end;
    }
    // An empty text still gives one empty line, so the count is at least 1.
    if (current.length > 0 || lines == 0) {
        line(current.c_str());
        ++lines;
    }
    return lines;
}

// The lines of one run's cell: the figure's text, and for Settings the
// differing settings below it.
template <typename Line>
uint32_t cellLines(const RunSummary& summary, SummaryFigure figure, Line line) {
    char figureText[1024];
    TextBuilder text(figureText, sizeof figureText);
    appendSummaryFigure(summary, figure, text);
    uint32_t lines = wrap(figureText, kColumnWidth, line);
    if (figure != SummaryFigure::Settings) return lines;
    // settingsDiffering may exceed what the summary stores, so it is capped before it bounds the
    // index into settings.
    const uint32_t count = summary.settingsDiffering < kSummarySettings ? summary.settingsDiffering : kSummarySettings;
    const uint32_t listed = count < kListedSettings ? count : kListedSettings;
    for (uint32_t i = 0; i < listed; ++i) lines += wrap(summary.settings[i].c_str(), kColumnWidth, line);
    // The rest is taken from the full count, not the capped one: with 20 differing and 14 listed
    // the line reads "(and 6 more)".
    if (summary.settingsDiffering > listed) {
        char more[64];
        TextBuilder(more, sizeof more).append("(and ").appendUnsigned(summary.settingsDiffering - listed).append(" more)");
        line(more);
        ++lines;
    }
    return lines;
}

// The height of a table row in lines, set by the taller of its two cells; the cells are wrapped
// with a callback that drops the text.
uint32_t rowLines(const CompareRun* const (&runs)[2], SummaryFigure figure) {
    uint32_t most = 1;
    for (const CompareRun* run : runs) {
        const uint32_t lines = cellLines(*run->summary, figure, [](const char*) {});
        most = lines > most ? lines : most;
    }
    return most;
}

void cell(const TextSink& sink, const CompareRun& run, SummaryFigure figure, float x, float y) {
    char buffer[256];
    TextBuilder head(buffer, sizeof buffer);
    head.append("<text class=\"figure\" data-run=\"").append(run.name).append("\" data-figure=\"");
    head.append(summaryFigureKey(figure)).append("\" x=\"").appendReal(x, 1).append("\" y=\"").appendReal(y, 1);
    head.append("\" font-family=\"sans-serif\" font-size=\"12\">");
    plot::emit(sink, head);
    bool first = true;
    cellLines(*run.summary, figure, [&](const char* text) {
        char line[1200];
        TextBuilder out(line, sizeof line);
        // Each line sets x anew to return to the column's left edge, while dy counts from the line
        // before: 0 for the first, which sits on y itself, then 15.
        out.append("<tspan x=\"").appendReal(x, 1).append("\" dy=\"").appendReal(first ? 0.0f : kLineStep, 0).append("\">");
        appendSvgEscaped(out, text);
        out.append("</tspan>");
        plot::emit(sink, out);
        first = false;
    });
    plot::emit(sink, "</text>\n");
}

struct Layout {
    bool rescue[2];
    float bandTop[2];
    // Set only where rescue[k] is true; otherwise it stays 0 and must not be drawn at.
    float rescueTop[2];
    float axisTop;
    float legendTop;
    float tableTop;
    float height;
};

Layout layoutFor(const CompareRun* const (&runs)[2]) {
    Layout l{};
    float y = kPanels[1].bottom + 18.0f;
    // Each run's rescue lane lies directly under its own mode band, and a run without a rescue
    // takes no space for one.
    for (int k = 0; k < 2; ++k) {
        l.rescue[k] = plot::hasRescue(*runs[k]->track);
        l.bandTop[k] = y;
        y += plot::kBandHeight + kBandGap;
        if (l.rescue[k]) {
            l.rescueTop[k] = y;
            y += plot::kBandHeight + kBandGap;
        }
    }
    // Takes back the gap added after the last band.
    l.axisTop = y - kBandGap;
    l.legendTop = l.axisTop + 44.0f;
    // The modes, the rescue phases and the two lines' styles.
    l.tableTop = l.legendTop + 3.0f * 18.0f + 30.0f;
    // These steps must match those in table(), or the picture ends too early or too late: 23 px
    // for the header, then 15 per line plus 8 for each row, so 53 for a row of three lines.
    float table = kLineStep + kRowGap;  // the header
    for (uint32_t i = 0; i < kSummaryFigureCount; ++i) {
        table += static_cast<float>(rowLines(runs, static_cast<SummaryFigure>(i))) * kLineStep + kRowGap;
    }
    l.height = l.tableTop + table + 20.0f;
    return l;
}

// "A: label", cut with "..." to fit `width`.
void runTitle(const CompareRun& run, float width, TextBuilder& out) {
    out.append(run.name).append(": ");
    // Marks the end of the name, so only the label is shortened.
    const uint32_t start = out.length;
    out.append(run.label);
    while (out.length > start && plot::textWidth(out.c_str(), kFontSize) > width) {
        out.truncate(out.length - 1);
        while (out.length > start && (static_cast<unsigned char>(out.data[out.length - 1]) & 0xC0) == 0x80) out.truncate(out.length - 1);
        if (plot::textWidth(out.c_str(), kFontSize) + plot::textWidth("...", kFontSize) <= width) {
            out.append("...");
            break;
        }
    }
}

// A short sample of a run's line with its name and label.
void lineKey(const TextSink& sink, const CompareRun& run, int k, float x, float y) {
    char buffer[256];
    TextBuilder out(buffer, sizeof buffer);
    out.append("<line x1=\"").appendReal(x, 1).append("\" y1=\"").appendReal(y, 1).append("\" x2=\"").appendReal(x + 30.0f, 1);
    out.append("\" y2=\"").appendReal(y, 1).append("\" stroke=\"").append(kRunColours[k]).append("\" stroke-width=\"2\"");
    if (kRunDashes[k]) out.append(" stroke-dasharray=\"").append(kRunDashes[k]).appendChar('"');
    out.append("/>\n");
    plot::emit(sink, out);
    char label[256];
    TextBuilder text(label, sizeof label);
    runTitle(run, kRight - x - 36.0f, text);
    plot::text(sink, x + 36.0f, y + 4.0f, "start", label);
}

void table(const TextSink& sink, const CompareRun* const (&runs)[2], float top) {
    float y = top;
    plot::text(sink, kLabelX, y, "start", "figure");
    for (int k = 0; k < 2; ++k) {
        char header[256];
        TextBuilder title(header, sizeof header);
        runTitle(*runs[k], kColumnWidth, title);
        plot::text(sink, kColumnX[k], y, "start", header, NAN, 0, " font-weight=\"bold\"");
    }
    plot::line(sink, kLabelX, y + 5.0f, kWidth - kLabelX, y + 5.0f, "#999999");
    y += kLineStep + kRowGap;
    for (uint32_t i = 0; i < kSummaryFigureCount; ++i) {
        const SummaryFigure figure = static_cast<SummaryFigure>(i);
        plot::text(sink, kLabelX, y, "start", summaryFigureLabel(figure));
        for (int k = 0; k < 2; ++k) cell(sink, *runs[k], figure, kColumnX[k], y);
        // The separator comes 6 px below the row's last baseline: with two lines that baseline is
        // y + 15 and the separator y + 21.
        const float rowHeight = static_cast<float>(rowLines(runs, figure)) * kLineStep;
        plot::line(sink, kLabelX, y + rowHeight - 9.0f, kWidth - kLabelX, y + rowHeight - 9.0f, "#eeeeee");
        y += rowHeight + kRowGap;
    }
}

// Takes the last sample as the latest; an empty track ends at 0.
float endOf(const TrackRecorder& track) { return track.count > 0 ? track.samples[track.count - 1].timeS : 0.0f; }

}  // namespace

void writeCompareSvg(const CompareRun& a, const CompareRun& b, const ModeNames& modes, const char* title,
                     const TextSink& sink) {
    const CompareRun* const runs[2] = {&a, &b};
    const Layout layout = layoutFor(runs);
    char buffer[256];
    TextBuilder head(buffer, sizeof buffer);
    head.append("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"").appendReal(kWidth, 0).append("\" height=\"");
    head.appendReal(layout.height, 0).append("\" viewBox=\"0 0 ").appendReal(kWidth, 0).appendChar(' ');
    head.appendReal(layout.height, 0).append("\">\n<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n");
    plot::emit(sink, head);
    plot::text(sink, kWidth * 0.5f, 24.0f, "middle", title);

    // The longer run sets the axis and the shorter one's curve just stops earlier. The minimum of
    // 1 s keeps the time span above zero when both tracks are empty.
    const float t1 = std::fmax(std::fmax(endOf(*a.track), endOf(*b.track)), 1.0f);
    const plot::TimeFrame frame{sink, 0.0f, t1, kLeft, kRight};
    for (uint32_t p = 0; p < 2; ++p) {
        // Declared outside the loop over the runs so that both texts still exist when valuePanel
        // draws.
        char attributes[2][64];
        plot::Series series[2];
        for (int k = 0; k < 2; ++k) {
            TextBuilder(attributes[k], sizeof attributes[k]).append(" class=\"track\" data-run=\"").append(runs[k]->name).append("\" data-value=\"").append(kPanelKeys[p]).appendChar('"');
            series[k] = plot::Series{runs[k]->track, kRunColours[k], kRunDashes[k], attributes[k]};
        }
        plot::valuePanel(frame, kPanels[p], series, 2);
    }
    // Shared by both runs' bands and lanes and then handed to the legend, which therefore has to
    // come after them.
    bool seen[plot::kModeColourCount + 1] = {};
    plot::PhaseNames phases;
    for (int k = 0; k < 2; ++k) {
        char label[48];
        TextBuilder(label, sizeof label).append(runs[k]->name).append(" mode");
        plot::modeBand(frame, *runs[k]->track, layout.bandTop[k], label, seen);
        if (!layout.rescue[k]) continue;
        TextBuilder(label, sizeof label).append(runs[k]->name).append(" rescue");
        plot::rescueLane(frame, *runs[k]->track, layout.rescueTop[k], label, phases);
    }
    plot::timeAxis(frame, layout.axisTop);
    // The 4 px taken off here cancel the 4 that lineKey adds, so the labels' baselines fall on
    // keysTop and 18 px below. The table doesn't follow keysTop: it starts 84 px below legendTop,
    // so a taller legend needs more room in layoutFor.
    const float keysTop = plot::legend(sink, kLeft, kRight, layout.legendTop, modes, seen, phases);
    for (int k = 0; k < 2; ++k) lineKey(sink, *runs[k], k, kLeft, keysTop - 4.0f + 18.0f * static_cast<float>(k));
    table(sink, runs, layout.tableTop);
    plot::emit(sink, "</svg>\n");
}

}  // namespace sim
