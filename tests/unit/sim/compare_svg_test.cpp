// The picture of two runs: both tracks as lines of their own in each panel,
// both runs' modes, and a table whose cells hold exactly the summaries'
// figures, wrapped to their column.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "config/settings.h"
#include "dynamics/flight_state.h"
#include "sim/scenario/compare_svg.h"
#include "sim/scenario/track_plot.h"
#include "support/svg_read.h"

namespace {

// The sink hands over pieces with explicit lengths and `context` must be the address of a
// `std::string`; successive pieces are appended until the string holds the whole picture.
void appendTo(void* context, const char* bytes, uint32_t length) { static_cast<std::string*>(context)->append(bytes, length); }

// The recorder points into this object's own `samples`, so a copy would have a track still reading
// the original's buffer. Build it in place and keep it alive while its track is in use.
struct SampleRun {
    std::vector<sim::TrackSample> samples = std::vector<sim::TrackSample>(600);
    sim::TrackRecorder track;
    sim::RunSummary summary;
    // A hop of `upMps`, then a flight that climbs to `hoverM`.
    SampleRun(float upMps, float hoverM, const Settings& settings) {
        track.samples = samples.data();
        // Must equal the size of `samples` and the number of loop passes: 600 frames at 60 per
        // second, or 10 seconds.
        track.capacity = 600;
        float z = 0.0f, vz = 0.0f;
        for (uint32_t i = 0; i < 600; ++i) {
            const float t = (i + 1) / 60.0f;
            int32_t mode = kModeGround;
            // Holds for the five frames 61 to 65, each resetting the speed before gravity is taken
            // off. A hop of 7.5 m/s is back on the ground at about 2.7 s, before flight begins
            // after 4 s.
            if (t > 1.0f && t < 1.1f) vz = upMps;
            if (t > 4.0f) {
                mode = kModeFlight;
                // Closes 1.5/60, or 2.5 percent, of the remaining gap per frame: from the ground
                // towards 3 m, the first frame has 4.5 m/s and rises 0.075 m. The height nears
                // `hoverM` without overshooting.
                vz = (hoverM - z) * 1.5f;
            } else {
                vz -= 9.8f / 60.0f;
            }
            z += vz / 60.0f;
            // The comma joins both assignments under the one condition, so height and speed are
            // reset together. After 4 s the clamp is off, leaving the climb to start from zero.
            if (z <= 0.0f && t <= 4.0f) z = 0.0f, vz = 0.0f;
            sim::TrackSample& s = samples[track.count++];
            s = sim::TrackSample{};
            s.timeS = t;
            s.heightM = z;
            s.velocity = Vec3{0.0f, 0.0f, vz};
            s.speedMps = std::fabs(vz);
            s.inAir = z > 0.0f;
            s.mode = mode;
            s.rescuePhase = -1;
            // The published text changes after 8 s, which puts the "POP" label in the picture that
            // the overlay test looks for.
            sim::notePublishedState(track, 100.0f - t, t > 8.0f ? "POP" : "IDLE");
        }
        // Has to follow the loop, since the summary is worked out from the filled track.
        sim::summarizeRun(sim::RunSummaryInput{&track, "Rescued\n", nullptr, &settings}, summary);
    }
};

struct Cell {
    std::string run, figure;
    std::vector<std::string> lines;
};

std::vector<Cell> cells(const std::string& svg) {
    std::vector<Cell> out;
    for (const svg_read::Element& text : svg_read::elements(svg, "text")) {
        // Other text, such as titles and panel labels, carries no figure class and is passed over;
        // each `tspan` of a figure is one wrapped line.
        if (svg_read::attribute(text.start, "class") != "figure") continue;
        Cell found{svg_read::attribute(text.start, "data-run"), svg_read::attribute(text.start, "data-figure"), {}};
        for (const svg_read::Element& span : svg_read::elements(text.inner, "tspan"))
            found.lines.push_back(svg_read::textOf(span.inner));
        out.push_back(found);
    }
    return out;
}

// Undoes the wrapping by putting one space where a line was broken, so {"a b", "c"} becomes "a b
// c" and can be compared with the unwrapped figure.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : " ") + line;
    return text;
}

TEST(ComparePicture, OverlaysBothTracksAndTabulatesBothSummariesFigureForFigure) {
    // Exactly three settings leave their defaults, which is the count expected of run B at the
    // end. The title and B's file name contain characters that must be escaped in the markup.
    Settings tuned;
    tuned.hop.upDv = 4.0f;
    tuned.flight.holdGain = 3.0f;
    tuned.thrusters.jetExitOffset = 0.4f;
    const SampleRun a(7.5f, 3.0f, Settings{});
    const SampleRun b(4.0f, 5.0f, tuned);
    const sim::CompareRun runs[2] = {{"A", "Skyvette.ini", &a.track, &a.summary}, {"B", "tuned <1>.ini", &b.track, &b.summary}};
    static const char* const modeNames[] = {"GROUND", "HOP", "FLIGHT"};
    std::string svg;
    sim::writeCompareSvg(runs[0], runs[1], sim::ModeNames{modeNames, 3}, "hop & fly", sim::TextSink{&svg, appendTo});
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    ASSERT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    EXPECT_NE(svg.find("hop &amp; fly"), std::string::npos);
    EXPECT_NE(svg.find("B: tuned &lt;1&gt;.ini"), std::string::npos) << "each run named by its file";

    // Two tracks: one line each in each panel.
    for (const char* run : {"A", "B"}) {
        for (const char* value : {"height", "speed"}) {
            const std::string attributes = std::string("class=\"track\" data-run=\"") + run + "\" data-value=\"" + value + "\"";
            const size_t at = svg.find(attributes);
            ASSERT_NE(at, std::string::npos) << attributes;
            EXPECT_EQ(svg.find(attributes, at + 1), std::string::npos) << attributes << " once";
            // The nearest "<" before the attributes opens the tag that holds them; if the nearest
            // "<polyline" is at the same place, that tag is a polyline.
            EXPECT_EQ(svg.rfind("<polyline", at), svg.rfind('<', at)) << "a line";
        }
    }
    EXPECT_NE(svg.find(">A mode<"), std::string::npos);
    EXPECT_NE(svg.find(">B rescue<"), std::string::npos);
    EXPECT_NE(svg.find(">POP<"), std::string::npos);

    // The table: every figure of both runs, each cell the figure's own text,
    // no line wider than its column (a single word aside).
    const std::vector<Cell> found = cells(svg);
    ASSERT_EQ(found.size(), 2u * sim::kSummaryFigureCount);
    for (const Cell& cell : found) {
        const sim::RunSummary& summary = cell.run == "A" ? a.summary : b.summary;
        // Turns the cell's key back into its enumerator. An unknown key runs to the count, and the
        // assertion below stops the test before that value is used as a figure.
        uint32_t f = 0;
        while (f < sim::kSummaryFigureCount && cell.figure != sim::summaryFigureKey(static_cast<sim::SummaryFigure>(f))) ++f;
        ASSERT_LT(f, sim::kSummaryFigureCount) << cell.figure;
        char text[1024];
        TextBuilder expected(text, sizeof text);
        sim::appendSummaryFigure(summary, static_cast<sim::SummaryFigure>(f), expected);
        std::string whole = text;
        // This figure's cell continues with the names of the differing settings, which
        // `appendSummaryFigure` does not add, so they are joined on here.
        if (static_cast<sim::SummaryFigure>(f) == sim::SummaryFigure::Settings) {
            for (uint32_t i = 0; i < summary.settingsDiffering; ++i) whole += std::string(" ") + summary.settings[i].c_str();
        }
        EXPECT_EQ(joined(cell.lines), whole) << cell.run << " " << cell.figure;
        for (const std::string& line : cell.lines) {
            // Wrapping breaks at spaces, so a lone word longer than the column cannot be shortened
            // and is exempt.
            if (line.find(' ') == std::string::npos) continue;
            EXPECT_LE(sim::plot::textWidth(line.c_str(), 12.0f), 380.0f) << line;
        }
    }
    EXPECT_EQ(b.summary.settingsDiffering, 3u);
}

TEST(ComparePicture, AListOfManySettingsEndsInACount) {
    Settings many;
    many.hop.upDv = 4.0f;
    many.flight.holdGain = 3.0f;
    for (int n = 0; n < kNozzleCount; ++n) many.nozzles[n].position.z += 0.1f;
    many.gas.infinite = true;
    many.flight.maxSpeed = 50.0f;
    many.flight.thrust = 30.0f;
    many.flight.climbSpeed = 10.0f;
    const SampleRun a(7.5f, 3.0f, Settings{});
    const SampleRun b(7.5f, 3.0f, many);
    // The count expected below is the total less the 14 settings listed. The subtraction is
    // unsigned and would wrap with fewer than 14; with 18 differing settings the last line reads
    // "(and 4 more)".
    ASSERT_GT(b.summary.settingsDiffering, 14u);
    std::string svg;
    sim::writeCompareSvg({"A", "a.ini", &a.track, &a.summary}, {"B", "b.ini", &b.track, &b.summary}, sim::ModeNames{},
                         "many", sim::TextSink{&svg, appendTo});
    for (const Cell& cell : cells(svg)) {
        if (cell.run != "B" || cell.figure != "settings") continue;
        char more[64];
        std::snprintf(more, sizeof more, "(and %u more)", b.summary.settingsDiffering - 14u);
        EXPECT_EQ(cell.lines.back(), more);
    }
}

}  // namespace
