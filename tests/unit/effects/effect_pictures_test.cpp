// What `skyvette sim` draws of the effects: the live jets in the track
// picture, and the top-down picture of one moment of the blast scenario.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/host/moment_svg.h"
#include "sim/host/scenario_run.h"
#include "sim/scenario/track_plot.h"
#include "support/sim_plugin.h"
#include "support/svg_read.h"

namespace {

// The search goes on one character after each hit, so overlapping hits are counted too.
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The box a text is drawn in: from its x, along the width sans-serif text
// takes, from its ascent above the baseline to its descent below.
struct TextBox {
    std::string text;
    float x0, y0, x1, y1;
};

std::vector<TextBox> textBoxes(const std::string& svg, float* width, float* height) {
    const std::vector<svg_read::Element> picture = svg_read::elements(svg, "svg");
    if (!picture.empty()) {
        *width = std::stof(svg_read::attribute(picture[0].start, "width"));
        *height = std::stof(svg_read::attribute(picture[0].start, "height"));
    }
    std::vector<TextBox> boxes;
    for (const svg_read::Element& text : svg_read::elements(svg, "text")) {
        const std::string content = svg_read::textOf(text.inner);
        const float x = std::stof(svg_read::attribute(text.start, "x"));
        const float y = std::stof(svg_read::attribute(text.start, "y"));
        const float fs = std::stof(svg_read::attribute(text.start, "font-size"));
        boxes.push_back(TextBox{content, x, y - 0.8f * fs, x + sim::plot::textWidth(content.c_str(), fs), y + 0.25f * fs});
    }
    return boxes;
}

void expectTextsApartAndInside(const std::string& svg) {
    float width = 0.0f, height = 0.0f;
    const std::vector<TextBox> boxes = textBoxes(svg, &width, &height);
    ASSERT_GT(boxes.size(), 10u);
    for (size_t i = 0; i < boxes.size(); ++i) {
        const TextBox& a = boxes[i];
        EXPECT_TRUE(a.x0 >= 0.0f && a.y0 >= 0.0f && a.x1 <= width && a.y1 <= height)
            << "\"" << a.text << "\" runs off the " << width << " x " << height << " picture: " << a.x0 << "," << a.y0
            << " to " << a.x1 << "," << a.y1;
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            const TextBox& b = boxes[j];
            const bool meet = a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
            EXPECT_FALSE(meet) << "\"" << a.text << "\" and \"" << b.text << "\" meet";
        }
    }
}

TEST(EffectPictures, TheBlastScenarioShowsItsJetsOverTimeAndItsMomentFromAbove) {
    sim::World world;
    sim_plugin::GameFolder folder{"pictures"};
    std::vector<sim::TrackSample> samples(2000);
    sim::TrackRecorder track{samples.data(), 2000, 0, 0};
    sim::ScenarioRun run;
    sim::ScenarioRunOptions options;
    options.outputFolder = folder.c_str();
    options.momentS = 3.0f;
    const sim::BuiltinScenario* scenario = sim::findBuiltinScenario("blast");
    ASSERT_NE(scenario, nullptr);
    ASSERT_TRUE(sim::runPluginScenario(world, *scenario, options, track, run));
    EXPECT_TRUE(run.result.passed);

    // The hover's lift jets T5 ... T8 on their lanes, the boost jets idle.
    uint32_t liftFrames = 0, boostFrames = 0;
    for (uint32_t i = 0; i < track.count; ++i) {
        const sim::TrackSample& s = track.samples[i];
        if (s.timeS < 2.5f || s.timeS > 4.5f) continue;
        liftFrames += (s.loopLanes & 0xF0u) == 0xF0u ? 1 : 0;
        boostFrames += (s.loopLanes & 0x0Fu) != 0 ? 1 : 0;
    }
    EXPECT_GT(liftFrames, 100u);
    EXPECT_EQ(boostFrames, 0u);
    const std::string trackSvg = folder.read(sim::kTrackSvgName);
    EXPECT_NE(trackSvg.find("live jets and trails"), std::string::npos);
    EXPECT_NE(trackSvg.find(">T10<"), std::string::npos);
    EXPECT_NE(trackSvg.find(">trail 1<"), std::string::npos);

    ASSERT_TRUE(run.momentWritten);
    EXPECT_NEAR(run.momentAtS, 3.0f, 0.02f);
    const std::string moment = folder.read(sim::kMomentSvgName);
    EXPECT_EQ(moment.rfind("<svg", 0), 0u);
    EXPECT_EQ(moment.substr(moment.size() - 7), "</svg>\n");
    EXPECT_EQ(count(moment, ">T"), 10u) << "every nozzle with its demand";
    EXPECT_NE(moment.find(">T5 0."), std::string::npos);
    EXPECT_NE(moment.find(">T1 0.00<"), std::string::npos);
    EXPECT_NE(moment.find("stroke=\"#2980b9\""), std::string::npos) << "a blast ray";
    EXPECT_NE(moment.find("(pushed)"), std::string::npos);
    EXPECT_NE(moment.find("taxi<"), std::string::npos) << "the far car, not pushed";
    EXPECT_EQ(moment.find("nan"), std::string::npos);
    expectTextsApartAndInside(moment);
}

// At any moment of the blast (the car parked, lifting, hovering beside the
// parked cars, bursting away) no two texts of moment.svg meet and none runs
// off the picture.
TEST(EffectPictures, TheMomentsTextsNeverMeetNorRunOffThePicture) {
    for (const float at : {0.5f, 1.4f, 5.2f}) {
        sim_plugin::ScenarioInFolder blast("moment");
        blast.options.momentS = at;
        ASSERT_TRUE(blast.play("blast"));
        ASSERT_TRUE(blast.run.momentWritten);
        SCOPED_TRACE(at);
        expectTextsApartAndInside(blast.folder.read(sim::kMomentSvgName));
    }
}

}  // namespace
